/*
 * Runs one statement in a transaction that first sets the caller's role and JWT claims, then reads
 * its result into a QueryOutcome. execute sends the commands that transaction_commands builds
 * through session.run. When a single row is required, the commit is held back so that execute can
 * commit or roll back after it sees the row count.
 */
#include "execute.hpp"

#include <cstdlib>

#include "api_errors.hpp"

namespace crema::cloud {
namespace {

constexpr const char* kSetClaims =
    "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true)";

// For a bare statement, only the affected-row count from PQcmdTuples is read. Otherwise the first
// row must hold total, page total and body in columns 0, 1 and 2. With no rows, the defaults stay:
// no total, page_total 0 and no body.
QueryOutcome outcome_of(const PGresult* result, bool bare) {
  QueryOutcome outcome;
  if (bare) {
    outcome.page_total = std::atoll(PQcmdTuples(const_cast<PGresult*>(result)));
    return outcome;
  }
  if (PQntuples(result) < 1) return outcome;
  if (!PQgetisnull(result, 0, 0)) outcome.total = std::atoll(PQgetvalue(result, 0, 0));
  outcome.page_total = std::atoll(PQgetvalue(result, 0, 1));
  if (!PQgetisnull(result, 0, 2)) outcome.body.emplace(PQgetvalue(result, 0, 2), PQgetlength(result, 0, 2));
  return outcome;
}

}  // namespace

std::vector<PgCommand> transaction_commands(const AuthContext& auth, const Statement& statement,
                                            TransactionMode mode) {
  std::vector<PgCommand> commands;
  commands.push_back(PgCommand{mode.read_only ? "begin read only" : "begin", {}});
  commands.push_back(PgCommand{kSetClaims, {auth.role, auth.claims}});
  commands.push_back(PgCommand{statement.sql, statement.params});
  if (!mode.require_single) commands.push_back(PgCommand{"commit", {}});
  return commands;
}

ApiResult<QueryOutcome> execute(PgSession& session, const AuthContext& auth, const Statement& statement,
                                TransactionMode mode) {
  auto commands = transaction_commands(auth, statement, mode);
  auto batch = session.run(commands);
  // A pooled connection finds out that the server restarted only when it is used: a read is safe to repeat
  // once on a fresh connection.
  if (mode.read_only && connection_lost(batch, session)) batch = session.run(commands);
  if (!batch) return api_errors::database_unavailable(batch.error());
  if (batch.value().error) return api_errors::database_error(*batch.value().error, auth.anonymous());
  // Index 2 is the statement's own result, after begin and the set_config select.
  QueryOutcome outcome = outcome_of(batch.value().results.at(2).get(), statement.bare);
  if (!mode.require_single) return outcome;
  // For example, page_total 1 commits. A page_total of 0 or 3 rolls back and returns single_object
  // with that count.
  bool keep = outcome.page_total == 1;
  auto finished = session.run({PgCommand{keep ? "commit" : "rollback", {}}});
  if (!finished) return api_errors::database_unavailable(finished.error());
  if (finished.value().error) return api_errors::database_error(*finished.value().error, auth.anonymous());
  if (!keep) return api_errors::single_object(outcome.page_total);
  return outcome;
}

}  // namespace crema::cloud
