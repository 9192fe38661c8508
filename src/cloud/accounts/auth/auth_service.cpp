/*
 * Serves the /auth/v1 endpoints. handle checks the API key on every route except GET /verify and
 * then dispatches by path and method. Each handler validates the request, applies one of the
 * per-address or per-recipient rate limiters held in the service, calls AccountStore and shapes
 * the answer with auth_reply. Clear refresh and recovery tokens are made here with random_token,
 * and only their digest_param digests reach the store. The clear values go back only in the JSON
 * answer, the redirect fragment or the sealed mail. Store and hashing errors are logged with their
 * stage and answered as a retryable 500.
 */
#include "auth_service.hpp"

#include <chrono>

#include "browser_session.hpp"
#include "client_address.hpp"
#include "email_address.hpp"
#include "json_body.hpp"
#include "jwt.hpp"
#include "mail_seal.hpp"
#include "password_hasher.hpp"
#include "request_fields.hpp"
#include "request_log.hpp"
#include "secret_tokens.hpp"

namespace crema::cloud {
namespace {

namespace fail = auth_failures;
using std::chrono::hours;
using std::chrono::minutes;

// Counted in code points by code_points, not bytes, so an eight-character password in a multibyte
// script passes even though it is longer in bytes.
constexpr size_t kMinPasswordChars = 8;
// Compared with the length of the dumped JSON text, so the serialized form is measured, not the
// client's original bytes.
constexpr size_t kMaxMetadataBytes = 16 * 1024;
// A password change needs a password sign-in of the session at most this long ago (or a recovery session).
constexpr std::chrono::seconds kRecentSignIn = minutes(10);
// Sent to request_recovery as a plain string, while the mail body goes in sealed.
constexpr std::string_view kRecoverySubject = "[Crema Log] 비밀번호 재설정";

// The single clock read by every limiter call in this file.
RateLimiter::Clock::time_point tick() {
  return RateLimiter::Clock::now();
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). For example, "é" encoded as
// 0xC3 0xA9 counts once and "ab" counts twice.
size_t code_points(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xc0) != 0x80;
  return count;
}

// Keeps only unreserved characters and percent-encodes every other byte, so a space becomes "%20"
// and the error text can sit inside the URL fragment.
std::string url_encode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // The high nibble comes first and then the low one; for example ',' (0x2C) becomes "%2C".
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0x0f]);
    }
  }
  return out;
}

// Null when the password is acceptable.
std::optional<AuthFailure> password_problem(std::string_view password) {
  // The byte limit is checked first, so an over-long password is reported as too long rather than
  // weak.
  if (password.size() > kPasswordMaxBytes) return fail::password_too_long();
  if (code_points(password) < kMinPasswordChars) return fail::weak_password();
  return std::nullopt;
}

// The link is embedded in the mail text; the result is sealed with mail_key_ before it reaches the
// store.
std::string recovery_mail(std::string_view link) {
  return "Crema Log 비밀번호 재설정\n\n"
         "아래 링크를 열면 새 비밀번호를 설정할 수 있습니다. 링크는 1시간 동안 한 번만 쓸 수 있습니다.\n\n" +
         std::string(link) + "\n\n직접 요청하지 않았다면 이 메일을 무시하세요.\n";
}

// A 303 makes the browser follow with GET. no-referrer keeps the /verify URL, whose query holds
// the token, out of the Referer of the next request.
Response redirect(const Request& request, const std::string& location) {
  Response response{http::status::see_other, request.version()};
  response.keep_alive(request.keep_alive());
  response.set(http::field::location, location);
  response.set(http::field::cache_control, "no-store");
  response.set("Referrer-Policy", "no-referrer");
  response.prepare_payload();
  return response;
}

void log_failure(std::string_view stage, const Error& error) {
  log_line("[accounts] " + std::string(stage) + " failed: " + error.message);
}

// A failure of the service itself: logged with its cause, answered as retryable (auth-js keeps the session).
Response unexpected(const Request& request, std::string_view stage, const Error& error) {
  // The cause goes only to the log; the client sees the generic unexpected_failure text.
  log_failure(stage, error);
  return auth_failure(request, fail::unexpected());
}

}  // namespace

