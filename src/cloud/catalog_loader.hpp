// Reads the exposed schema's tables, columns, keys and functions from pg_catalog, once at start and on
// refresh, and keeps the current Catalog for the request threads. Requests never query the catalog
// themselves.
#pragma once

#include <memory>
#include <mutex>

#include "catalog.hpp"
#include "pg_pool.hpp"
#include "result.hpp"

namespace crema::cloud {

Result<Catalog> load_catalog(PgSession& session);

class CatalogStore {
 public:
  std::shared_ptr<const Catalog> current() const;
  Result<Unit> refresh(PgPool& pool);
  void replace(Catalog catalog);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const Catalog> catalog_ = std::make_shared<const Catalog>();
};

}  // namespace crema::cloud
