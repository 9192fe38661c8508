/*
 * Three listers share one interface. The system lister copies libserialport's enumeration into
 * PortInfo values and frees the library's list. The fixed lister hands out a copy of its list
 * under a mutex, so the list can be swapped from another thread. The combined lister concatenates
 * two others. describe_port builds the description text that port_name_from_description cuts back
 * to the bare name.
 */
#include "port_lister.hpp"

#include <libserialport.h>

#include <cerrno>
#include <system_error>

namespace crema::serial {
namespace {

struct PortListDeleter {
  void operator()(sp_port** list) const { sp_free_port_list(list); }
};

struct ErrorMessageDeleter {
  void operator()(char* message) const { sp_free_error_message(message); }
};

// Turns a libserialport code into a system message. SP_ERR_FAIL carries the OS's own message,
// falling back to EIO's text when there is none. Memory and unsupported errors map to ENOMEM and
// ENOTSUP; every other code reads as EINVAL.
std::string libserialport_reason(sp_return code) {
  switch (code) {
    case SP_ERR_FAIL: {
      std::unique_ptr<char, ErrorMessageDeleter> message(sp_last_error_message());
      return message ? message.get() : std::system_category().message(EIO);
    }
    case SP_ERR_MEM:
      return std::system_category().message(ENOMEM);
    case SP_ERR_SUPP:
      return std::system_category().message(ENOTSUP);
    default:
      return std::system_category().message(EINVAL);
  }
}

PortInfo port_info(sp_port* port) {
  PortInfo info;
  // The name and product are copied into std::string here, before the list they belong to is
  // freed.
  info.name = sp_get_port_name(port);
  info.usb = sp_get_port_transport(port) == SP_TRANSPORT_USB;
  if (info.usb) {
    const char* product = sp_get_port_usb_product(port);
    if (product != nullptr) info.product = product;
  }
  return info;
}

class SystemPortLister : public PortLister {
 public:
  Result<std::vector<PortInfo>> list_ports() override {
    sp_port** raw = nullptr;
    sp_return code = sp_list_ports(&raw);
    if (code != SP_OK) return Error{libserialport_reason(code)};
    // Taken into ownership only after success, so a failed call frees nothing; the list ends at a
    // null entry.
    std::unique_ptr<sp_port*, PortListDeleter> list(raw);
    std::vector<PortInfo> ports;
    for (sp_port** port = raw; *port != nullptr; ++port) ports.push_back(port_info(*port));
    return ports;
  }
};

}  // namespace

std::unique_ptr<PortLister> make_system_port_lister() {
  return std::make_unique<SystemPortLister>();
}

FixedPortLister::FixedPortLister(std::vector<PortInfo> ports) : ports_(std::move(ports)) {}

Result<std::vector<PortInfo>> FixedPortLister::list_ports() {
  std::lock_guard lock(mutex_);
  return ports_;
}

void FixedPortLister::set_ports(std::vector<PortInfo> ports) {
  std::lock_guard lock(mutex_);
  ports_ = std::move(ports);
}

CombinedPortLister::CombinedPortLister(std::shared_ptr<PortLister> first, std::shared_ptr<PortLister> second)
    : first_(std::move(first)), second_(std::move(second)) {}

Result<std::vector<PortInfo>> CombinedPortLister::list_ports() {
  // The second lister is asked only when the first succeeds, and the first error met is the one
  // returned.
  auto ports = first_->list_ports();
  if (!ports) return ports.error();
  auto more = second_->list_ports();
  if (!more) return more.error();
  ports.value().insert(ports.value().end(), more.value().begin(), more.value().end());
  return ports;
}

std::string describe_port(const PortInfo& port) {
  if (!port.usb) return port.name;
  return port.name + " (" + (port.product.empty() ? "USB Serial" : port.product) + ")";
}

}  // namespace crema::serial
