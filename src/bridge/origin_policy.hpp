// Which pages may open the bridge socket: the desktop host, the configured web site and web edition, and any
// page served from this computer over http. A socket without Origin is not a browser page and is let in.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace crema::bridge {

class OriginPolicy {
 public:
  // Each entry is an origin or a URL whose origin counts ("https://crema.example/ko/login").
  explicit OriginPolicy(const std::vector<std::string>& extra_origins = {});

  bool allows(const std::optional<std::string>& origin) const;

  // scheme://host[:port] in lower case, without path or trailing slash; empty when not a URL.
  static std::string normalize(const std::string& url_or_origin);

 private:
  std::vector<std::string> allowed_;
};

}  // namespace crema::bridge
