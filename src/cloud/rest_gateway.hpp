// The /rest/v1 route: runs a request through parse → authenticate → plan → build SQL → execute → render.
// Each stage returns the next one's input or an ApiError, which is answered at once.
#pragma once

#include <string_view>

#include "authenticate.hpp"
#include "catalog_loader.hpp"
#include "http_types.hpp"
#include "pg_pool.hpp"

namespace crema::cloud {

class RestGateway {
 public:
  RestGateway(CatalogStore& catalog, Authenticator& auth, PgPool& pool);

  // `path` follows /rest/v1; `query` is the raw query string.
  Response handle(const Request& request, std::string_view path, std::string_view query);

 private:
  CatalogStore& catalog_;
  Authenticator& auth_;
  PgPool& pool_;
};

}  // namespace crema::cloud
