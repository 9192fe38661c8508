/*
 * Relays broadcasts between instances through pg_notify. publish wraps a broadcast in an envelope
 * tagged with this instance's id and queues it under a byte cap. The publisher thread sends
 * envelopes one at a time on its own session. on_notice, on the listener thread, records senders
 * as peers, answers new peers and passes other instances' broadcasts to the local registry. Queue,
 * byte count, peer table and stop flag share one mutex.
 */
#include "cluster_relay.hpp"

#include <sodium.h>

#include <stdexcept>

#include "bounded_json.hpp"
#include "request_log.hpp"

namespace crema::cloud {
namespace {

// pg_notify refuses payloads of 8000 bytes or more; leave room for the channel bookkeeping.
constexpr size_t kNotifyLimit = 7900;
// A database that stops answering must not let the queue grow without bound.
constexpr size_t kQueueBytes = 32 * 1024 * 1024;
constexpr auto kHelloEvery = std::chrono::seconds(30);
constexpr auto kPeerForgotten = std::chrono::seconds(75);

constexpr const char* kNotify = "select pg_notify($1, $2)";
// Old rows go in the same statement, so the table never holds more than a minute of large messages.
constexpr const char* kStoreAndNotify =
    "with gone as (delete from crema_realtime.relay_payloads where created_at < now() - interval '60 "
    "seconds'), "
    "stored as (insert into crema_realtime.relay_payloads (body) values ($2) returning id) "
    "select pg_notify($1, json_build_object('i', $3::text, 'k', id)::text) from stored";
constexpr const char* kFetch = "select body from crema_realtime.relay_payloads where id = $1";

// Eight random bytes become 16 lowercase hex digits. If libsodium cannot start, this throws, so
// construction fails.
std::string random_instance_id() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  unsigned char bytes[8];
  randombytes_buf(bytes, sizeof bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

// Copies by length rather than up to a NUL. A failed batch, no row or a SQL null gives nullopt.
std::optional<std::string> single_text(const Result<PgBatch>& batch) {
  if (!batch || batch.value().error || batch.value().results.empty()) return std::nullopt;
  const PGresult* result = batch.value().results.front().get();
  if (PQntuples(result) < 1 || PQgetisnull(result, 0, 0)) return std::nullopt;
  return std::string(PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0));
}

}  // namespace

ClusterRelay::ClusterRelay(std::string conninfo, ChannelRegistry& registry, size_t max_envelope_bytes)
    : instance_(random_instance_id()),
      registry_(registry),
      publisher_(conninfo),
      fetcher_(conninfo),
      max_envelope_bytes_(max_envelope_bytes) {}

ClusterRelay::~ClusterRelay() {
  stop();
}

// The first hello is queued before the thread exists, so it is the first envelope sent.
void ClusterRelay::start() {
  {
    std::lock_guard lock(mutex_);
    queue_hello();
  }
  thread_ = std::thread([this] { run_publisher(); });
}

void ClusterRelay::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Hellos are counted in queued_bytes_ but skip the kQueueBytes check.
void ClusterRelay::queue_hello() {
  std::string hello = R"({"i":")" + instance_ + R"(","h":1})";
  queued_bytes_ += hello.size();
  queue_.push_back(std::move(hello));
  wake_.notify_one();
}

// A peer silent for 75 s, two and a half hello periods, is forgotten, and publishing stops once
// none are left.
bool ClusterRelay::has_peers() {
  auto now = std::chrono::steady_clock::now();
  std::erase_if(peers_, [now](const auto& peer) { return now - peer.second > kPeerForgotten; });
  return !peers_.empty();
}

// Raw-byte payloads, envelopes over max_envelope_bytes_ and broadcasts with no known peer are
// dropped silently. Only a full queue is logged.
void ClusterRelay::publish(const Broadcast& b) {
  if (!b.json) return;
  // The payload is JSON text already and is spliced in as it is.
  std::string envelope = R"({"i":")" + instance_ + R"(","t":)" + dump_json(nlohmann::json(b.topic)) +
                         R"(,"e":)" + dump_json(nlohmann::json(b.event)) + R"(,"p":)" + b.payload + "}";
  if (envelope.size() > max_envelope_bytes_) return;
  {
    std::lock_guard lock(mutex_);
    if (!has_peers()) return;
    if (queued_bytes_ + envelope.size() > kQueueBytes) {
      log_line("[cloud] realtime: relay queue full, a broadcast stays on this instance");
      return;
    }
    queued_bytes_ += envelope.size();
    queue_.push_back(std::move(envelope));
  }
  wake_.notify_one();
}

// The hello deadline advances from its previous value, not from now, keeping a steady 30 s
// cadence. A due hello is queued behind waiting envelopes. Sending happens unlocked, so publish
// never waits on the database.
void ClusterRelay::run_publisher() {
  std::unique_lock lock(mutex_);
  auto next_hello = std::chrono::steady_clock::now() + kHelloEvery;
  while (true) {
    wake_.wait_until(lock, next_hello, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    if (std::chrono::steady_clock::now() >= next_hello) {
      next_hello += kHelloEvery;
      queue_hello();
    }
    if (queue_.empty()) continue;
    std::string envelope = std::move(queue_.front());
    queue_.pop_front();
    queued_bytes_ -= envelope.size();
    lock.unlock();
    send(envelope);
    lock.lock();
  }
}

// Envelopes under kNotifyLimit travel in the notification itself. Larger ones are stored, and the
// notification carries only the instance id "i" and row id "k". A failure is logged and not
// retried.
void ClusterRelay::send(const std::string& envelope) {
  const std::string channel(kBroadcastChannel);
  auto sent = envelope.size() < kNotifyLimit
                  ? publisher_.run({PgCommand{kNotify, {channel, envelope}}})
                  : publisher_.run({PgCommand{kStoreAndNotify, {channel, envelope, instance_}}});
  if (!sent)
    log_line("[cloud] realtime: relay publish failed: " + sent.error().message);
  else if (sent.value().error)
    log_line("[cloud] realtime: relay publish failed: " + sent.value().error->message);
}

// Any message from another instance refreshes its last-heard time, and a hello from an unknown one
// is answered at once. A notice with "k" is fetched by that id, so key 42 is sent as the text
// "42". Rows older than a minute may already be deleted.
void ClusterRelay::on_notice(std::string_view payload) {
  auto notice = parse_bounded_json(payload);
  if (!notice || !notice.value.is_object()) return;
  auto from = notice.value.find("i");
  if (from == notice.value.end() || !from->is_string() || from->get<std::string>() == instance_) return;
  {
    std::lock_guard lock(mutex_);
    bool known = peers_.contains(from->get<std::string>());
    peers_[from->get<std::string>()] = std::chrono::steady_clock::now();
    if (notice.value.contains("h")) {
      if (!known) queue_hello();  // the newcomer learns of this instance at once
      return;
    }
  }
  auto key = notice.value.find("k");
  if (key == notice.value.end()) return deliver(std::string(payload));
  auto body = single_text(fetcher_.run({PgCommand{kFetch, {key->dump()}}}));
  if (!body) return log_line("[cloud] realtime: relayed broadcast " + key->dump() + " is gone");
  deliver(*body);
}

// The payload is parsed and dumped again. A null sender lets every member of the topic receive it.
void ClusterRelay::deliver(const std::string& envelope) {
  auto parsed = parse_bounded_json(envelope);
  const nlohmann::json& message = parsed.value;
  if (!parsed || !message.is_object() || !message.contains("t") || !message.contains("e") ||
      !message.contains("p"))
    return;
  if (!message["t"].is_string() || !message["e"].is_string()) return;
  registry_.broadcast(
      Broadcast{message["t"].get<std::string>(), message["e"].get<std::string>(), dump_json(message["p"]), true},
      nullptr);
}

}  // namespace crema::cloud
