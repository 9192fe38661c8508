/*
 * Runs one SQL statement as service_role inside its own transaction by sending begin, set_config,
 * the statement and commit as one batch on a pooled connection. It hands back that statement's
 * rows, or the error PostgreSQL reported, in DbRows.
 */
#include "service_db.hpp"

namespace crema::cloud {

int DbRows::count() const {
  // Without a result there are no rows, so this answers 0 rather than asking libpq.
  return result ? PQntuples(result.get()) : 0;
}

bool DbRows::null(int row, int column) const {
  return PQgetisnull(result.get(), row, column) != 0;
}

std::string DbRows::text(int row, int column) const {
  return std::string(PQgetvalue(result.get(), row, column),
                     static_cast<size_t>(PQgetlength(result.get(), row, column)));
}

Result<DbRows> ServiceDb::call(std::string sql, PgParams params) {
  std::vector<PgCommand> commands;
  commands.push_back(PgCommand{"begin", {}});
  commands.push_back(PgCommand{"select set_config('role', 'service_role', true)", {}});
  commands.push_back(PgCommand{std::move(sql), std::move(params)});
  commands.push_back(PgCommand{"commit", {}});
  auto lease = pool_.acquire();
  auto batch = lease->run(commands);
  if (!batch) return batch.error();
  DbRows rows;
  rows.error = std::move(batch.value().error);
  // The batch holds one result per command in order, so index 2 is the caller's statement, after
  // begin and set_config.
  if (!rows.error && batch.value().results.size() > 2) rows.result = std::move(batch.value().results[2]);
  // No error but no rows either still becomes an error, so ok() is never true with an empty
  // result.
  if (!rows.error && !rows.result) rows.error = PgError{"XX000", "statement answered nothing", {}, {}};
  return rows;
}

}  // namespace crema::cloud
