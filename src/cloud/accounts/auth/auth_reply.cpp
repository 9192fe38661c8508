/*
 * Builds the JSON answers of the auth endpoints. auth_json wraps json_answer, adds the API version
 * header and forbids caching. auth_failure turns an AuthFailure into a body that holds its extra
 * fields plus the code twice and the message. auth_no_content sends an empty answer with the same
 * version header. Each function in auth_failures fixes the status, code and text of one failure
 * that the service returns.
 */
#include "auth_reply.hpp"

#include "request_fields.hpp"

namespace crema::cloud {

namespace {

// Shared by auth_json and auth_no_content, so success, failure and empty answers all carry the
// version header.
void mark_version(Response& response) {
  response.set("X-Supabase-Api-Version",
               boost::beast::string_view(kAuthApiVersion.data(), kAuthApiVersion.size()));
}

}  // namespace

Response auth_json(const Request& request, unsigned status, const nlohmann::json& body) {
  Response response = json_answer(request, status, body, "application/json");
  mark_version(response);
  response.set(http::field::cache_control, "no-store");
  return response;
}

Response auth_failure(const Request& request, const AuthFailure& failure) {
  // Starting from the extra fields and then writing code, error_code and msg means those three
  // keys win over any same-named key in extra. For weak_password the body ends up as
  // {weak_password: {reasons: ["length"]}, code, error_code, msg}.
  nlohmann::json body = failure.extra;
  body["code"] = failure.code;
  body["error_code"] = failure.code;
  body["msg"] = failure.msg;
  return auth_json(request, failure.status, body);
}

Response auth_no_content(const Request& request) {
  Response response = empty_answer(request);
  mark_version(response);
  // The version header is set first; prepare_payload then fixes the length headers for the empty
  // body.
  response.prepare_payload();
  return response;
}

namespace auth_failures {

AuthFailure bad_json() {
  return {400, "bad_json", "Could not parse request body as JSON"};
}

AuthFailure invalid_email() {
  return {400, "email_address_invalid", "Invalid email: Unable to validate email address: invalid format"};
}

// The 8 in this text must agree with kMinPasswordChars in the service, which counts code points
// rather than bytes.
AuthFailure weak_password() {
  return {422,
          "weak_password",
          "Password should be at least 8 characters.",
          {{"weak_password", {{"reasons", nlohmann::json::array({"length"})}}}}};
}

AuthFailure password_too_long() {
  return {422, "validation_failed", "Password cannot be longer than 1024 bytes"};
}

AuthFailure already_registered() {
  return {422, "user_already_exists", "User already registered"};
}

AuthFailure email_change_refused() {
  return {422, "email_change_not_allowed", "The e-mail address of an account cannot be changed"};
}

AuthFailure reauthentication_needed() {
  return {400, "reauthentication_needed", "Password update requires reauthentication"};
}

AuthFailure invalid_credentials() {
  return {400, "invalid_credentials", "Invalid login credentials"};
}

// Same code as request_rate_limit, so clients that match on the code treat both alike; the sign-in
// handler adds Retry-After to this one.
AuthFailure account_slowed() {
  return {429, "over_request_rate_limit", "Too many failed sign-in attempts: request rate limit reached"};
}

AuthFailure request_rate_limit() {
  return {429, "over_request_rate_limit", "Request rate limit reached"};
}

AuthFailure email_rate_limit() {
  return {429, "over_email_send_rate_limit", "email rate limit exceeded"};
}

AuthFailure refresh_not_found() {
  return {400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found"};
}

AuthFailure refresh_already_used() {
  return {400, "refresh_token_already_used", "Invalid Refresh Token: Already Used"};
}

// The reason is appended verbatim, so the token verifier's error message becomes part of the
// answer text.
AuthFailure bad_jwt(std::string reason) {
  return {403, "bad_jwt", "invalid JWT: " + reason};
}

AuthFailure no_authorization() {
  return {401, "no_authorization", "This endpoint requires a Bearer token"};
}

AuthFailure session_not_found() {
  return {403, "session_not_found", "Session from session_id claim in JWT does not exist"};
}

AuthFailure not_found() {
  return {404, "not_found", "Not found"};
}

// Returned with status 500 for store and hashing errors, after the service has logged the cause.
AuthFailure unexpected() {
  return {500, "unexpected_failure", "Unexpected failure, please try again"};
}

}  // namespace auth_failures

}  // namespace crema::cloud
