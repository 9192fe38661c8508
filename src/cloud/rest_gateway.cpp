/*
 * Holds references to the catalog store, authenticator and connection pool and passes each request
 * through them in turn. The request is parsed before authentication, so a malformed request gets
 * its parse error whatever its credentials.
 */
#include "rest_gateway.hpp"

#include "api_request.hpp"
#include "execute.hpp"
#include "jwt.hpp"
#include "plan.hpp"
#include "request_fields.hpp"
#include "rest_response.hpp"
#include "sql_builder.hpp"

namespace crema::cloud {

RestGateway::RestGateway(CatalogStore& catalog, Authenticator& auth, PgPool& pool)
    : catalog_(catalog), auth_(auth), pool_(pool) {}

Response RestGateway::handle(const Request& request, std::string_view path, std::string_view query) {
  auto api = parse_api_request(request, path, query);
  if (!api) return render_error(api.error(), request);

  auto apikey = request_apikey(request, query);
  auto auth = auth_.authenticate(apikey, header(request, http::field::authorization), now_seconds());
  if (!auth) return render_error(auth.error(), request);

  // One catalog snapshot serves both planning and statement building, so both see the same schema.
  auto catalog = catalog_.current();
  auto plan = make_plan(std::move(api.value()), *catalog);
  if (!plan) return render_error(plan.error(), request);

  Statement statement = build_statement(plan.value(), catalog->schema);
  // A connection is leased only once planning succeeds, so requests that fail earlier never take
  // one from the pool.
  auto lease = pool_.acquire();
  auto outcome = execute(*lease, auth.value(), statement, plan.value().transaction);
  if (!outcome) return render_error(outcome.error(), request);
  return render(plan.value(), outcome.value(), request);
}

}  // namespace crema::cloud
