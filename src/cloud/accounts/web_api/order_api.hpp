// POST /api/orders/sync/goodsflow and /api/orders/invoice: the user's enabled channel connections are handed
// to the outside service (OrderChannelService) and its answers written to public.orders. Without an enabled
// connection the answer is 503 {status: "not_connected"}; when the service fails, 502 with its text.
#pragma once

#include "api_caller.hpp"
#include "http_types.hpp"
#include "order_channels.hpp"
#include "service_db.hpp"

namespace crema::cloud {

Response sync_orders(const Request& request, const ApiCaller& caller, ServiceDb& db,
                     OrderChannelService& channels);

Response issue_invoices(const Request& request, const ApiCaller& caller, ServiceDb& db,
                        OrderChannelService& channels);

}  // namespace crema::cloud
