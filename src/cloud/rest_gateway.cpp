#include "rest_gateway.hpp"

#include "api_request.hpp"
#include "execute.hpp"
#include "jwt.hpp"
#include "plan.hpp"
#include "rest_response.hpp"
#include "sql_builder.hpp"

namespace crema::cloud {
namespace {

std::optional<std::string_view> header(const Request& request, http::field name) {
  auto it = request.find(name);
  if (it == request.end()) return std::nullopt;
  return sv(it->value());
}

}  // namespace

std::optional<std::string> request_apikey(const Request& request, std::string_view query) {
  auto it = request.find("apikey");
  if (it != request.end()) return std::string(it->value());
  for (auto& [key, value] : decode_query(query)) {
    if (key == "apikey") return value;
  }
  return std::nullopt;
}

RestGateway::RestGateway(CatalogStore& catalog, Authenticator& auth, PgPool& pool)
    : catalog_(catalog), auth_(auth), pool_(pool) {}

Response RestGateway::handle(const Request& request, std::string_view path, std::string_view query) {
  auto api = parse_api_request(request, path, query);
  if (!api) return render_error(api.error(), request);

  auto apikey = request_apikey(request, query);
  auto auth = auth_.authenticate(apikey, header(request, http::field::authorization), now_seconds());
  if (!auth) return render_error(auth.error(), request);

  auto catalog = catalog_.current();
  auto plan = make_plan(std::move(api.value()), *catalog);
  if (!plan) return render_error(plan.error(), request);

  Statement statement = build_statement(plan.value(), catalog->schema);
  TransactionMode mode{plan.value().read_only, plan.value().single && plan.value().action != Action::read &&
                                                   plan.value().action != Action::call};
  auto lease = pool_.acquire();
  auto outcome = execute(*lease, auth.value(), statement, mode);
  if (!outcome) return render_error(outcome.error(), request);
  return render(plan.value(), outcome.value(), request);
}

}  // namespace crema::cloud
