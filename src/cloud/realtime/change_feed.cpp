/*
 * Turns trigger notices into postgres_changes messages. on_notice parses and queues a change on
 * the listener thread, run pops it on the feed thread, and process reads the row once per distinct
 * role and claims before notify checks visibility and filters and sends a frame. The queue,
 * subscriber map, key counter and stop flag share one mutex, which is released for database reads
 * and deliveries. Changes still queued when stop runs are not delivered.
 */
#include "change_feed.hpp"

#include <map>

#include "execute.hpp"
#include "request_log.hpp"
#include "sql_builder.hpp"

namespace crema::cloud {
namespace {

// Accepts 1 to 63 characters of lowercase ASCII letters, digits and underscores, not starting with
// a digit. So "Public" or "my-table" are refused before a name reaches read_sql.
bool is_identifier(const std::string& name) {
  if (name.empty() || name.size() > 63 || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
          c == '_'))
      return false;
  return true;
}

// Returns the row as jsonb, plus its user columns (attnum > 0, not dropped) as name/type pairs in
// column order. The key is bound as $1, never spliced into the text.
std::string read_sql(const RowChange& change) {
  std::string relation = quote_ident(change.schema) + "." + quote_ident(change.table);
  return "select to_jsonb(t), (select json_agg(json_build_object('name', a.attname, 'type', ty.typname) "
         "order by a.attnum) from pg_attribute a join pg_type ty on ty.oid = a.atttypid where a.attrelid = "
         "'" +
         relation + "'::regclass and a.attnum > 0 and not a.attisdropped) from " + relation +
         " t where t.id = $1";
}

// Text that is not JSON, not an object, or has no string "sub" gives nullopt, and notify never
// treats that as equal to a present owner.
std::optional<std::string> subject(const AuthContext& auth) {
  auto claims = nlohmann::json::parse(auth.claims, nullptr, false);
  if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string()) return std::nullopt;
  return claims["sub"].get<std::string>();
}

}  // namespace

// Absent or non-string fields become empty strings, which the checks below refuse. Only "user_id"
// may be missing, and the operation must match one of the three uppercase names exactly.
Result<RowChange> parse_row_change(std::string_view payload) {
  auto notice = nlohmann::json::parse(payload, nullptr, false);
  if (!notice.is_object()) return Error{"change notice is not JSON"};
  auto text = [&](const char* key) {
    auto it = notice.find(key);
    return it != notice.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  RowChange change{text("schema"), text("table"), text("op"), text("id"), std::nullopt, text("at")};
  if (auto owner = notice.find("user_id"); owner != notice.end() && owner->is_string())
    change.owner = owner->get<std::string>();
  if (!is_identifier(change.schema) || !is_identifier(change.table) || change.id.empty())
    return Error{"change notice without a table or key"};
  if (change.op != "INSERT" && change.op != "UPDATE" && change.op != "DELETE")
    return Error{"change notice with an unknown operation"};
  return change;
}

// An empty table name matches every table, like "*", but an empty schema matches nothing.
bool binding_wants(const ChangeBinding& b, const RowChange& change) {
  return (b.event == "*" || b.event == change.op) && (b.schema == "*" || b.schema == change.schema) &&
         (b.table.empty() || b.table == "*" || b.table == change.table);
}

// Changes waiting for the feed thread; beyond this the oldest are the ones kept, and the newest dropped.
constexpr size_t kPendingLimit = 10000;

ChangeFeed::ChangeFeed(std::string conninfo, int statement_timeout_ms)
    : reader_(std::move(conninfo), statement_timeout_ms) {}

ChangeFeed::~ChangeFeed() {
  stop();
}

void ChangeFeed::start() {
  thread_ = std::thread([this] { run(); });
}

// Setting the flag under the lock keeps the feed thread from missing the wake-up. A second call
// finds nothing joinable and returns.
void ChangeFeed::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// The lock is released around process, so notices and subscriptions never wait on a database read.
// An exception from one change is logged and the loop goes on.
void ChangeFeed::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
    if (stopping_) return;
    RowChange change = std::move(pending_.front());
    pending_.pop_front();
    lock.unlock();
    try {
      process(change);
    } catch (const std::exception& e) {
      log_line(std::string("[cloud] realtime: change delivery failed: ") + e.what());
    }
    lock.lock();
  }
}

// Keys start at 1 and only grow, so a key is never reused for another subscription.
uint64_t ChangeFeed::subscribe(std::weak_ptr<Member> member, std::string topic,
                               std::vector<ChangeBinding> bindings, AuthContext auth) {
  std::lock_guard lock(mutex_);
  uint64_t key = next_key_++;
  subscribers_.emplace(key,
                       Subscriber{std::move(member), std::move(topic), std::move(bindings), std::move(auth)});
  return key;
}

void ChangeFeed::update_auth(uint64_t key, AuthContext auth) {
  std::lock_guard lock(mutex_);
  if (auto it = subscribers_.find(key); it != subscribers_.end()) it->second.auth = std::move(auth);
}

