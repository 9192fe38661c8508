/*
 * Turns a request's credential into the signed-in caller, or into a refusal with a status and a
 * fixed text.
 */
#include "api_caller.hpp"

#include "api_reply.hpp"
#include "jwt.hpp"

namespace crema::cloud {
namespace {

ApiError refusal(unsigned status, std::string_view text) {
  return ApiError{status, "", std::string(text), std::nullopt, std::nullopt};
}

std::optional<std::string_view> origin_header(const Request& request) {
  auto it = request.find(http::field::origin);
  if (it == request.end()) return std::nullopt;
  // The view points into the request's header, so it is valid only while the request is.
  return sv(it->value());
}

}  // namespace

// Checks run in order: no credential gives 401, a failed cross-site check 403, a bad or expired
// token 401, a store failure 503, and a session that no longer exists 401. Otherwise it returns
// the caller, with the user object's email or an empty one if it has none.
ApiResult<ApiCaller> ApiCallers::identify(const Request& request) const {
  PresentedToken presented = presented_token(request);
  if (presented.kind == Credential::none) return refusal(401, api_texts::kSignInRequired);
  // Checked before the token, so a forged cross-site request learns nothing about the session either.
  if (!passes_csrf_check(presented.kind, request.method(), origin_header(request), config_.trusted_origins))
    return refusal(403, api_texts::kForeignOrigin);
  auto token = tokens_.verify(presented.token, now_seconds());
  if (!token) return refusal(401, api_texts::kSignInRequired);
  auto user = store_.session_user(token.value().user_id, token.value().session_id);
  if (!user) return refusal(503, api_texts::kUnavailable);
  if (!user.value()) return refusal(401, api_texts::kSignInRequired);
  return ApiCaller{token.value().user_id, token.value().session_id, user.value()->value("email", ""),
                   presented.kind};
}

}  // namespace crema::cloud
