/*
 * Builds the Content-Security-Policy header value from fixed directives plus the configured
 * outside hosts. The font stylesheet host and the chat hosts widen style-src, the font file host
 * and the chat hosts widen font-src, and the own origin is appended to connect-src. Directives are
 * joined with "; " in a fixed order.
 */
#include "content_security_policy.hpp"

#include <utility>

namespace crema::host {
namespace {

// Skips an unset host, so an empty setting leaves no blank source and no double space in the
// header.
void add(std::vector<std::string>& sources, const std::string& source) {
  if (!source.empty()) sources.push_back(source);
}

// Renders one directive as its name followed by each source after a single space, e.g. "worker-src
// 'self' blob:".
std::string directive(const std::string& name, const std::vector<std::string>& sources) {
  std::string out = name;
  for (const std::string& s : sources) out += " " + s;
  return out;
}

}  // namespace

std::string content_security_policy(const CspHosts& hosts) {
  std::vector<std::string> style = {"'self'", "'unsafe-inline'"};
  add(style, hosts.font_stylesheet_host);
  std::vector<std::string> font = {"'self'", "data:"};
  add(font, hosts.font_file_host);
  for (const std::string& chat : hosts.support_chat_hosts) {
    add(style, chat);
    add(font, chat);
  }
  std::vector<std::string> connect = {"'self'",
                                      "https:",
                                      "wss:",
                                      "ws://localhost:*",
                                      "http://localhost:*",
                                      "ws://127.0.0.1:*",
                                      "http://127.0.0.1:*",
                                      "ipc:"};
  add(connect, hosts.own_origin);

  // A vector of pairs keeps the directives in this written order, which the tests compare
  // character for character.
  const std::vector<std::pair<std::string, std::vector<std::string>>> directives = {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'", "'unsafe-inline'", "'unsafe-eval'", "https:"}},
      {"style-src", style},
      {"font-src", font},
      {"img-src", {"'self'", "data:", "blob:", "https:"}},
      {"connect-src", connect},
      {"frame-src", {"'self'", "https:"}},
      {"worker-src", {"'self'", "blob:"}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'self'"}},
      {"frame-ancestors", {"'none'"}},
      {"form-action", {"'self'"}},
  };
  std::string policy;
  for (const auto& [name, sources] : directives) {
    // The separator goes only before the second and later directives, so the policy neither starts
    // nor ends with "; ".
    if (!policy.empty()) policy += "; ";
    policy += directive(name, sources);
  }
  return policy;
}

}  // namespace crema::host
