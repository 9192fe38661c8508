/*
 * Builds JSON and empty API responses that keep the request's HTTP version and keep-alive setting.
 */
#include "api_reply.hpp"

namespace crema::cloud {

Response api_json(const Request& request, unsigned status, const nlohmann::json& body) {
  Response response{static_cast<http::status>(status), request.version()};
  response.keep_alive(request.keep_alive());
  response.set(http::field::content_type, "application/json; charset=utf-8");
  // no-store keeps browsers and proxies from caching these replies.
  response.set(http::field::cache_control, "no-store");
  response.body() = body.dump();
  response.prepare_payload();
  return response;
}

Response api_error(const Request& request, unsigned status, std::string_view text) {
  // The body is a single object holding the text under "error".
  return api_json(request, status, {{"error", text}});
}

Response api_no_content(const Request& request) {
  Response response{http::status::no_content, request.version()};
  response.keep_alive(request.keep_alive());
  response.prepare_payload();
  return response;
}

}  // namespace crema::cloud
