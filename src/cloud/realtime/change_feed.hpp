// postgres_changes: the tables' triggers send a changed row's key with pg_notify; for every subscriber whose
// binding names that table and event, the row is read inside a transaction with the subscriber's own role and
// JWT claims (as the REST gateway runs requests), so row-level security decides what a subscriber sees, and
// the binding's filter is tested on what came back. A deleted row cannot be read: its key and owner (user_id)
// go only to subscribers whose filter matches them and whose token names that owner. Notices are queued by the
// listener and worked off on the feed's own thread; a row is read once per change and distinct token, however
// many subscriptions share that token.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "authenticate.hpp"
#include "channel_registry.hpp"
#include "pg_session.hpp"
#include "row_filter.hpp"

namespace crema::cloud {

inline constexpr std::string_view kChangesChannel = "crema_realtime_changes";

struct ChangeBinding {
  int64_t id = 0;
  std::string event;  // INSERT, UPDATE, DELETE or *
  std::string schema;
  std::string table;
  std::optional<RowFilter> filter;
};

// What the trigger sends: the row's key, and for DELETE its owner.
struct RowChange {
  std::string schema;
  std::string table;
  std::string op;
  std::string id;
  std::optional<std::string> owner;
  std::string at;  // commit_timestamp
};

Result<RowChange> parse_row_change(std::string_view payload);

// Whether a binding concerns a change of this table and operation; its filter is tested on the row later.
bool binding_wants(const ChangeBinding& binding, const RowChange& change);

class ChangeFeed {
 public:
  ChangeFeed(std::string conninfo, int statement_timeout_ms);
  ~ChangeFeed();
  ChangeFeed(const ChangeFeed&) = delete;
  ChangeFeed& operator=(const ChangeFeed&) = delete;

  void start();
  void stop();

  uint64_t subscribe(std::weak_ptr<Member> member, std::string topic, std::vector<ChangeBinding> bindings,
                     AuthContext auth);
  void update_auth(uint64_t key, AuthContext auth);
  void unsubscribe(uint64_t key);

  // A notification on kChangesChannel; called on the listener thread, never waits on the database.
  void on_notice(std::string_view payload);

  // Reads and delivers one change to its subscribers; what the feed's thread does with each notice.
  void process(const RowChange& change);

 private:
  struct Subscriber {
    std::weak_ptr<Member> member;
    std::string topic;
    std::vector<ChangeBinding> bindings;
    AuthContext auth;
  };
  struct Row {
    nlohmann::json record;
    nlohmann::json columns;
  };

  std::optional<Row> read_as(const AuthContext& auth, const RowChange& change);
  void notify(const Subscriber& subscriber, const RowChange& change, const std::optional<Row>& row);
  void run();

  PgSession reader_;  // feed thread only
  std::mutex mutex_;
  uint64_t next_key_ = 1;
  std::unordered_map<uint64_t, Subscriber> subscribers_;
  std::condition_variable wake_;
  std::deque<RowChange> pending_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace crema::cloud
