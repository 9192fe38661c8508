/*
 * Checks the exact header for a full set of hosts, and that empty host settings add nothing to it.
 */
#include "content_security_policy.hpp"

#include <gtest/gtest.h>

namespace crema::host {
namespace {

// Each chat host is expected after the font host in both style-src and font-src, and the own
// origin at the end of connect-src, which matches the order in which the builder appends them.
TEST(ContentSecurityPolicy, AllDirectivesWithTheConfiguredHosts) {
  const CspHosts hosts{"https://fonts.example.com",
                       "https://fontfiles.example.com",
                       {"https://*.chat.example", "https://*.chat-cdn.example"},
                       "crema://app"};
  EXPECT_EQ(content_security_policy(hosts),
            "default-src 'self'; "
            "script-src 'self' 'unsafe-inline' 'unsafe-eval' https:; "
            "style-src 'self' 'unsafe-inline' https://fonts.example.com https://*.chat.example "
            "https://*.chat-cdn.example; "
            "font-src 'self' data: https://fontfiles.example.com https://*.chat.example "
            "https://*.chat-cdn.example; "
            "img-src 'self' data: blob: https:; "
            "connect-src 'self' https: wss: ws://localhost:* http://localhost:* ws://127.0.0.1:* "
            "http://127.0.0.1:* ipc: crema://app; "
            "frame-src 'self' https:; "
            "worker-src 'self' blob:; "
            "object-src 'none'; "
            "base-uri 'self'; "
            "frame-ancestors 'none'; "
            "form-action 'self'");
}

// With both font hosts empty and no chat hosts, style-src and font-src keep only their fixed
// sources. The absence of any double space anywhere shows that no empty source was joined.
TEST(ContentSecurityPolicy, UnsetHostsLeaveNoEmptySources) {
  const std::string policy = content_security_policy(CspHosts{"", "", {}, "crema://app"});
  EXPECT_NE(policy.find("style-src 'self' 'unsafe-inline'; "), std::string::npos) << policy;
  EXPECT_NE(policy.find("font-src 'self' data:; "), std::string::npos) << policy;
  EXPECT_EQ(policy.find("  "), std::string::npos) << policy;
}

}  // namespace
}  // namespace crema::host
