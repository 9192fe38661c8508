// Picks the handler for a request by path prefix (/rest/v1 now; /auth/v1, /storage/v1 and others slot in the
// same way), answers CORS preflights, and decorates every answer with the CORS headers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cors.hpp"
#include "http_types.hpp"

namespace crema::cloud {

// `path` is what follows the route's prefix; `query` the raw query string.
using RouteHandler = std::function<Reply(const Request&, std::string_view path, std::string_view query)>;

class Router {
 public:
  explicit Router(CorsPolicy cors) : cors_(std::move(cors)) {}

  void add(std::string prefix, RouteHandler handler);
  void allow_origin(std::string origin) { cors_.allow(std::move(origin)); }
  // Answers every GET/HEAD no route claims (the static site).
  void set_fallback(RouteHandler handler) { fallback_ = std::move(handler); }

  Reply handle(const Request& request) const;

 private:
  Reply dispatch(const Request& request) const;

  struct Route {
    std::string prefix;
    RouteHandler handler;
  };
  CorsPolicy cors_;
  std::vector<Route> routes_;
  RouteHandler fallback_;
};

}  // namespace crema::cloud