// dummy_hash_ is a hash of a random secret made once, used when an account is unknown. The limiter
// windows are sign-ins and refreshes per address per 5 minutes, sign-ups and mails per address per
// hour, and one mail per recipient per minute.
AuthService::AuthService(const AccountsConfig& config, std::string api_url, AccountStore& store,
                         const TokenIssuer& tokens)
    : config_(config),
      api_url_(std::move(api_url)),
      store_(store),
      tokens_(tokens),
      mail_key_(mail_key(config.jwt_secret)),
      dummy_hash_(hash_password(random_token()).value()),
      signins_(config.limits.signins_per_address, minutes(5)),
      refreshes_(config.limits.refreshes_per_address, minutes(5)),
      signups_(config.limits.signups_per_address, hours(1)),
      mails_(config.limits.mails_per_address, hours(1)),
      mails_per_recipient_(1, minutes(1)) {}

// GET /verify is routed before the key check. Every other path needs a key that verifies against
// jwt_secret with role anon or service_role.
Response AuthService::handle(const Request& request, std::string_view path, std::string_view query) {
  using http::verb;
  verb method = request.method();
  // Mailed links are opened by a browser, which has no key to send.
  if (path == "/verify" && method == verb::get) return verify(request, query);
  auto apikey = request_apikey(request, query);
  if (!apikey) return auth_failure(request, {401, "no_api_key", "No API key found in request"});
  auto key = verify_hs256(*apikey, config_.jwt_secret, now_seconds());
  auto* verified = std::get_if<VerifiedJwt>(&key);
  // A key that fails verification leaves the role empty, so it gets the same bad_api_key answer as
  // a valid token with another role.
  std::string role = verified ? verified->claims.value("role", "") : "";
  if (role != "anon" && role != "service_role")
    return auth_failure(request, {401, "bad_api_key", "Invalid API key"});

  // Any path and method pair not listed here, including the right path with the wrong method, gets
  // not_found.
  if (path == "/signup" && method == verb::post) return sign_up(request);
  if (path == "/token" && method == verb::post) return token(request, query);
  if (path == "/user" && method == verb::get) return get_user(request);
  if (path == "/user" && method == verb::put) return update_user(request);
  if (path == "/logout" && method == verb::post) return logout(request, query);
  if (path == "/recover" && method == verb::post) return recover(request, query);
  if (path == "/health" && method == verb::get) return auth_json(request, 200, {{"name", "crema-auth"}});
  return auth_failure(request, fail::not_found());
}

Response AuthService::session_answer(const Request& request, const SessionGrant& grant,
                                     std::string_view method, const std::string& refresh_token) {
  return auth_json(request, 200, tokens_.session_body(grant, method, refresh_token, now_seconds()));
}

Response AuthService::sign_up(const Request& request) {
  // The limit is checked before the body is parsed or a password is hashed, so costly work is
  // never reached past the limit.
  if (!signups_.allow(client_address(request), tick()))
    return auth_failure(request, fail::request_rate_limit());
  auto body = json_object_body(request);
  if (!body) return auth_failure(request, fail::bad_json());
  std::string email = lower_ascii(trimmed(string_member(*body, "email").value_or("")));
  if (!plausible_email(email)) return auth_failure(request, fail::invalid_email());
  std::string password = string_member(*body, "password").value_or("");
  if (auto problem = password_problem(password)) return auth_failure(request, *problem);
  // A missing data member becomes an empty object; a present non-object is rejected just below.
  nlohmann::json metadata = body->value("data", nlohmann::json::object());
  if (!metadata.is_object() || metadata.dump().size() > kMaxMetadataBytes)
    return auth_failure(request,
                        {400, "validation_failed", "User metadata must be a JSON object of at most 16 KiB"});

  auto hash = hash_password(password);
  if (!hash) return unexpected(request, "sign-up", hash.error());
  // The clear token goes only into the answer; the store keeps its digest.
  std::string refresh = random_token();
  auto created = store_.sign_up(email, hash.value(), metadata, digest_param(refresh));
  if (!created) return unexpected(request, "sign-up", created.error());
  // An empty optional from the store means the address is already registered.
  if (!created.value()) return auth_failure(request, fail::already_registered());
  log_line("[accounts] signed up user " + created.value()->user.value("id", ""));
  return session_answer(request, *created.value(), "password", refresh);
}

