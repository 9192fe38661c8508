// The host's serial commands over the one connection the program keeps. The connection's three fields (port,
// connected flag, connection type) each sit behind their own mutex and no operation ever holds two at once;
// an exchange holds the port mutex from write to last read, so concurrent exchanges take turns. The roaster
// probe uses ports of its own and none of this state.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "port_lister.hpp"
#include "port_slot.hpp"
#include "result.hpp"

namespace crema::serial {

class SerialService {
 public:
  explicit SerialService(std::shared_ptr<PortLister> lister);

  Result<std::vector<std::string>> list_serial_ports();
  Result<std::string> connect_serial(const std::string& port, uint32_t baud_rate, const std::string& parity,
                                     uint8_t stop_bits, uint8_t data_bits);
  void disconnect_serial();
  // An exception escaping the exchange (only a broken invariant can throw) poisons the port lock and
  // propagates.
  Result<std::vector<uint8_t>> serial_transfer(const std::vector<uint8_t>& request, uint64_t expected_len,
                                               uint64_t timeout_ms);
  bool is_connected();
  std::optional<std::string> get_connection_type();
  Result<std::string> auto_detect_roaster(uint32_t baud_rate, const std::string& parity, uint8_t stop_bits,
                                          uint8_t slave_id, uint8_t function_code, uint16_t address);

 private:
  void set_connected(bool connected);
  void set_connection_type(std::optional<std::string> type);

  std::shared_ptr<PortLister> lister_;
  PortSlot port_;
  std::mutex connected_mutex_;
  bool connected_ = false;
  std::mutex type_mutex_;
  std::optional<std::string> connection_type_;
};

}  // namespace crema::serial
