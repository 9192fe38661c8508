// The Content-Security-Policy header the host attaches to every HTML page it serves.
#pragma once

#include <string>
#include <vector>

namespace crema::host {

// Outside hosts named by role; they come from build settings.
struct CspHosts {
  std::string font_stylesheet_host;             // style-src
  std::string font_file_host;                   // font-src
  std::vector<std::string> support_chat_hosts;  // style-src and font-src, usually wildcard subdomains
  std::string own_origin;                       // the host's scheme origin, e.g. crema://app
};

std::string content_security_policy(const CspHosts& hosts);

}  // namespace crema::host