Response AuthService::token(const Request& request, std::string_view query) {
  auto body = json_object_body(request);
  if (!body) return auth_failure(request, fail::bad_json());
  // The body is parsed before grant_type is read, so malformed JSON gets bad_json even when the
  // grant type is unsupported.
  auto grant_type = query_value(query, "grant_type");
  if (grant_type == "password") return password_grant(request, *body);
  if (grant_type == "refresh_token") return refresh_grant(request, *body);
  return auth_failure(request, {400, "unsupported_grant_type", "unsupported_grant_type"});
}

Response AuthService::password_grant(const Request& request, const nlohmann::json& body) {
  std::string address = client_address(request);
  if (!signins_.allow(address, tick())) return auth_failure(request, fail::request_rate_limit());
  std::string email = lower_ascii(trimmed(string_member(body, "email").value_or("")));
  std::string password = string_member(body, "password").value_or("");
  // Empty or over-long input is answered exactly like a wrong password rather than as a validation
  // failure.
  if (email.empty() || password.empty() || password.size() > kPasswordMaxBytes)
    return auth_failure(request, fail::invalid_credentials());

  auto candidate = store_.sign_in_candidate(email, address, config_.limits.failed_signins_per_account);
  if (!candidate) return unexpected(request, "sign-in", candidate.error());
  // An unknown account, or one without a password hash, still pays for one password verification
  // against dummy_hash_ and gets the same answer as a wrong password.
  if (!candidate.value() || !candidate.value()->password_hash) {
    (void)verify_password(dummy_hash_, password);
    return auth_failure(request, fail::invalid_credentials());
  }
  const SignInCandidate& account = *candidate.value();
  // Past the account's failure limit each address that guessed waits longer after every miss before its next
  // try is checked, while an address that never failed is checked at once: guessing slows down, and nobody
  // can lock the owner out by guessing.
  if (account.wait_seconds > 0) {
    Response slowed = auth_failure(request, fail::account_slowed());
    slowed.set(http::field::retry_after, std::to_string(account.wait_seconds));
    return slowed;
  }
  // The ban is reported after the wait check and before the password check, so a banned account
  // answers user_banned whatever password is sent.
  if (account.blocked) return auth_failure(request, {400, "user_banned", "User is banned"});
  if (!verify_password(*account.password_hash, password)) {
    // A failure to record the miss is only logged; the client still gets invalid_credentials.
    if (auto recorded = store_.record_failed_sign_in(account.user_id, address); !recorded)
      log_failure("recording a failed sign-in", recorded.error());
    return auth_failure(request, fail::invalid_credentials());
  }

  std::optional<std::string> rehashed;
  // If rehashing fails, rehashed stays empty and sign-in completes without a new hash.
  if (password_needs_rehash(*account.password_hash)) {
    if (auto hash = hash_password(password)) rehashed = hash.value();
  }
  std::string refresh = random_token();
  auto grant = store_.complete_sign_in(account.user_id, digest_param(refresh), rehashed);
  if (!grant) return unexpected(request, "sign-in", grant.error());
  return session_answer(request, grant.value(), "password", refresh);
}

Response AuthService::refresh_grant(const Request& request, const nlohmann::json& body) {
  if (!refreshes_.allow(client_address(request), tick()))
    return auth_failure(request, fail::request_rate_limit());
  auto presented = string_member(body, "refresh_token");
  // A missing or empty token is refused without calling the store.
  if (!presented || presented->empty()) return auth_failure(request, fail::refresh_not_found());
  std::string next = random_token();
  // The grace period lets the store tell a late retry of a just-rotated token from reuse.
  auto refreshed = store_.refresh(digest_param(*presented), digest_param(next), config_.refresh_reuse_grace);
  if (!refreshed) return unexpected(request, "refresh", refreshed.error());
  switch (refreshed.value().outcome) {
    case RefreshOutcome::ok:
      return session_answer(request, refreshed.value().grant, "password", next);
    // reused and revoked give the client the same code; only reused is logged.
    case RefreshOutcome::reused:
      log_line("[accounts] refresh token reused after its grace period; session family revoked");
      return auth_failure(request, fail::refresh_already_used());
    case RefreshOutcome::revoked:
      return auth_failure(request, fail::refresh_already_used());
    case RefreshOutcome::not_found:
      break;
  }
  return auth_failure(request, fail::refresh_not_found());
}

