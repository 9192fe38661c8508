/*
 * Default order service: both operations fail at once with the unreachable text, which the order
 * endpoints pass on in a 502 answer.
 */
#include "order_channels.hpp"

namespace crema::cloud {

Result<nlohmann::json> UnreachableOrderChannels::collect_orders(const ChannelConnection&) {
  return Error{std::string(kOrderServiceUnreachable)};
}

Result<std::vector<Invoice>> UnreachableOrderChannels::issue_invoices(const ChannelConnection&,
                                                                      const std::vector<OrderRef>&) {
  return Error{std::string(kOrderServiceUnreachable)};
}

}  // namespace crema::cloud
