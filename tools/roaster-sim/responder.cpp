#include "responder.hpp"

namespace crema::sim {
namespace {

std::vector<uint8_t> plain_reply(const Request& request, const RegisterMap& map, const Temperatures& values) {
  if (request.function_code != 3 && request.function_code != 4) {
    return exception_reply(request.slave, request.function_code, kIllegalFunction);
  }
  ReadOutcome read = map.read(request.slave, request.function_code, request.address, request.count, values);
  if (read.exception != 0) return exception_reply(request.slave, request.function_code, read.exception);
  return read_reply(request.slave, request.function_code, read.words);
}

}  // namespace

std::optional<Transmission> respond(const Request& request, const RegisterMap& map,
                                    const Temperatures& values, const Faults& faults) {
  if (!map.serves(request.slave) || faults.silence) return std::nullopt;
  std::vector<uint8_t> reply = faults.exception
                                   ? exception_reply(request.slave, request.function_code, *faults.exception)
                                   : plain_reply(request, map, values);
  return shape_reply(std::move(reply), faults);
}

}  // namespace crema::sim
