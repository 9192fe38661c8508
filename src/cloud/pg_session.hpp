// One PostgreSQL connection in pipeline mode: every batch of commands goes out in one round trip, each
// command through a statement prepared once per connection. The only file that speaks libpq's query API.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "result.hpp"

namespace crema::cloud {

struct PgConnDeleter {
  void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct PgResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using PgConn = std::unique_ptr<PGconn, PgConnDeleter>;
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

using PgParams = std::vector<std::optional<std::string>>;

struct PgCommand {
  std::string sql;
  PgParams params;
};

// What PostgreSQL said about a failed command, field by field.
struct PgError {
  std::string sqlstate;
  std::string message;
  std::optional<std::string> detail;
  std::optional<std::string> hint;
};

// The outcome of a batch: a result per command up to and including the first failure.
struct PgBatch {
  std::vector<PgResult> results;
  std::optional<PgError> error;
  bool in_transaction = false;  // an explicit transaction is still open (or failed) after the batch
};

// Opens a connection that notices a dead server: a connect timeout, TCP keepalives and a TCP user timeout,
// each unless `conninfo` sets it itself.
PgConn open_connection(const std::string& conninfo);

class PgSession {
 public:
  explicit PgSession(std::string conninfo, int statement_timeout_ms = 0);

  Result<Unit> connect();
  Result<PgBatch> run(const std::vector<PgCommand>& commands);
  bool healthy() const;

 private:
  Result<Unit> send(const PgCommand& command);
  Result<PgBatch> collect(size_t sent);
  void drop();

  std::string conninfo_;
  int statement_timeout_ms_;
  PgConn conn_;
  std::unordered_map<std::string, std::string> prepared_;  // SQL text → statement name
  std::vector<std::string> pending_;  // prepared in the batch on the wire, not yet confirmed
  size_t next_statement_ = 0;
};

// Whether a failed batch left the connection unusable (the server went away), as opposed to a refused statement.
bool connection_lost(const Result<PgBatch>& batch, const PgSession& session);

}  // namespace crema::cloud
