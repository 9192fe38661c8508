/*
 * Order sync and invoice issuing for an identified caller. Both first read the caller's enabled
 * channel connections, and an empty list answers 503 not_connected before the channel service is
 * contacted. Sync asks the service for each connection's orders and writes them through
 * auth.import_orders, summing the counts. Invoicing validates the requested ids, loads matching
 * orders through auth.own_orders, has the service issue invoices and records them with
 * auth.record_invoices. Database failures answer 500 and service failures 502.
 */
#include "order_api.hpp"

#include "api_reply.hpp"
#include "json_body.hpp"
#include "request_log.hpp"
#include "secret_tokens.hpp"

namespace crema::cloud {
namespace {

// Upper bound on ids in one invoice request; order_ids rejects a larger array before looking at
// its elements.
constexpr size_t kMaxInvoiceOrders = 500;
constexpr std::string_view kSyncFailed = "주문을 가져오지 못했습니다.";
constexpr std::string_view kInvoiceFailed = "송장을 발행하지 못했습니다.";

// Keeps SQL NULL apart from empty text by mapping it to nullopt for the optional struct fields.
std::optional<std::string> nullable(const DbRows& rows, int row, int column) {
  if (rows.null(row, column)) return std::nullopt;
  return rows.text(row, column);
}

// Empty on a database failure (already logged).
std::optional<std::vector<ChannelConnection>> enabled_connections(ServiceDb& db, const std::string& user) {
  // Columns 1 and 2 may be NULL, hence nullable for api_key and contract_code.
  auto rows = db.call(
      "select channel, api_key, contract_code from auth.enabled_channel_connections($1::uuid)", {user});
  if (!rows || !rows.value().ok()) {
    log_line("[accounts] reading channel connections failed");
    return std::nullopt;
  }
  std::vector<ChannelConnection> connections;
  for (int i = 0; i < rows.value().count(); ++i)
    connections.push_back(
        {rows.value().text(i, 0), nullable(rows.value(), i, 1), nullable(rows.value(), i, 2)});
  return connections;
}

Response not_connected(const Request& request) {
  return api_json(request, 503, {{"status", "not_connected"}});
}

// Builds a PostgreSQL array literal for the $2::uuid[] parameter: ids a and b give {a,b}, an empty
// list gives {}. Ids go in unquoted, so only the UUID-shaped text that order_ids accepts may reach
// here.
std::string uuid_array(const std::vector<std::string>& ids) {
  std::string text = "{";
  for (size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + ids[i];
  return text + "}";
}

// Missing or non-array orderIds, more than 500 entries, or any element that is not a UUID-shaped
// string gives nullopt, so one bad id rejects the whole request. An empty array passes.
std::optional<std::vector<std::string>> order_ids(const nlohmann::json& body) {
  auto it = body.find("orderIds");
  if (it == body.end() || !it->is_array() || it->size() > kMaxInvoiceOrders) return std::nullopt;
  std::vector<std::string> ids;
  for (const auto& id : *it) {
    if (!id.is_string() || !looks_like_uuid(id.get<std::string>())) return std::nullopt;
    ids.push_back(id.get<std::string>());
  }
  return ids;
}

// Only the rows auth.own_orders returns for this user and these ids become OrderRefs; columns 2
// and 3 may be NULL.
std::optional<std::vector<OrderRef>> own_orders(ServiceDb& db, const std::string& user,
                                                const std::vector<std::string>& ids) {
  auto rows = db.call(
      "select id, channel, channel_order_id, customer_name, product_name, quantity from "
      "auth.own_orders($1::uuid, "
      "$2::uuid[])",
      {user, uuid_array(ids)});
  // Unlike enabled_connections, this failure is not logged here.
  if (!rows || !rows.value().ok()) return std::nullopt;
  std::vector<OrderRef> orders;
  const DbRows& r = rows.value();
  for (int i = 0; i < r.count(); ++i)
    orders.push_back(
        {r.text(i, 0), r.text(i, 1), nullable(r, i, 2), nullable(r, i, 3), r.text(i, 4), r.text(i, 5)});
  return orders;
}

}  // namespace

Response sync_orders(const Request& request, const ApiCaller& caller, ServiceDb& db,
                     OrderChannelService& channels) {
  auto connections = enabled_connections(db, caller.user_id);
  if (!connections) return api_error(request, 500, kSyncFailed);
  if (connections->empty()) return not_connected(request);
  // Running total of the per-connection counts, e.g. 2 and 0 give imported 2.
  int64_t imported = 0;
  for (const auto& connection : *connections) {
    auto orders = channels.collect_orders(connection);
    // The first failing connection ends the request; imports from earlier connections were
    // separate calls and stay written.
    if (!orders) return api_error(request, 502, orders.error().message);
    // The service must answer a JSON array; anything else is 502 with the generic text.
    if (!orders.value().is_array()) return api_error(request, 502, kSyncFailed);
    auto rows = db.call("select auth.import_orders($1::uuid, $2, $3::jsonb)",
                        {caller.user_id, connection.channel, orders.value().dump()});
    if (!rows || !rows.value().ok()) return api_error(request, 500, kSyncFailed);
    // The single result row's column 0 holds the imported count as text.
    imported += std::stoll(rows.value().text(0, 0));
  }
  return api_json(request, 200, {{"imported", imported}});
}

Response issue_invoices(const Request& request, const ApiCaller& caller, ServiceDb& db,
                        OrderChannelService& channels) {
  auto body = json_object_body(request);
  auto ids = body ? order_ids(*body) : std::nullopt;
  // A missing or non-object body, a bad orderIds member or any bad id all answer 400.
  if (!ids) return api_error(request, 400, kInvoiceFailed);
  auto connections = enabled_connections(db, caller.user_id);
  if (!connections) return api_error(request, 500, kInvoiceFailed);
  if (connections->empty()) return not_connected(request);
  auto orders = own_orders(db, caller.user_id, *ids);
  if (!orders) return api_error(request, 500, kInvoiceFailed);

  // The courier contract is the first enabled connection's; one courier serves all of the user's orders.
  auto invoices = channels.issue_invoices(connections->front(), *orders);
  if (!invoices) return api_error(request, 502, invoices.error().message);
  // Reshapes the service's invoices into the JSON array auth.record_invoices takes, one object per
  // invoice.
  nlohmann::json written = nlohmann::json::array();
  for (const auto& invoice : invoices.value())
    written.push_back(
        {{"order_id", invoice.order_id}, {"invoice_no", invoice.invoice_no}, {"courier", invoice.courier}});
  auto rows = db.call("select auth.record_invoices($1::uuid, $2::jsonb)", {caller.user_id, written.dump()});
  if (!rows || !rows.value().ok()) return api_error(request, 500, kInvoiceFailed);
  // successCount is what the procedure reports as recorded and total is how many ids were sent, so
  // the two can differ, e.g. 3 of 5.
  return api_json(request, 200,
                  {{"successCount", std::stoll(rows.value().text(0, 0))}, {"total", ids->size()}});
}

}  // namespace crema::cloud
