// The outside courier and order-collection service the order endpoints talk to. It cannot run here: the
// default implementation answers that it is unreachable, and a deployment that has the service supplies its
// own.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "result.hpp"

namespace crema::cloud {

// A user's enabled public.channel_connections row.
struct ChannelConnection {
  std::string channel;
  std::optional<std::string> api_key;
  std::optional<std::string> contract_code;
};

struct OrderRef {
  std::string id;
  std::string channel;
  std::optional<std::string> channel_order_id;
  std::optional<std::string> customer_name;
  std::string product_name;
  std::string quantity;
};

struct Invoice {
  std::string order_id;
  std::string invoice_no;
  std::string courier;
};

class OrderChannelService {
 public:
  virtual ~OrderChannelService() = default;

  // New orders as objects {channel_order_id, customer_name, product_name, option_name, quantity, amount,
  // ordered_at, raw}; already imported ones may be repeated, they are skipped when written.
  virtual Result<nlohmann::json> collect_orders(const ChannelConnection& connection) = 0;

  virtual Result<std::vector<Invoice>> issue_invoices(const ChannelConnection& connection,
                                                      const std::vector<OrderRef>& orders) = 0;
};

class UnreachableOrderChannels : public OrderChannelService {
 public:
  Result<nlohmann::json> collect_orders(const ChannelConnection& connection) override;
  Result<std::vector<Invoice>> issue_invoices(const ChannelConnection& connection,
                                              const std::vector<OrderRef>& orders) override;
};

inline constexpr std::string_view kOrderServiceUnreachable =
    "주문 수집·택배 연동 서비스에 연결할 수 없습니다.";

}  // namespace crema::cloud