// On failure the out-parameter holds the answer to send and the returned error carries its
// message; callers answer with the failure.
Result<UserToken> AuthService::bearer_user(const Request& request, AuthFailure& failure) const {
  PresentedToken presented = presented_token(request);
  if (presented.kind != Credential::bearer) {
    failure = fail::no_authorization();
    return Error{failure.msg};
  }
  auto user = tokens_.verify(presented.token, now_seconds());
  if (!user) failure = fail::bad_jwt(user.error().message);
  return user;
}

Response AuthService::get_user(const Request& request) {
  AuthFailure failure;
  auto token = bearer_user(request, failure);
  if (!token) return auth_failure(request, failure);
  // A valid JWT is not enough: the store must still find the session, so a token of an ended
  // session gets session_not_found.
  auto user = store_.session_user(token.value().user_id, token.value().session_id);
  if (!user) return unexpected(request, "reading the user", user.error());
  if (!user.value()) return auth_failure(request, fail::session_not_found());
  return auth_json(request, 200, *user.value());
}

Response AuthService::update_user(const Request& request) {
  AuthFailure failure;
  auto token = bearer_user(request, failure);
  if (!token) return auth_failure(request, failure);
  auto body = json_object_body(request);
  if (!body) return auth_failure(request, fail::bad_json());

  // Nothing in the product changes an account's address; a stolen session must not be able to either.
  if (auto email = string_member(*body, "email");
      email && lower_ascii(trimmed(*email)) != lower_ascii(token.value().email))
    return auth_failure(request, fail::email_change_refused());
  UserChanges changes;
  // The new password is checked and hashed here; the store decides whether the session is recent
  // enough to allow it.
  if (auto password = string_member(*body, "password")) {
    if (auto problem = password_problem(*password)) return auth_failure(request, *problem);
    auto hash = hash_password(*password);
    if (!hash) return unexpected(request, "password change", hash.error());
    changes.password_hash = hash.value();
  }
  // A null data member counts the same as an absent one.
  if (auto data = body->find("data"); data != body->end() && !data->is_null()) {
    if (!data->is_object() || data->dump().size() > kMaxMetadataBytes)
      return auth_failure(
          request, {400, "validation_failed", "User metadata must be a JSON object of at most 16 KiB"});
    changes.data = *data;
  }

  auto updated = store_.update_user(token.value().user_id, token.value().session_id, changes, kRecentSignIn);
  if (!updated) return unexpected(request, "updating the user", updated.error());
  switch (updated.value().outcome) {
    case UserUpdateOutcome::session_gone:
      return auth_failure(request, fail::session_not_found());
    case UserUpdateOutcome::reauthentication_needed:
      return auth_failure(request, fail::reauthentication_needed());
    case UserUpdateOutcome::ok:
      break;
  }
  return auth_json(request, 200, updated.value().user);
}

Response AuthService::logout(const Request& request, std::string_view query) {
  // Without a scope all of the user's sessions end. The scope is validated before the token, so a
  // bad scope gets 400 even with no bearer.
  std::string scope = query_value(query, "scope").value_or("global");
  if (scope != "local" && scope != "global" && scope != "others")
    return auth_failure(request, {400, "validation_failed", "Unsupported logout scope"});
  AuthFailure failure;
  auto token = bearer_user(request, failure);
  if (!token) return auth_failure(request, failure);
  auto ended = store_.end_sessions(token.value().user_id, token.value().session_id, scope);
  if (!ended) return unexpected(request, "sign-out", ended.error());
  return auth_no_content(request);
}

bool AuthService::trusted_redirect(std::string_view url) const {
  // CR and LF are refused because the URL may end up in a Location header.
  if (url.find_first_of("\r\n") != std::string_view::npos) return false;
  std::string origin = origin_of(url);
  // An empty origin never matches; other origins must be in trusted_origins, which the config
  // holds in lower case.
  return !origin.empty() && config_.trusted_origins.contains(origin);
}

