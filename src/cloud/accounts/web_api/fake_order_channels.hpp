// Stands in for the outside order service in the test suites (crema-cloud --test-mode --fake-order-channels):
// every enabled connection has two orders, every order gets an invoice. Never reachable without --test-mode.
#pragma once

#include "order_channels.hpp"

namespace crema::cloud {

class FakeOrderChannels : public OrderChannelService {
 public:
  Result<nlohmann::json> collect_orders(const ChannelConnection& connection) override;
  Result<std::vector<Invoice>> issue_invoices(const ChannelConnection& connection,
                                              const std::vector<OrderRef>& orders) override;
};

}  // namespace crema::cloud
