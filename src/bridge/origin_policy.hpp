// Which pages may open the bridge socket: the desktop host, the configured web site and web edition, and any
// page served from this computer over http. A socket without Origin is not a browser page and is let in.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace crema::bridge {

// The product's own web address, as the build was configured (the site the web edition is served from).
extern const char kBuiltWebSite[];

class OriginPolicy {
 public:
  // Each entry is an origin or a URL whose origin counts ("https://crema.example/ko/login"); the web site is
  // allowed besides them.
  explicit OriginPolicy(const std::vector<std::string>& extra_origins = {},
                        const std::string& web_site = kBuiltWebSite);

  bool allows(const std::optional<std::string>& origin) const;

  // scheme://host[:port] in lower case, without path or trailing slash; empty when not a URL.
  static std::string normalize(const std::string& url_or_origin);

 private:
  std::vector<std::string> allowed_;
};

}  // namespace crema::bridge
