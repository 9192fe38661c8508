// How a request to /api proves who sent it: the bearer access token (desktop host), else the session cookie
// the web edition's page sets, holding the same access token. A cookie rides along on cross-site requests
// too, so a state-changing request that relies on it must come from an allowed Origin (the CSRF defence).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "http_types.hpp"

namespace crema::cloud {

inline constexpr std::string_view kSessionCookie = "crema-log-session";

enum class Credential { none, bearer, cookie };

struct PresentedToken {
  Credential kind = Credential::none;
  std::string token;
};

// The value of cookie `name` in a Cookie header ("a=1; b=2"); the first one wins, as browsers list the most
// specific path first.
std::optional<std::string> cookie_value(std::string_view header, std::string_view name);

// Bearer wins over the cookie when both are present.
PresentedToken presented_token(const Request& request);

// Set-Cookie for the session: readable by the page (it sets and renews the cookie itself), SameSite=Lax, path
// /, Secure when the site is served over https.
std::string session_cookie(std::string_view access_token, long max_age_seconds, bool secure);

// scheme://host[:port] of a URL, lower-cased; empty when the text is not an absolute URL.
std::string origin_of(std::string_view url);

bool changes_state(http::verb method);

// False exactly when the request relies on the cookie, changes state, and its Origin is missing or not
// allowed.
bool passes_csrf_check(Credential kind, http::verb method, std::optional<std::string_view> origin,
                       const std::set<std::string>& allowed_origins);

}  // namespace crema::cloud
