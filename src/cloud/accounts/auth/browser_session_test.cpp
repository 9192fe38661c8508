/*
 * Table tests for the browser credential helpers: cookie parsing, bearer-over-cookie precedence,
 * the Set-Cookie text, origin extraction and the CSRF rule. Each row prints its input on failure,
 * so a broken case names itself.
 */
#include "browser_session.hpp"

#include <gtest/gtest.h>

namespace crema::cloud {
namespace {

TEST(BrowserSession, CookieValue) {
  struct Case {
    const char* header;
    std::optional<std::string> value;
  };
  // Rows put the name at the start, in the middle, after ';' with no space, and in quotes. They
  // also use it as part of a longer name (refused), list it twice (first kept) and give an empty
  // header.
  const Case cases[] = {
      {"crema-log-session=abc.def.ghi", "abc.def.ghi"},
      {"theme=dark; crema-log-session=tok; other=1", "tok"},
      {"theme=dark;crema-log-session=tok", "tok"},
      {"crema-log-session=\"quoted\"", "quoted"},
      {"xcrema-log-session=nope", std::nullopt},
      {"crema-log-session-old=nope", std::nullopt},
      {"crema-log-session=first; crema-log-session=second", "first"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cookie_value(c.header, kSessionCookie), c.value) << c.header;
}

// Each header is set only when given, so a test can present either credential, both, or neither.
Request request_with(std::optional<std::string> authorization, std::optional<std::string> cookie) {
  Request request{http::verb::post, "/api/consent", 11};
  if (authorization) request.set(http::field::authorization, *authorization);
  if (cookie) request.set(http::field::cookie, *cookie);
  return request;
}

TEST(BrowserSession, BearerWinsOverCookie) {
  auto both = presented_token(request_with("Bearer aaa", "crema-log-session=ccc"));
  EXPECT_EQ(both.kind, Credential::bearer);
  EXPECT_EQ(both.token, "aaa");
  auto cookie = presented_token(request_with(std::nullopt, "crema-log-session=ccc"));
  EXPECT_EQ(cookie.kind, Credential::cookie);
  EXPECT_EQ(cookie.token, "ccc");
  // A non-bearer Authorization scheme with no cookie gives no credential at all.
  EXPECT_EQ(presented_token(request_with("Basic xyz", std::nullopt)).kind, Credential::none);
  // An empty cookie value yields none, not a cookie credential holding an empty token.
  EXPECT_EQ(presented_token(request_with(std::nullopt, "crema-log-session=")).kind, Credential::none);
}

TEST(BrowserSession, SessionCookieAttributes) {
  EXPECT_EQ(session_cookie("t", 3600, false), "crema-log-session=t; Path=/; Max-Age=3600; SameSite=Lax");
  // Max-Age 0 is written as given; Secure is appended last only when asked.
  EXPECT_EQ(session_cookie("t", 0, true), "crema-log-session=t; Path=/; Max-Age=0; SameSite=Lax; Secure");
}

TEST(BrowserSession, OriginOf) {
  EXPECT_EQ(origin_of("https://Crema.Example/ko/auth/reset-password?x=1"), "https://crema.example");
  EXPECT_EQ(origin_of("http://127.0.0.1:5173"), "http://127.0.0.1:5173");
  EXPECT_EQ(origin_of("crema://app/ko/login"), "crema://app");
  EXPECT_EQ(origin_of("/relative/path"), "");
  // A scheme with no host yields empty, like a relative path.
  EXPECT_EQ(origin_of("https://"), "");
}

TEST(BrowserSession, CsrfRule) {
  const std::set<std::string> allowed{"https://crema.example", "crema://app"};
  struct Case {
    Credential kind;
    http::verb method;
    std::optional<std::string_view> origin;
    bool passes;
  };
  // Only rows that rely on a cookie and change state can fail. A case-differing Origin passes
  // because it is lower-cased. An allowed origin used as the prefix of a longer host does not
  // pass.
  const Case cases[] = {
      {Credential::cookie, http::verb::post, "https://crema.example", true},
      {Credential::cookie, http::verb::post, "https://CREMA.example", true},
      {Credential::cookie, http::verb::delete_, "https://evil.example", false},
      {Credential::cookie, http::verb::post, std::nullopt, false},
      {Credential::cookie, http::verb::post, "null", false},
      {Credential::cookie, http::verb::put, "https://crema.example.evil.example", false},
      {Credential::cookie, http::verb::get, "https://evil.example", true},      // reads change nothing
      {Credential::bearer, http::verb::delete_, "https://evil.example", true},  // a token no other site holds
      {Credential::none, http::verb::post, std::nullopt, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(passes_csrf_check(c.kind, c.method, c.origin, allowed), c.passes)
        << static_cast<int>(c.kind) << " " << http::to_string(c.method) << " " << c.origin.value_or("(none)");
}

}  // namespace
}  // namespace crema::cloud
