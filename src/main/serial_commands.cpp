/*
 * Registers the serial commands the page may call. Each has its argument names and types, a lane,
 * and a synchronous handler that calls SerialService and turns the result into JSON through
 * json_result. connect_serial and disconnect_serial run on the worker pool; listing, transfer,
 * status queries and roaster detection run on the serial line lane.
 */
#include "serial_commands.hpp"

#include "json_result.hpp"

namespace crema::host {

using nlohmann::json;

void add_serial_commands(CommandRegistry& registry, serial::SerialService& serial) {
  registry.add({"list_serial_ports", {}, Lane::serial_line, sync_handler([&serial](const json&) {
                  return json_result(serial.list_serial_ports());
                })});
  registry.add({"connect_serial",
                {{"port", ArgType::text},
                 {"baudRate", ArgType::u32},
                 {"parity", ArgType::text},
                 {"stopBits", ArgType::u8},
                 {"dataBits", ArgType::u8}},
                Lane::worker_pool,
                sync_handler([&serial](const json& a) {
                  // Each argument converts implicitly from JSON to the matching connect_serial
                  // parameter type.
                  return json_result(serial.connect_serial(a["port"], a["baudRate"], a["parity"],
                                                           a["stopBits"], a["dataBits"]));
                })});
  registry.add(
      {"disconnect_serial", {}, Lane::worker_pool, sync_handler([&serial](const json&) -> Result<json> {
         serial.disconnect_serial();
         // disconnect_serial returns nothing here, so this command always answers null.
         return json(nullptr);
       })});
  registry.add({"serial_transfer",
                {{"request", ArgType::bytes}, {"expectedLen", ArgType::u64}, {"timeoutMs", ArgType::u64}},
                Lane::serial_line,
                sync_handler([&serial](const json& a) {
                  // The byte argument is a JSON array of numbers, converted explicitly to a byte
                  // vector.
                  return json_result(serial.serial_transfer(a["request"].get<std::vector<uint8_t>>(),
                                                            a["expectedLen"], a["timeoutMs"]));
                })});
  // Answers a plain JSON boolean and never an error.
  registry.add({"is_connected", {}, Lane::serial_line, sync_handler([&serial](const json&) -> Result<json> {
                  return json(serial.is_connected());
                })});
  registry.add(
      {"get_connection_type", {}, Lane::serial_line, sync_handler([&serial](const json&) -> Result<json> {
         auto type = serial.get_connection_type();
         // When there is no connection type, the answer is null rather than an error.
         return type ? json(*type) : json(nullptr);
       })});
  registry.add({"auto_detect_roaster",
                {{"baudRate", ArgType::u32},
                 {"parity", ArgType::text},
                 {"stopBits", ArgType::u8},
                 {"slaveId", ArgType::u8},
                 {"functionCode", ArgType::u8},
                 {"address", ArgType::u16}},
                Lane::serial_line,
                sync_handler([&serial](const json& a) {
                  return json_result(serial.auto_detect_roaster(a["baudRate"], a["parity"], a["stopBits"],
                                                                a["slaveId"], a["functionCode"],
                                                                a["address"]));
                })});
}

}  // namespace crema::host
