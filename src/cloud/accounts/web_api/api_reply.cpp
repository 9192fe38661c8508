/*
 * Builds every /api answer: JSON bodies get Cache-Control no-store so no cache keeps them,
 * failures are wrapped as {error: text}, and empty answers have their payload prepared.
 */
#include "api_reply.hpp"

#include "request_fields.hpp"

namespace crema::cloud {

Response api_json(const Request& request, unsigned status, const nlohmann::json& body) {
  Response response = json_answer(request, status, body);
  response.set(http::field::cache_control, "no-store");
  return response;
}

Response api_error(const Request& request, unsigned status, std::string_view text) {
  return api_json(request, status, {{"error", text}});
}

Response api_no_content(const Request& request) {
  Response response = empty_answer(request);
  response.prepare_payload();
  return response;
}

}  // namespace crema::cloud
