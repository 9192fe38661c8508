// The account service's one door to PostgreSQL: a statement run as service_role in its own transaction on a
// pooled connection, sent as one pipelined round trip. The procedures of migration 0009 do the multi-step
// work, so every endpoint stays a single atomic call.
#pragma once

#include <optional>
#include <string>

#include "pg_pool.hpp"
#include "pg_session.hpp"
#include "result.hpp"

namespace crema::cloud {

struct DbRows {
  PgResult result;               // the rows, when the statement succeeded
  std::optional<PgError> error;  // what PostgreSQL refused

  bool ok() const { return !error; }
  int count() const;
  bool null(int row, int column) const;
  std::string text(int row, int column) const;
};

class ServiceDb {
 public:
  explicit ServiceDb(PgPool& pool) : pool_(pool) {}

  // Fails only when the database cannot be reached; a refused statement comes back as DbRows::error.
  Result<DbRows> call(std::string sql, PgParams params);

 private:
  PgPool& pool_;
};

}  // namespace crema::cloud