Response AuthService::recover(const Request& request, std::string_view query) {
  // Two limits apply: one per client address before any parsing, and one per normalized recipient,
  // one mail a minute, after validation.
  if (!mails_.allow(client_address(request), tick())) return auth_failure(request, fail::email_rate_limit());
  auto body = json_object_body(request);
  if (!body) return auth_failure(request, fail::bad_json());
  std::string email = lower_ascii(trimmed(string_member(*body, "email").value_or("")));
  if (!plausible_email(email)) return auth_failure(request, fail::invalid_email());
  if (!mails_per_recipient_.allow(email, tick())) return auth_failure(request, fail::email_rate_limit());

  std::optional<std::string> redirect_to = query_value(query, "redirect_to");
  // An untrusted redirect is dropped without an error, and the default landing is used later.
  if (redirect_to && !trusted_redirect(*redirect_to)) redirect_to.reset();
  std::string token = random_token();
  // The clear token exists only in this link, and the link exists only inside the sealed mail; the
  // store gets the digest.
  std::string link = api_url_ + "/auth/v1/verify?token=" + token + "&type=recovery";
  std::string sealed = seal_mail(mail_key_, recovery_mail(link));
  auto queued =
      store_.request_recovery(email, digest_param(token), redirect_to, std::string(kRecoverySubject), sealed);
  if (!queued) return unexpected(request, "password recovery", queued.error());
  // The answer is the same whether or not the address has an account; only the log tells them apart.
  log_line(queued.value() ? "[accounts] recovery mail queued for " + email
                          : "[accounts] recovery requested for " + email + " (no account)");
  // An empty object whether or not an account exists, so the address's existence is not revealed.
  return auth_json(request, 200, nlohmann::json::object());
}

Response AuthService::verify(const Request& request, std::string_view query) {
  // The default landing applies unless a trusted redirect_to is in the query; a redirect stored
  // with the recovery request overrides both.
  std::string landing = config_.web_url + "/auth/reset-password";
  if (auto asked = query_value(query, "redirect_to"); asked && trusted_redirect(*asked)) landing = *asked;
  auto token = query_value(query, "token");
  // Failures here redirect with an error fragment rather than a JSON error, because a browser
  // opened the link. The sign-in limiter is shared with password sign-in.
  if (query_value(query, "type") != "recovery" || !token || token->empty() ||
      !signins_.allow(client_address(request), tick()))
    return redirect(request, landing + "#error=access_denied&error_code=otp_expired&error_description=" +
                                 url_encode("Email link is invalid or has expired"));

  std::string refresh = random_token();
  auto verified = store_.verify_recovery(digest_param(*token), digest_param(refresh));
  if (!verified) return unexpected(request, "recovery link", verified.error());
  // An unknown, used or expired token gets the same redirect as a malformed link.
  if (!verified.value())
    return redirect(request, landing + "#error=access_denied&error_code=otp_expired&error_description=" +
                                 url_encode("Email link is invalid or has expired"));
  const RecoveryLanding& found = *verified.value();
  if (found.redirect_to) landing = *found.redirect_to;
  int64_t now = now_seconds();
  nlohmann::json session = tokens_.session_body(found.grant, "recovery", refresh, now);
  std::string access = session["access_token"];
  // The same now feeds session_body and the fragment; with now 1000 and a ttl of 3600, expires_at
  // is 4600 and expires_in is 3600.
  std::string fragment = "#access_token=" + access + "&expires_at=" + std::to_string(now + tokens_.ttl()) +
                         "&expires_in=" + std::to_string(tokens_.ttl()) + "&refresh_token=" + refresh +
                         "&token_type=bearer&type=recovery";
  Response response = redirect(request, landing + fragment);
  // The reset page asks /api/auth/consume-recovery-flag with plain same-origin requests: the cookie names the
  // user.
  response.set(http::field::set_cookie, session_cookie(access, tokens_.ttl(), config_.secure_cookies()));
  log_line("[accounts] recovery link used by user " + found.grant.user.value("id", ""));
  return response;
}

}  // namespace crema::cloud
