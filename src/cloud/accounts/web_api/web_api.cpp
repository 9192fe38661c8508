/*
 * Dispatches /api requests. handle finds the path in a fixed table, checks the method and applies
 * one per-address rate limit shared by every endpoint before identifying the caller. Consent and
 * the recovery flag handle a missing caller themselves; the other endpoints answer the
 * identification error or run with the caller. Account deletion calls auth.delete_account and
 * replaces the session cookie.
 */
#include "web_api.hpp"

#include <chrono>

#include "api_reply.hpp"
#include "browser_session.hpp"
#include "client_address.hpp"
#include "json_body.hpp"
#include "order_api.hpp"
#include "request_log.hpp"
#include "team_invite_api.hpp"

namespace crema::cloud {
namespace {

constexpr std::string_view kDeleteFailed = "회원 탈퇴에 실패했습니다. 잠시 후 다시 시도해주세요.";

// One route: the path after /api and the single method it accepts.
struct Endpoint {
  std::string_view path;
  http::verb method;
};

constexpr Endpoint kEndpoints[] = {
    {"/account/delete", http::verb::delete_},
    {"/auth/consume-recovery-flag", http::verb::get},
    {"/consent", http::verb::post},
    {"/team/invite", http::verb::post},
    {"/team/invite/accept", http::verb::post},
    {"/orders/sync/goodsflow", http::verb::post},
    {"/orders/invoice", http::verb::post},
};

// Gives the string member only when it equals one of the allowed words; missing or any other value
// gives nullopt.
std::optional<std::string> optional_text(const nlohmann::json& body, const char* name,
                                         std::initializer_list<std::string_view> allowed) {
  auto value = string_member(body, name);
  if (!value) return std::nullopt;
  for (auto a : allowed) {
    if (*value == a) return value;
  }
  return std::nullopt;
}

}  // namespace

// calls_ allows config.limits.api_calls_per_address requests per client address in each one-minute
// window.
WebApi::WebApi(const AccountsConfig& config, ServiceDb& db, const ApiCallers& callers,
               OrderChannelService& channels)
    : config_(config),
      db_(db),
      callers_(callers),
      channels_(channels),
      calls_(config.limits.api_calls_per_address, std::chrono::minutes(1)) {}

Response WebApi::handle(const Request& request, std::string_view path) {
  const Endpoint* endpoint = nullptr;
  // Exact matches only, so "/consent/" with a trailing slash is a 404.
  for (const auto& e : kEndpoints) {
    if (e.path == path) endpoint = &e;
  }
  if (endpoint == nullptr) return api_error(request, 404, api_texts::kNotFound);
  // A known path with the wrong method answers 405 but reuses the not-found text.
  if (request.method() != endpoint->method) return api_error(request, 405, api_texts::kNotFound);
  // Consent goes before the limit check because record_consent counts itself against the same
  // limiter and must still answer 204 when limited.
  if (path == "/consent") return record_consent(request);
  // All other endpoints, the recovery flag included, count against the limiter before any database
  // work.
  if (!calls_.allow(client_address(request), RateLimiter::Clock::now()))
    return api_error(request, 429, api_texts::kTooMany);
  if (path == "/auth/consume-recovery-flag") return consume_recovery_flag(request);

  auto caller = callers_.identify(request);
  // The ApiError supplies both the status (401, 403 or 503) and the text shown.
  if (!caller) return api_error(request, caller.error().status, caller.error().message);
  if (path == "/account/delete") return delete_account(request, caller.value());
  if (path == "/team/invite") return create_team_invite(request, caller.value(), db_, config_);
  if (path == "/team/invite/accept") return accept_team_invite(request, caller.value(), db_);
  if (path == "/orders/sync/goodsflow") return sync_orders(request, caller.value(), db_, channels_);
  // Only /orders/invoice can remain, as every other table path returned above.
  return issue_invoices(request, caller.value(), db_, channels_);
}

Response WebApi::delete_account(const Request& request, const ApiCaller& caller) {
  auto rows = db_.call("select auth.delete_account($1::uuid)", {caller.user_id});
  if (!rows || !rows.value().ok()) {
    log_line("[accounts] deleting an account failed: " +
             (rows ? rows.value().error->message : rows.error().message));
    return api_error(request, 500, kDeleteFailed);
  }
  // Logged only after the procedure succeeded.
  log_line("[accounts] deleted user " + caller.user_id);
  Response response = api_json(request, 200, {{"success", true}});
  // A session cookie built from an empty value and 0 overwrites the browser's session cookie; the
  // Secure choice follows the configuration.
  response.set(http::field::set_cookie, session_cookie("", 0, config_.secure_cookies()));
  return response;
}

// Asked by the reset page before it offers the form; without a caller there is simply no recovery going on.
Response WebApi::consume_recovery_flag(const Request& request) {
  auto caller = callers_.identify(request);
  // Any identification failure, whether 401, 403 or 503, reads as no recovery pending.
  if (!caller) return api_json(request, 200, {{"valid", false}});
  auto rows = db_.call("select auth.consume_recovery_flag($1::uuid)", {caller.value().user_id});
  // Only the PostgreSQL boolean text "t" counts; a failed call or any other value gives false.
  bool valid = rows && rows.value().ok() && rows.value().text(0, 0) == "t";
  return api_json(request, 200, {{"valid", valid}});
}

// Always 204: the page sends this as a beacon and never looks at the answer. A cookie-borne report from a
// foreign origin is dropped rather than stored under somebody's account.
Response WebApi::record_consent(const Request& request) {
  Response done = api_no_content(request);
  // Over the limit the report is dropped silently, still answered 204.
  if (!calls_.allow(client_address(request), RateLimiter::Clock::now())) return done;
  auto body = json_object_body(request);
  auto choice = body ? optional_text(*body, "choice", {"shown", "accepted", "declined"}) : std::nullopt;
  if (!choice) return done;
  std::optional<std::string> user;
  // Identification runs only when a token is presented; anonymous reports are stored with a null
  // user.
  if (presented_token(request).kind != Credential::none) {
    auto caller = callers_.identify(request);
    // A 403 for a cookie-borne request from a foreign Origin drops the report; other failures such
    // as 401 store it anonymously.
    if (!caller && caller.error().status == 403) return done;
    if (caller) user = caller.value().user_id;
  }
  std::optional<std::string> mobile;
  // mobile stays null unless the member is a JSON boolean, then goes as "true" or "false" text for
  // the ::boolean cast.
  if (auto m = body->find("mobile"); m != body->end() && m->is_boolean())
    mobile = m->get<bool>() ? "true" : "false";
  auto rows = db_.call("select auth.record_consent($1::uuid, $2, $3, $4::boolean)",
                       {user, *choice, optional_text(*body, "locale", {"ko", "en"}), mobile});
  // A failure is only logged; the answer is 204 regardless.
  if (!rows || !rows.value().ok()) log_line("[accounts] recording a consent report failed");
  return done;
}

}  // namespace crema::cloud
