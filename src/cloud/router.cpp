/*
 * Sends OPTIONS to the CORS preflight, other requests to the first route whose prefix matches the
 * path on a segment boundary, then to the GET/HEAD fallback, and otherwise to an invalid-path
 * error. handle turns a thrown std::exception into an internal error and CORS-decorates every
 * reply, errors included.
 */
#include "router.hpp"

#include "api_errors.hpp"
#include "rest_response.hpp"

namespace crema::cloud {

void Router::add(std::string prefix, RouteHandler handler) {
  routes_.push_back(Route{std::move(prefix), std::move(handler)});
}

Reply Router::dispatch(const Request& request) const {
  if (request.method() == http::verb::options) return cors_.preflight(request);
  std::string_view target = sv(request.target());
  auto mark = target.find('?');
  std::string_view path = target.substr(0, mark);
  std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
  for (const auto& route : routes_) {
    // "/rest/v1" matches "/rest/v1" and "/rest/v1/roasts" (the handler gets "/roasts") but not
    // "/rest/v1x"; the index is in range because here path is longer than the prefix.
    if (path == route.prefix || (path.starts_with(route.prefix) && path[route.prefix.size()] == '/'))
      return route.handler(request, path.substr(route.prefix.size()), query);
  }
  bool reading = request.method() == http::verb::get || request.method() == http::verb::head;
  if (fallback_ && reading) return fallback_(request, path, query);
  return render_error(api_errors::invalid_path(), request);
}

Reply Router::handle(const Request& request) const {
  Reply reply;
  try {
    reply = dispatch(request);
  } catch (const std::exception& e) {
    reply = render_error(api_errors::internal_error(), request);
  }
  std::visit([&](auto& response) { cors_.decorate(request, response); }, reply);
  return reply;
}

}  // namespace crema::cloud
