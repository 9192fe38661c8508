#include "browser_session.hpp"

#include <algorithm>
#include <cctype>

#include "email_address.hpp"
#include "request_fields.hpp"

namespace crema::cloud {
namespace {

// A bearer whose token is only white space counts as no token, so the cookie is still tried.
std::optional<std::string> bearer(std::string_view authorization) {
  auto token = bearer_token(authorization);
  if (!token) return std::nullopt;
  std::string text = trimmed(*token);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> cookie_value(std::string_view header, std::string_view name) {
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find(';', start);
    if (end == std::string_view::npos) end = header.size();
    // Each pair is trimmed, so "a=1;b=2" and "a=1; b=2" split alike; a pair without '=' is
    // skipped.
    std::string pair = trimmed(header.substr(start, end - start));
    auto eq = pair.find('=');
    if (eq != std::string::npos && trimmed(std::string_view(pair).substr(0, eq)) == name) {
      std::string value = trimmed(std::string_view(pair).substr(eq + 1));
      // Quotes are stripped only when both ends carry one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      return value;
    }
    start = end + 1;
  }
  return std::nullopt;
}

PresentedToken presented_token(const Request& request) {
  if (auto authorization = header(request, http::field::authorization)) {
    if (auto token = bearer(*authorization)) return {Credential::bearer, *token};
  }
  if (auto cookies = header(request, http::field::cookie)) {
    // An empty cookie value ("crema-log-session=") counts as absent, not as an empty token.
    if (auto token = cookie_value(*cookies, kSessionCookie); token && !token->empty())
      return {Credential::cookie, *token};
  }
  return {};
}

std::string session_cookie(std::string_view access_token, long max_age_seconds, bool secure) {
  std::string cookie = std::string(kSessionCookie) + "=" + std::string(access_token) +
                       "; Path=/; Max-Age=" + std::to_string(max_age_seconds) + "; SameSite=Lax";
  if (secure) cookie += "; Secure";
  return cookie;
}

std::string origin_of(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
  auto host_end = url.find_first_of("/?#", scheme_end + 3);
  std::string_view origin = url.substr(0, host_end);
  if (origin.size() == scheme_end + 3) return {};
  return lower_ascii(origin);
}

bool changes_state(http::verb method) {
  return method != http::verb::get && method != http::verb::head && method != http::verb::options;
}

bool passes_csrf_check(Credential kind, http::verb method, std::optional<std::string_view> origin,
                       const std::set<std::string>& allowed_origins) {
  if (kind != Credential::cookie || !changes_state(method)) return true;
  if (!origin || origin->empty() || *origin == "null") return false;
  // The Origin is lower-cased before the lookup, so allowed_origins matches only when its entries
  // are stored in lower case.
  return allowed_origins.contains(lower_ascii(*origin));
}

}  // namespace crema::cloud
