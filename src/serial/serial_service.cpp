/*
 * Carries out SerialService's host commands. connect_serial turns a port description back into a
 * device name, maps the parity text and the numeric stop and data bits into LineSettings, and
 * swaps the new port into the PortSlot only after open succeeds, so a failed connect leaves the
 * old connection in place. serial_transfer runs inside PortSlot::with_port, holding its lock for
 * the whole exchange. The flags are updated after the port changes, each under its own mutex.
 */
#include "serial_service.hpp"

#include "roaster_probe.hpp"
#include "transfer.hpp"

namespace crema::serial {
namespace {

// The write time-out a port opens with; transfer replaces it for each exchange through
// set_timeout.
constexpr std::chrono::milliseconds kConnectTimeout{1000};
// Probing opens its own ports with this shorter time-out.
constexpr std::chrono::milliseconds kProbeTimeout{500};

}  // namespace

SerialService::SerialService(std::shared_ptr<PortLister> lister) : lister_(std::move(lister)) {}

Result<std::vector<std::string>> SerialService::list_serial_ports() {
  auto ports = lister_->list_ports();
  // The lister's own reason is kept after a fixed prefix.
  if (!ports) return Error{"포트 목록 조회 실패: " + ports.error().message};
  std::vector<std::string> descriptions;
  descriptions.reserve(ports.value().size());
  for (const auto& port : ports.value()) descriptions.push_back(describe_port(port));
  return descriptions;
}

Result<std::string> SerialService::connect_serial(const std::string& port, uint32_t baud_rate,
                                                  const std::string& parity, uint8_t stop_bits,
                                                  uint8_t data_bits) {
  // The tests connect with both a bare path and a description such as "/dev/ttyUSB0 (USB Serial)".
  const std::string name = port_name_from_description(port);
  // The tests show parity text matching in any case, "oddly" giving no odd parity, and stop bits 0
  // acting like 2.
  LineSettings settings{baud_rate, parity_for_connect(parity), data_bits_from(data_bits),
                        stop_bits_from(stop_bits), kConnectTimeout};
  auto opened = SerialPort::open(name, settings);
  if (!opened) return Error{"시리얼 연결 실패: " + opened.error().message};
  // Reached only after a successful open, so the earlier port is replaced only by a working one.
  port_.replace(std::move(opened.value()));
  set_connected(true);
  set_connection_type("serial");
  return "시리얼 포트 " + name + " 연결 성공 (" + std::to_string(baud_rate) + "bps)";
}

void SerialService::disconnect_serial() {
  // Also used with nothing open; the tests expect that to be harmless.
  port_.replace(std::nullopt);
  set_connected(false);
  set_connection_type(std::nullopt);
}

Result<std::vector<uint8_t>> SerialService::serial_transfer(const std::vector<uint8_t>& request,
                                                            uint64_t expected_len, uint64_t timeout_ms) {
  // The lambda runs while PortSlot holds the port, so write and reads are never interleaved with
  // another transfer or a connect.
  auto answer = port_.with_port([&](std::optional<SerialPort>& port) -> Result<std::vector<uint8_t>> {
    if (!port) return Error{"시리얼 포트가 연결되지 않음"};
    return transfer(*port, request, expected_len, timeout_ms);
  });
  // An empty answer means the lambda did not run, and it becomes the lock-failure error.
  if (!answer) return Error{"포트 잠금 실패"};
  return std::move(*answer);
}

bool SerialService::is_connected() {
  std::lock_guard lock(connected_mutex_);
  return connected_;
}

std::optional<std::string> SerialService::get_connection_type() {
  std::lock_guard lock(type_mutex_);
  return connection_type_;
}

Result<std::string> SerialService::auto_detect_roaster(uint32_t baud_rate, const std::string& parity,
                                                       uint8_t stop_bits, uint8_t slave_id,
                                                       uint8_t function_code, uint16_t address) {
  LineSettings settings{baud_rate, parity_for_probe(parity), DataBits::eight, stop_bits_from(stop_bits),
                        kProbeTimeout};
  // Probing uses lister_ directly and never touches port_ or the flags, so it can run while a port
  // is connected.
  return probe_usb_ports(*lister_, settings, ProbeQuery{slave_id, function_code, address});
}

void SerialService::set_connected(bool connected) {
  std::lock_guard lock(connected_mutex_);
  connected_ = connected;
}

void SerialService::set_connection_type(std::optional<std::string> type) {
  std::lock_guard lock(type_mutex_);
  connection_type_ = std::move(type);
}

}  // namespace crema::serial
