// Stage five of the REST gateway, the only one that touches the database: one transaction on a pooled session
// — the caller's role and claims, the statement, the commit — sent as one pipelined round trip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api_error.hpp"
#include "authenticate.hpp"
#include "pg_session.hpp"
#include "sql_builder.hpp"

namespace crema::cloud {

struct QueryOutcome {
  std::optional<int64_t> total;  // Prefer: count=exact
  int64_t page_total = 0;        // rows answered (or affected)
  std::optional<std::string> body;
};

ApiResult<QueryOutcome> execute(PgSession& session, const AuthContext& auth, const Statement& statement,
                                TransactionMode mode);

// The commands of that transaction, exactly as sent (also what the benchmark replays).
std::vector<PgCommand> transaction_commands(const AuthContext& auth, const Statement& statement,
                                            TransactionMode mode);

}  // namespace crema::cloud
