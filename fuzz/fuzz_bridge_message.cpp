// The page's messages to the bridge: the frame itself and, for "connect", the roaster target and read plan.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol.hpp"
#include "read_plan.hpp"

using namespace crema::bridge;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto frame = parse_frame(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!frame) {
    (void)error_message(frame.error().message);
    return 0;
  }
  if (auto target = parse_target(frame.value())) (void)protocol_name(target.value().plan);
  return 0;
}
