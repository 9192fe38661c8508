// Where the list of serial ports comes from. The system lister asks libserialport (it knows USB product
// strings but never lists ptys); the fixed lister answers a given list, which is how tests and the host's
// automation mode present ptys as USB ports; the combined lister puts two lists one after the other.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "result.hpp"

namespace crema::serial {

struct PortInfo {
  std::string name;
  bool usb = false;
  std::string product;  // empty when the device reports none
};

class PortLister {
 public:
  virtual ~PortLister() = default;
  virtual Result<std::vector<PortInfo>> list_ports() = 0;
};

// The system's ports in the system's order; the error is the system's reason.
std::unique_ptr<PortLister> make_system_port_lister();

class FixedPortLister : public PortLister {
 public:
  explicit FixedPortLister(std::vector<PortInfo> ports = {});
  Result<std::vector<PortInfo>> list_ports() override;
  // A pty that comes back after an unplug has a new name; this swaps the list in place.
  void set_ports(std::vector<PortInfo> ports);

 private:
  std::mutex mutex_;
  std::vector<PortInfo> ports_;
};

// The first lister's ports, then the second's; either one failing fails the whole list.
class CombinedPortLister : public PortLister {
 public:
  CombinedPortLister(std::shared_ptr<PortLister> first, std::shared_ptr<PortLister> second);
  Result<std::vector<PortInfo>> list_ports() override;

 private:
  std::shared_ptr<PortLister> first_;
  std::shared_ptr<PortLister> second_;
};

// "name (product)" for USB ports ("name (USB Serial)" without a product), the bare name otherwise.
std::string describe_port(const PortInfo& port);

}  // namespace crema::serial