void ChangeFeed::unsubscribe(uint64_t key) {
  std::lock_guard lock(mutex_);
  subscribers_.erase(key);
}

// The select runs in the transaction built for this role and claims, so row-level security
// applies; its rows are in the third result. Only a connection failure is logged. A statement
// error, too few results or no row all mean the change is not visible.
std::optional<ChangeFeed::Row> ChangeFeed::read_as(const AuthContext& auth, const RowChange& change) {
  Statement statement{read_sql(change), {change.id}, false};
  auto batch = reader_.run(transaction_commands(auth, statement, TransactionMode{true, false}));
  if (!batch) {
    log_line("[cloud] realtime: change read failed: " + batch.error().message);
    return std::nullopt;
  }
  if (batch.value().error || batch.value().results.size() < 3)
    return std::nullopt;  // e.g. no grant: not visible
  const PGresult* result = batch.value().results[2].get();
  if (PQntuples(result) < 1) return std::nullopt;  // hidden by row-level security, or gone already
  return Row{nlohmann::json::parse(PQgetvalue(result, 0, 0), nullptr, false),
             nlohmann::json::parse(PQgetvalue(result, 0, 1), nullptr, false)};
}

// For DELETE only the key and owner are known, so they go only to service_role or to a token whose
// "sub" equals the owner. For UPDATE the old record holds just the id. The frame lists only
// bindings whose filter matched, encoded in the member's version.
void ChangeFeed::notify(const Subscriber& subscriber, const RowChange& change, const std::optional<Row>& row) {
  auto member = subscriber.member.lock();
  if (!member) return;
  std::vector<const ChangeBinding*> wanted;
  for (const auto& b : subscriber.bindings)
    if (binding_wants(b, change)) wanted.push_back(&b);
  if (wanted.empty()) return;

  nlohmann::json record;
  nlohmann::json old_record;
  nlohmann::json columns = nlohmann::json::array();
  if (change.op == "DELETE") {
    if (subscriber.auth.role != "service_role" && (!change.owner || subject(subscriber.auth) != change.owner))
      return;
    old_record = {{"id", change.id}};
    if (change.owner) old_record["user_id"] = *change.owner;
  } else {
    if (!row || !row->record.is_object()) return;
    record = row->record;
    if (row->columns.is_array()) columns = row->columns;
    if (change.op == "UPDATE") old_record = {{"id", record.value("id", nlohmann::json(change.id))}};
  }
  // For a delete the filter sees only id and user_id.
  const nlohmann::json& tested = change.op == "DELETE" ? old_record : record;
  nlohmann::json ids = nlohmann::json::array();
  for (const auto* b : wanted)
    if (!b->filter || row_matches(*b->filter, tested)) ids.push_back(b->id);
  if (ids.empty()) return;

  nlohmann::json data = {{"schema", change.schema},  {"table", change.table}, {"commit_timestamp", change.at},
                         {"type", change.op},        {"columns", columns},    {"record", record},
                         {"old_record", old_record}, {"errors", nullptr}};
  PhxMessage message{nullptr, nullptr, subscriber.topic, "postgres_changes", {{"ids", ids}, {"data", data}}};
  auto frame = std::make_shared<WireFrame>(WireFrame{encode_message(member->vsn(), message), false});
  member->deliver(std::move(frame));
}

// When kPendingLimit changes are already waiting, the newest is dropped.
void ChangeFeed::on_notice(std::string_view payload) {
  auto change = parse_row_change(payload);
  if (!change) return log_line("[cloud] realtime: " + change.error().message);
  {
    std::lock_guard lock(mutex_);
    if (pending_.size() >= kPendingLimit)
      return log_line("[cloud] realtime: change feed behind, a change was not delivered");
    pending_.push_back(std::move(change.value()));
  }
  wake_.notify_one();
}

// Subscribers are copied under the lock, so one who leaves or changes auth meanwhile still gets
// this change with the copied state. Example: an UPDATE concerning three subscribers, two sharing
// role and claims, costs two reads. A DELETE costs none.
void ChangeFeed::process(const RowChange& change) {
  std::vector<Subscriber> concerned;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, subscriber] : subscribers_)
      for (const auto& b : subscriber.bindings)
        if (binding_wants(b, change)) {
          concerned.push_back(subscriber);
          // One matching binding is enough here; notify tests every binding again.
          break;
        }
  }
  // Row-level security depends only on the role and the claims: one read per distinct pair.
  std::map<std::pair<std::string, std::string>, std::optional<Row>> rows;
  const std::optional<Row> unread;
  for (const auto& subscriber : concerned) {
    const std::optional<Row>* row = &unread;
    if (change.op != "DELETE") {
      auto key = std::pair{subscriber.auth.role, subscriber.auth.claims};
      auto it = rows.find(key);
      if (it == rows.end()) it = rows.emplace(key, read_as(subscriber.auth, change)).first;
      row = &it->second;
    }
    notify(subscriber, change, *row);
  }
}

}  // namespace crema::cloud
