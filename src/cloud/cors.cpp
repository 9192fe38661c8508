/*
 * Adds cross-origin headers to answers and builds the reply to OPTIONS preflight requests. Both
 * methods use the same allowed() check, so a request from an origin outside the set gets only
 * Vary: Origin.
 */
#include "cors.hpp"

namespace crema::cloud {
namespace {

constexpr const char* kAllowHeaders =
    "authorization, apikey, content-type, x-client-info, x-supabase-api-version, prefer, accept-profile, "
    "content-profile, range";
constexpr const char* kAllowMethods = "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS";
constexpr const char* kExposeHeaders = "content-range, content-location, location";

}  // namespace

void CorsPolicy::decorate(const Request& request, http::response_header<>& response) const {
  // Vary: Origin is set before the origin check, so caches keep apart the answers for different
  // origins, refused ones included.
  response.set(http::field::vary, "Origin");
  auto origin = request.find(http::field::origin);
  if (origin == request.end() || !allowed(sv(origin->value()))) return;
  response.set(http::field::access_control_allow_origin, origin->value());
  response.set(http::field::access_control_expose_headers, kExposeHeaders);
  // The desktop page sends its requests with credentials; an allowed origin is named, never "*".
  response.set(http::field::access_control_allow_credentials, "true");
}

Response CorsPolicy::preflight(const Request& request) const {
  Response response{http::status::no_content, request.version()};
  response.keep_alive(request.keep_alive());
  decorate(request, response);
  auto origin = request.find(http::field::origin);
  // decorate has already set the origin headers, so this second lookup only adds the method and
  // header lists, and only for an allowed origin.
  if (origin != request.end() && allowed(sv(origin->value()))) {
    response.set(http::field::access_control_allow_methods, kAllowMethods);
    response.set(http::field::access_control_allow_headers, kAllowHeaders);
    // Max-age is in seconds, so 86400 lets the browser reuse this preflight for a day.
    response.set(http::field::access_control_max_age, "86400");
  }
  response.prepare_payload();
  return response;
}

}  // namespace crema::cloud
