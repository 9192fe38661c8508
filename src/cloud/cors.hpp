// Cross-origin access for the desktop page (crema://app), the server's own origin and configured origins:
// preflight answers and the headers added to every answer.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "http_types.hpp"

namespace crema::cloud {

class CorsPolicy {
 public:
  void allow(std::string origin) { origins_.insert(std::move(origin)); }
  bool allowed(std::string_view origin) const { return origins_.contains(std::string(origin)); }

  // Adds Vary: Origin always, and the allow/expose headers when the request's Origin is allowed.
  void decorate(const Request& request, http::response_header<>& response) const;

  // The answer to OPTIONS: 204 with the allowed methods and headers (none of them for a foreign origin).
  Response preflight(const Request& request) const;

 private:
  std::set<std::string> origins_{"crema://app"};
};

}  // namespace crema::cloud
