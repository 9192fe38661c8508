/*
 * Builds each ApiError the gateway answers with, fixing status, code, message and optional details
 * and hint in one place. PostgREST-style failures use PGRST codes, gateway-specific ones CREMA
 * plus the status, database failures carry their SQLSTATE, and the messages meant for pages have
 * an empty code. Callers only pick the constructor and pass the names or texts to embed.
 */
#include "api_errors.hpp"

#include "bounded_json.hpp"
#include "pg_session.hpp"
#include "result.hpp"

namespace crema::cloud::api_errors {
namespace {

// Shared builder; details and hint default to absent.
ApiError error(unsigned status, std::string code, std::string message,
               std::optional<std::string> details = std::nullopt,
               std::optional<std::string> hint = std::nullopt) {
  return ApiError{status, std::move(code), std::move(message), std::move(details), std::move(hint)};
}

std::string text(std::string_view view) {
  return std::string(view);
}

}  // namespace

ApiError body_too_large() {
  return error(413, "CREMA413", "Request body is too large");
}

ApiError headers_too_large() {
  return error(431, "CREMA431", "Request headers are too large");
}

ApiError handler_failed() {
  return error(500, "CREMA500", "Internal server error");
}

// Same status and message as handler_failed, but with code XX000.
ApiError internal_error() {
  return error(500, "XX000", "Internal server error");
}

ApiError invalid_path() {
  return error(404, "PGRST125", "Invalid path specified in request URL");
}

ApiError too_many_requests() {
  return error(429, "CREMA429", "Too many requests");
}

// The method text is echoed: "PATCH" gives "Unsupported HTTP method: PATCH".
ApiError unsupported_method(std::string_view method) {
  return error(405, "PGRST117", "Unsupported HTTP method: " + text(method));
}

ApiError schema_not_public() {
  return error(406, "PGRST106", "The schema must be one of the following: public");
}

ApiError invalid_json() {
  return error(400, "PGRST102", "Empty or invalid json");
}

// The limit is read from kMaxJsonDepth, so the message follows it.
ApiError json_too_deep() {
  return error(400, "PGRST102", "JSON is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
}

ApiError keys_must_match() {
  return error(400, "PGRST102", "All object keys must match");
}

ApiError unsupported_media_type(std::string_view type) {
  return error(415, "PGRST107", "None of these media types are available: " + text(type));
}

// The message is wrapped in double quotes: what "filter" and given "id=x" give "failed to parse
// filter (id=x)" in quotes, with details alongside.
ApiError unparsable(std::string_view what, std::string_view text_given, std::string details) {
  return error(400, "PGRST100", "\"failed to parse " + text(what) + " (" + text(text_given) + ")\"",
               std::move(details));
}

// The hint names both places a key is looked for.
ApiError no_api_key() {
  return error(401, "PGRST302", "No API key found in request", std::nullopt,
               "No `apikey` request header or url param was found.");
}

ApiError invalid_api_key() {
  return error(401, "PGRST301", "Invalid API key");
}

// Shares PGRST301 with invalid_api_key and invalid_jwt; only the message tells them apart.
ApiError not_a_bearer_token() {
  return error(401, "PGRST301", "Authorization header is not a bearer token");
}

ApiError invalid_jwt(std::string message) {
  return error(401, "PGRST301", std::move(message));
}

// Every claim rejection shares 401 and PGRST303; wrong_audience and role_not_allowed only fix the
// message.
ApiError jwt_claims_rejected(std::string message) {
  return error(401, "PGRST303", std::move(message));
}

ApiError wrong_audience() {
  return jwt_claims_rejected("JWT audience claim is not 'authenticated'");
}

ApiError role_not_allowed() {
  return jwt_claims_rejected("JWT role is not allowed");
}

ApiError channel_needs_user() {
  return error(401, "RealtimeUnauthorized", "this channel needs a signed-in user's access token");
}

// Status 401 with an empty code.
ApiError access_token_required() {
  return error(401, "", "access_token is required");
}

// Tables are reported under public: "orders" gives 'public.orders'.
ApiError unknown_table(std::string_view table) {
  return error(404, "PGRST205", "Could not find the table 'public." + text(table) + "' in the schema cache");
}

// Uses the SQLSTATE-style code 42703 rather than a PGRST one.
ApiError unknown_column(std::string_view table, std::string_view column) {
  return error(400, "42703", "column " + text(table) + "." + text(column) + " does not exist");
}

ApiError unknown_body_column(std::string_view table, std::string_view column) {
  return error(
      400, "PGRST204",
      "Could not find the '" + text(column) + "' column of '" + text(table) + "' in the schema cache");
}

ApiError no_relationship(std::string_view parent, std::string_view child) {
  return error(400, "PGRST200",
               "Could not find a relationship between '" + text(parent) + "' and '" + text(child) +
                   "' in the schema cache");
}

ApiError not_embedded(std::string_view name) {
  return error(400, "PGRST108", "'" + text(name) + "' is not an embedded resource in this request");
}

// Status 300; the hint suggests child!first_key, e.g. child "items" and key "fk1" give
// "items!fk1".
ApiError ambiguous_relationship(std::string_view parent, std::string_view child, std::string_view first_key) {
  return error(300, "PGRST201",
               "Could not embed because more than one relationship was found for '" + text(parent) +
                   "' and '" + text(child) + "'",
               std::nullopt,
               "Try changing '" + text(child) + "' to one of the foreign key names, e.g. '" + text(child) +
                   "!" + text(first_key) + "'");
}

ApiError upsert_without_key(std::string_view table) {
  return error(400, "PGRST100", "An upsert needs on_conflict or a primary key on '" + text(table) + "'");
}

ApiError filters_on_function() {
  return error(400, "PGRST100", "\"filters and order on function results are not supported\"");
}

// Details differ when arguments are empty: "without parameters" replaces "with parameters ...".
ApiError unknown_function(std::string_view function, std::string_view arguments) {
  return error(404, "PGRST202",
               "Could not find the function public." + text(function) + "(" + text(arguments) +
                   ") in the schema cache",
               "Searched for the function public." + text(function) +
                   (arguments.empty() ? " without parameters" : " with parameters " + text(arguments)) +
                   ", but no matches were found in the schema cache.");
}

// The status comes from status_for_sqlstate, with anonymous choosing 401 or 403 for 42501; the
// SQLSTATE becomes the code and the database's message, detail and hint pass through.
ApiError database_error(const PgError& failure, bool anonymous) {
  return error(status_for_sqlstate(failure.sqlstate, anonymous), failure.sqlstate, failure.message,
               failure.detail, failure.hint);
}

// The client error's text goes into details while the message stays generic.
ApiError database_unavailable(const Error& failure) {
  return error(503, "PGRST000", "Database client error", failure.message);
}

// Details give the actual count: 3 gives "The result contains 3 rows".
ApiError single_object(int64_t rows) {
  return error(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
               "The result contains " + std::to_string(rows) + " rows");
}

// This and the next two carry empty codes and display text, matching the 401, 403 and 503 cases
// ApiCallers::identify documents, whose message the page shows as it is.
ApiError sign_in_required() {
  return error(401, "", "로그인이 필요합니다.");
}

ApiError foreign_origin() {
  return error(403, "", "허용되지 않은 출처의 요청입니다.");
}

ApiError session_unverified() {
  return error(503, "", "서버에 일시적인 문제가 있습니다. 잠시 후 다시 시도해주세요.");
}

}  // namespace crema::cloud::api_errors
