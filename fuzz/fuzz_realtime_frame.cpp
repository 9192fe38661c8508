// Phoenix frames as a client may send them: text frames of either version, binary broadcast pushes, and the
// replies and broadcasts encoded from whatever decoded.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "realtime/frame_codec.hpp"

using namespace crema::cloud;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (Vsn vsn : {Vsn::v1, Vsn::v2}) {
    auto message = decode_text_frame(vsn, bytes);
    if (message) {
      (void)encode_message(vsn, reply(message.value(), false, {{"reason", message.value().event}}));
      (void)broadcast_of(message.value());
    } else if (auto to = refused_frame_address(vsn, bytes)) {
      (void)encode_message(vsn, reply(*to, false, {{"reason", message.error().message}}));
    }
  }
  if (auto push = decode_binary_frame(bytes)) {
    (void)encode_broadcast(Vsn::v1, push.value().broadcast);
    (void)encode_broadcast(Vsn::v2, push.value().broadcast);
  }
  return 0;
}
