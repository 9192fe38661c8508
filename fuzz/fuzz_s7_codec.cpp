// S7 replies as a PLC (or anything posing as one) may send them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "s7_codec.hpp"

using namespace crema::bridge;
using namespace crema::bridge::s7;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> frame(data, size);
  (void)tpkt_length(frame);
  (void)parse_connect_confirm(frame);
  (void)parse_setup_response(frame);
  (void)parse_write_response(frame);
  if (size > 0) (void)parse_read_response(frame.subspan(1), data[0]);
  for (ValueType type : {ValueType::Int16, ValueType::Float32}) {
    if (size >= value_size(type)) (void)decode_value(type, frame.first(value_size(type)));
  }
  return 0;
}
