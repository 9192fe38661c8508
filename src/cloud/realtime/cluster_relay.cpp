#include "cluster_relay.hpp"

#include <sodium.h>

#include <stdexcept>

#include "request_log.hpp"

namespace crema::cloud {
namespace {

// pg_notify refuses payloads of 8000 bytes or more; leave room for the channel bookkeeping.
constexpr size_t kNotifyLimit = 7900;
// A database that stops answering must not let the queue grow without bound.
constexpr size_t kQueueLimit = 10000;

constexpr const char* kNotify = "select pg_notify($1, $2)";
// Old rows go in the same statement, so the table never holds more than a minute of large messages.
constexpr const char* kStoreAndNotify =
    "with gone as (delete from crema_realtime.relay_payloads where created_at < now() - interval '60 "
    "seconds'), "
    "stored as (insert into crema_realtime.relay_payloads (body) values ($2) returning id) "
    "select pg_notify($1, json_build_object('i', $3::text, 'k', id)::text) from stored";
constexpr const char* kFetch = "select body from crema_realtime.relay_payloads where id = $1";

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

std::optional<std::string> single_text(const Result<PgBatch>& batch) {
  if (!batch || batch.value().error || batch.value().results.empty()) return std::nullopt;
  const PGresult* result = batch.value().results.front().get();
  if (PQntuples(result) < 1 || PQgetisnull(result, 0, 0)) return std::nullopt;
  return std::string(PQgetvalue(result, 0, 0), PQgetlength(result, 0, 0));
}

}  // namespace

ClusterRelay::ClusterRelay(std::string conninfo, ChannelRegistry& registry)
    : instance_(random_instance_id()), registry_(registry), publisher_(conninfo), fetcher_(conninfo) {}

ClusterRelay::~ClusterRelay() {
  stop();
}

void ClusterRelay::start() {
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

void ClusterRelay::publish(const Broadcast& b) {
  if (!b.json) return;
  // The payload is JSON text already and is spliced in as it is.
  std::string envelope = R"({"i":")" + instance_ + R"(","t":)" + nlohmann::json(b.topic).dump() + R"(,"e":)" +
                         nlohmann::json(b.event).dump() + R"(,"p":)" + b.payload + "}";
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= kQueueLimit) {
      log_line("[cloud] realtime: relay queue full, a broadcast stays on this instance");
      return;
    }
    queue_.push_back(std::move(envelope));
  }
  wake_.notify_one();
}

void ClusterRelay::run_publisher() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    std::string envelope = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    send(envelope);
    lock.lock();
  }
}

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

void ClusterRelay::on_notice(std::string_view payload) {
  auto notice = nlohmann::json::parse(payload, nullptr, false);
  if (!notice.is_object() || notice.value("i", "") == instance_) return;
  auto key = notice.find("k");
  if (key == notice.end()) return deliver(std::string(payload));
  auto body = single_text(fetcher_.run({PgCommand{kFetch, {key->dump()}}}));
  if (!body) return log_line("[cloud] realtime: relayed broadcast " + key->dump() + " is gone");
  deliver(*body);
}

void ClusterRelay::deliver(const std::string& envelope) {
  auto message = nlohmann::json::parse(envelope, nullptr, false);
  if (!message.is_object() || !message.contains("t") || !message.contains("e") || !message.contains("p"))
    return;
  if (!message["t"].is_string() || !message["e"].is_string()) return;
  registry_.broadcast(
      Broadcast{message["t"].get<std::string>(), message["e"].get<std::string>(), message["p"].dump(), true},
      nullptr);
}

}  // namespace crema::cloud
