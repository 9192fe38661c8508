/*
 * Identifies the caller: a presented credential must pass the CSRF origin check, then the token
 * must verify at the current time, then the session store must still know the session. A failed
 * store lookup answers session_unverified, and a missing user answers sign_in_required. The email
 * defaults to an empty string.
 */
#include "api_caller.hpp"

#include "api_errors.hpp"
#include "jwt.hpp"
#include "request_fields.hpp"

namespace crema::cloud {

ApiResult<ApiCaller> ApiCallers::identify(const Request& request) const {
  PresentedToken presented = presented_token(request);
  if (presented.kind == Credential::none) return api_errors::sign_in_required();
  // Checked before the token, so a forged cross-site request learns nothing about the session either.
  if (!passes_csrf_check(presented.kind, request.method(), header(request, http::field::origin),
                         config_.trusted_origins))
    return api_errors::foreign_origin();
  auto token = tokens_.verify(presented.token, now_seconds());
  if (!token) return api_errors::sign_in_required();
  auto user = store_.session_user(token.value().user_id, token.value().session_id);
  if (!user) return api_errors::session_unverified();
  if (!user.value()) return api_errors::sign_in_required();
  return ApiCaller{token.value().user_id, token.value().session_id, user.value()->value("email", ""),
                   presented.kind};
}

}  // namespace crema::cloud
