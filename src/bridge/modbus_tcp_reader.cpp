/*
 * Implements the Modbus-TCP roaster link. open connects through the settings' connector, builds a
 * libmodbus context on a duplicate of that socket, and sets its response time from the I/O time.
 * read walks the plan's fixed roles, then the damper and the extra registers, and stops at the
 * first failed read. write picks the register for a control, writes the scaled value as a holding
 * register, and reads it back to compare.
 */
#include "modbus_tcp_reader.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>

namespace crema::bridge {
namespace {

// Airflow goes to the damper register when the plan has one, else to the pressure register. The
// final return is reached only for a value outside the enum.
const std::optional<ModbusRegister>& write_role(const ModbusPlan& plan, Control control) {
  switch (control) {
    case Control::Gas:
      return plan.burner;
    case Control::Airflow:
      return plan.damper ? plan.damper : plan.pressure;
    case Control::DrumSpeed:
      return plan.drum_speed;
  }
  return plan.burner;
}

}  // namespace

Result<std::unique_ptr<ModbusTcpReader>> ModbusTcpReader::open(const Endpoint& endpoint,
                                                               const ModbusPlan& plan,
                                                               const LinkSettings& settings) {
  ConnectResult connected = settings.connector(endpoint, settings.connect_timeout);
  if (!connected.fd) return Error{network_error_text("connect", connected.error, endpoint)};
  const std::string port = std::to_string(endpoint.port);
  // The context only frames requests; the socket is ours, already connected.
  ModbusPtr ctx(modbus_new_tcp_pi(endpoint.ip.c_str(), port.c_str()));
  if (!ctx) return Error{"modbus: " + std::string(modbus_strerror(errno))};
  // libmodbus closes the descriptor it is given when the deleter calls modbus_close, while
  // connected.fd closes the original when it leaves scope, so each side owns its own copy.
  // F_DUPFD_CLOEXEC keeps the copy out of child processes.
  const int fd = fcntl(connected.fd.get(), F_DUPFD_CLOEXEC, 0);  // libmodbus closes its copy
  if (fd < 0) return Error{network_error_text("connect", errno, endpoint)};
  modbus_set_socket(ctx.get(), fd);
  // Splits the millisecond time into seconds and microseconds: 1500 ms gives 1 s and 500000 µs.
  const auto ms = settings.io_timeout.count();
  modbus_set_response_timeout(ctx.get(), static_cast<uint32_t>(ms / 1000),
                              static_cast<uint32_t>((ms % 1000) * 1000));
  return std::unique_ptr<ModbusTcpReader>(new ModbusTcpReader(endpoint, plan, std::move(ctx)));
}

std::string ModbusTcpReader::failure_text(const std::string& operation, int error) const {
  // Codes at or above MODBUS_ENOBASE belong to libmodbus and get its text; lower codes are system
  // errnos, named the way the page recognises them.
  if (error >= MODBUS_ENOBASE) return operation + " " + to_string(endpoint_) + ": " + modbus_strerror(error);
  return network_error_text(operation, error, endpoint_);
}

Result<std::optional<double>> ModbusTcpReader::read_register(const ModbusRegister& reg) {
  uint16_t words[2] = {0, 0};
  const int count = static_cast<int>(word_count(reg.type));
  // The unit id is set before each request because registers of one plan may sit on different
  // slaves.
  modbus_set_slave(ctx_.get(), reg.slave_id);
  // Function code 4 reads input registers; any other code reads holding registers.
  const int got = reg.function_code == 4 ? modbus_read_input_registers(ctx_.get(), reg.address, count, words)
                                         : modbus_read_registers(ctx_.get(), reg.address, count, words);
  // A read that returns a count other than the one asked for is reported as EPROTO; a negative
  // return carries its reason in errno.
  if (got != count) return Error{failure_text("read", got < 0 ? errno : EPROTO)};
  const std::optional<double> raw = decode_words(reg.type, reg.order, std::span(words, count));
  // A register holding no number yields an empty value rather than an error, so read leaves that
  // field unset.
  if (!raw) return std::optional<double>();
  // The scale turns the raw number into the reported unit: a raw 2135 with scale 0.1 reads as
  // 213.5.
  return std::optional<double>(*raw * reg.scale);
}

Result<Values> ModbusTcpReader::read() {
  Values values;
  // Pairs each fixed role of the plan with the field it fills; roles the plan leaves out are
  // skipped, and their fields stay empty.
  const std::pair<const std::optional<ModbusRegister>*, std::optional<double>*> roles[] = {
      {&plan_.bt, &values.bt},
      {&plan_.et, &values.et},
      {&plan_.burner, &values.burner},
      {&plan_.pressure, &values.air_pressure},
      {&plan_.drum_speed, &values.drum_speed}};
  for (const auto& [reg, out] : roles) {
    if (!*reg) continue;
    auto value = read_register(**reg);
    // One failed read fails the whole poll, and the values gathered so far are dropped.
    if (!value) return value.error();
    *out = value.value();
  }
  // The damper is reported under the key "damper", ahead of the plan's extras. Extras that hold no
  // number are left out rather than reported empty.
  std::vector<std::pair<std::string, const ModbusRegister*>> extras;
  if (plan_.damper) extras.emplace_back("damper", &*plan_.damper);
  for (const ModbusExtra& extra : plan_.extras) extras.emplace_back(extra.key, &extra.reg);
  for (const auto& [key, reg] : extras) {
    auto value = read_register(*reg);
    if (!value) return value.error();
    if (value.value()) values.extras.emplace_back(key, *value.value());
  }
  return values;
}

WriteOutcome ModbusTcpReader::write(Control control, double value) {
  const std::optional<ModbusRegister>& role = write_role(plan_, control);
  // The first two fields tell whether a write went out and whether its read-back matched; without
  // a register for the control, neither happened.
  if (!role) return {false, false, no_write_location_text(control)};
  ModbusRegister reg = *role;
  reg.function_code = 3;  // a control lives in a holding register, whatever the plan reads it from
  modbus_set_slave(ctx_.get(), reg.slave_id);
  // Dividing by the scale lets the read-back, multiplied by it, give the value again: 60 with
  // scale 0.1 is encoded as 600.
  std::vector<uint16_t> words = encode_words(reg.type, reg.order, value / reg.scale);
  // One word is written with function 6; more words are written with function 16.
  const int written =
      words.size() == 1
          ? modbus_write_register(ctx_.get(), reg.address, words[0])
          : modbus_write_registers(ctx_.get(), reg.address, static_cast<int>(words.size()), words.data());
  if (written < 0) return {false, false, failure_text("write", errno)};
  auto back = read_register(reg);
  if (!back) return {true, false, back.error().message};
  // The read-back is compared with the decoded encoded words, not with the requested value, so any
  // rounding done by encoding does not count as a mismatch.
  const std::optional<double> expected = decode_words(reg.type, reg.order, words);
  // The tolerance is relative with an absolute floor: for an expected 600.0 the read-back may
  // differ by up to 0.0006, and for values below 1 by up to 1e-6.
  const bool verified = back.value() && expected &&
                        std::fabs(*back.value() - *expected * reg.scale) <=
                            1e-6 * std::max(1.0, std::fabs(*expected * reg.scale));
  if (verified) return {true, true, ""};
  return {true, false, back.value() ? "read back " + std::to_string(*back.value()) : "read back no number"};
}

}  // namespace crema::bridge
