/*
 * Runs batches of commands on one libpq connection in pipeline mode. run reconnects if needed,
 * then queues a prepare for each uncached SQL text, an execute for every command and one sync. It
 * reads one result per queued step in that same order. Cached statement names are cleared whenever
 * the connection is dropped.
 */
#include "pg_session.hpp"

namespace crema::cloud {
namespace {

// Prepared statements are per connection; a bounded cache keeps a client that sends ever-new query shapes
// from growing the backend's memory without limit.
constexpr size_t kMaxPrepared = 512;

std::optional<std::string> field(const PGresult* result, int code) {
  const char* value = PQresultErrorField(result, code);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// A fixed SQLSTATE stands in when the server sends none, and libpq's whole error text stands in
// for a missing primary message.
PgError error_of(const PGresult* result) {
  return PgError{field(result, PG_DIAG_SQLSTATE).value_or("XX000"),
                 field(result, PG_DIAG_MESSAGE_PRIMARY).value_or(PQresultErrorMessage(result)),
                 field(result, PG_DIAG_MESSAGE_DETAIL), field(result, PG_DIAG_MESSAGE_HINT)};
}

struct Slot {
  bool is_prepare;
  std::string sql;
  std::string name;
};

}  // namespace

PgConn open_connection(const std::string& conninfo) {
  // The conninfo comes last: libpq lets later settings override earlier ones.
  const char* keys[] = {"connect_timeout",     "keepalives",       "keepalives_idle", "keepalives_interval",
                        "keepalives_count",    "tcp_user_timeout", "dbname",          nullptr};
  // expand_dbname is 1, so libpq reads the dbname value as a complete connection string.
  const char* values[] = {"5", "1", "30", "10", "3", "30000", conninfo.c_str(), nullptr};
  return PgConn(PQconnectdbParams(keys, values, 1));
}

bool connection_lost(const Result<PgBatch>& batch, const PgSession& session) {
  // The batch failed outright, or the server refused a command and the connection no longer
  // reports CONNECTION_OK.
  return !batch || (batch.value().error && !session.healthy());
}

PgSession::PgSession(std::string conninfo, int statement_timeout_ms)
    : conninfo_(std::move(conninfo)), statement_timeout_ms_(statement_timeout_ms) {}

bool PgSession::healthy() const {
  return conn_ && PQstatus(conn_.get()) == CONNECTION_OK;
}

void PgSession::drop() {
  conn_.reset();
  prepared_.clear();
}

Result<Unit> PgSession::connect() {
  drop();
  conn_ = open_connection(conninfo_);
  if (!healthy()) {
    std::string reason = conn_ ? PQerrorMessage(conn_.get()) : "out of memory";
    drop();
    return Error{"database connection failed: " + reason};
  }
  // Set before pipeline mode starts, because synchronous calls such as PQexecParams are refused
  // inside it; false applies it to the whole session, and 0 or less keeps the server default.
  if (statement_timeout_ms_ > 0) {
    std::string value = std::to_string(statement_timeout_ms_);
    const char* params[] = {value.c_str()};
    PgResult set(PQexecParams(conn_.get(), "select set_config('statement_timeout', $1, false)", 1, nullptr,
                              params, nullptr, nullptr, 0));
    if (PQresultStatus(set.get()) != PGRES_TUPLES_OK)
      return Error{"database set-up failed: " + error_of(set.get()).message};
  }
  if (PQenterPipelineMode(conn_.get()) != 1) {
    drop();
    return Error{"database connection refused pipeline mode"};
  }
  return Unit{};
}

Result<Unit> PgSession::send(const PgCommand& command) {
  std::vector<const char*> values;
  values.reserve(command.params.size());
  for (const auto& p : command.params) values.push_back(p ? p->c_str() : nullptr);
  // The lookup always succeeds, because run caches every command's SQL before sending.
  const std::string& name = prepared_.at(command.sql);
  if (PQsendQueryPrepared(conn_.get(), name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                          nullptr, 0) != 1)
    return Error{std::string("database send failed: ") + PQerrorMessage(conn_.get())};
  return Unit{};
}

Result<PgBatch> PgSession::run(const std::vector<PgCommand>& commands) {
  if (!healthy()) {
    auto connected = connect();
    if (!connected) return connected.error();
  }
  std::vector<Slot> slots;
  // With 510 statements cached, a batch of 3 makes 513, which is above 512, so the cache is
  // cleared and deallocate all goes first; its slot has empty SQL, so it erases nothing.
  if (prepared_.size() + commands.size() > kMaxPrepared) {
    prepared_.clear();
    if (PQsendQueryParams(conn_.get(), "deallocate all", 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) {
      drop();
      return Error{"database send failed"};
    }
    slots.push_back(Slot{true, "", ""});
  }
  // Statements are entered in the cache before the server confirms them, so a later command in the same batch
  // reuses the name; a failed prepare takes its entry out again in collect().
  for (const auto& command : commands) {
    if (prepared_.contains(command.sql)) continue;
    std::string name = "crema_" + std::to_string(next_statement_++);
    if (PQsendPrepare(conn_.get(), name.c_str(), command.sql.c_str(), 0, nullptr) != 1) {
      drop();
      return Error{"database send failed"};
    }
    prepared_.emplace(command.sql, name);
    slots.push_back(Slot{true, command.sql, name});
  }
  // Slots below this index are prepares, and only results at or after it go to the caller.
  size_t prepares = slots.size();
  for (const auto& command : commands) {
    auto sent = send(command);
    if (!sent) {
      drop();
      return sent.error();
    }
    slots.push_back(Slot{false, command.sql, ""});
  }
  if (PQpipelineSync(conn_.get()) != 1) {
    drop();
    return Error{"database send failed"};
  }

  PgBatch batch;
  for (size_t i = 0; i < slots.size(); ++i) {
    PgResult result(PQgetResult(conn_.get()));
    if (!result) {
      drop();
      return Error{"database connection lost"};
    }
    while (PGresult* extra = PQgetResult(conn_.get())) PQclear(extra);
    ExecStatusType status = PQresultStatus(result.get());
    // Only the first failure is kept, and a failed prepare leaves the cache so the next batch
    // prepares that SQL again.
    if (status == PGRES_FATAL_ERROR) {
      if (!batch.error) batch.error = error_of(result.get());
      if (i < prepares && !slots[i].sql.empty()) prepared_.erase(slots[i].sql);
    } else if (status == PGRES_PIPELINE_ABORTED) {
      // After a failure the server skips every step until the sync, so later prepares never ran
      // and are erased as well.
      if (i < prepares && !slots[i].sql.empty()) prepared_.erase(slots[i].sql);
    } else if (i >= prepares) {
      batch.results.push_back(std::move(result));
    }
  }
  PgResult sync(PQgetResult(conn_.get()));
  if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) {
    drop();
    return Error{"database connection lost"};
  }
  auto tx = PQtransactionStatus(conn_.get());
  // An explicit transaction that failed is rolled back at once in a batch of its own, so the next
  // batch does not start inside it.
  if (tx == PQTRANS_INERROR) {
    auto rolled_back = run({PgCommand{"rollback", {}}});
    if (!rolled_back) return rolled_back.error();
  }
  batch.in_transaction = tx == PQTRANS_INTRANS;
  return batch;
}

}  // namespace crema::cloud
