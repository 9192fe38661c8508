/*
 * Canned order-service answers. Each connection yields two orders numbered 1 and 2, every order
 * passed in gets one invoice, and nothing is kept between calls.
 */
#include "fake_order_channels.hpp"

namespace crema::cloud {

Result<nlohmann::json> FakeOrderChannels::collect_orders(const ChannelConnection& connection) {
  nlohmann::json orders = nlohmann::json::array();
  // For channel "shop" this gives "shop-1" with quantity 1 and "shop-2" with quantity 2.
  for (int i = 1; i <= 2; ++i)
    orders.push_back({{"channel_order_id", connection.channel + "-" + std::to_string(i)},
                      {"customer_name", "테스트 고객"},
                      {"product_name", "원두 " + std::to_string(i)},
                      {"quantity", i}});
  return orders;
}

Result<std::vector<Invoice>> FakeOrderChannels::issue_invoices(const ChannelConnection&,
                                                               const std::vector<OrderRef>& orders) {
  std::vector<Invoice> invoices;
  for (const auto& order : orders)
    invoices.push_back({order.id, "INV-" + order.id.substr(0, 8), "테스트택배"});
  return invoices;
}

}  // namespace crema::cloud
