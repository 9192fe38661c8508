// Load generator of the realtime benchmark: VIEWERS WebSocket connections on one channel and one sender
// broadcasting a 1 KB live-share tick RATE times a second for SECONDS, all on a few threads. Every message
// carries its send time (steady clock of this process), so send-to-receive latency needs no clock sync.
//   realtime-loadgen --port N --mode phoenix|raw [--apikey KEY] [--viewers 2000] [--rate 4] [--seconds 60]
//                    [--threads 2] [--server-pid PID]
// Prints key=value lines: delivered, expected, disconnects, p50_us, p99_us, rss_growth_kb, connections.
// clang-format off
#include <utility>  // before Boost: std::exchange with C++20
// clang-format on
#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// A port of 0 means unset, and parse rejects it. The other fields keep these defaults when their
// flag is absent.
struct Config {
  unsigned short port = 0;
  std::string mode = "phoenix";
  std::string apikey;
  int viewers = 2000;
  int rate = 4;
  int seconds = 60;
  int threads = 2;
  int server_pid = 0;
};

const std::string kTopic = "realtime:live:benchmarkshare0000000000";

// Microseconds on this process's steady clock. The sender and the viewers share the clock, so
// differences between these values are valid latencies.
int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Finds the "VmRSS:" line of /proc/PID/status, whose value is in kB. atol skips the spaces after
// the label and stops at the unit. It returns 0 when the file or the line is missing.
long rss_kb(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  return 0;
}

// A live-share tick padded to 1024 bytes; "ts" is found again by the receivers.
std::string tick_payload(int64_t seq) {
  // "ts" is stamped when the payload is built and leads the object, and on_message looks for it
  // there.
  std::string body =
      R"({"ts":)" + std::to_string(now_us()) + R"(,"seq":)" + std::to_string(seq) +
      R"(,"t":312.5,"bt":187.4,"et":221.9,"btRor":9.8,"etRor":null,"roasting":true,"paused":false,)"
      R"("charged":true,"connected":true,"gas":55,"air":110,"drum":45,"ranges":{"gas":{"min":0,)"
      R"("max":100,"unit":"%"},"airflow":{"min":80,"max":150,"unit":"Pa"},"drumSpeed":{"min":35,)"
      R"("max":55,"unit":"Hz"}},"ctlEvents":false,"ctlMachine":false,"pad":")";
  // The padding makes the total exactly 1024 bytes once the closing quote and brace are added; the
  // timestamp's width varies, so the pad length varies with it. The prefix must stay below 1022
  // bytes.
  body.append(1024 - body.size() - 2, 'x');
  return body + "\"}";
}

// realtime-js's binary user broadcast push (kind 3).
std::string phoenix_push(const std::string& ref, const std::string& event, const std::string& payload) {
  // A header of seven bytes, then the strings back to back. The lengths of ref, topic and event
  // each take one byte, so each must be shorter than 256 bytes.
  std::string frame;
  frame += static_cast<char>(3);
  frame += static_cast<char>(1);
  frame += static_cast<char>(ref.size());
  frame += static_cast<char>(kTopic.size());
  frame += static_cast<char>(event.size());
  frame += static_cast<char>(0);
  frame += static_cast<char>(1);
  frame += "1" + ref + kTopic + event + payload;
  return frame;
}

// Shared by every client on every runner thread: the counters are atomic and the latency list is
// under the mutex. main sets finishing before closing the clients, so those closes are not counted
// as disconnects.
struct Stats {
  std::mutex mutex;
  std::vector<int64_t> latencies;
  std::atomic<int64_t> delivered{0};
  std::atomic<int> joined{0};
  std::atomic<int> disconnects{0};
  std::atomic<bool> finishing{false};
};

// Each client runs on its own strand. The viewer flag selects whether received ticks are timed.
// The client stays alive through shared_ptr captures in its pending handlers.
class Client : public std::enable_shared_from_this<Client> {
 public:
  Client(net::io_context& io, const Config& config, Stats& stats, bool viewer)
      : ws_(net::make_strand(io)),
        heartbeat_(ws_.get_executor()),
        config_(config),
        stats_(stats),
        viewer_(viewer) {}

  // Sets off the chain connect, handshake, read loop, then in phoenix mode the join and the
  // heartbeat.
  void start() {
    beast::get_lowest_layer(ws_).async_connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), config_.port),
        [self = shared_from_this()](beast::error_code ec) { self->on_connect(ec); });
  }

  void send(std::string frame, bool binary) {
    // Works the same way as the baseline server's deliver: the frame moves into queue_ on the
    // strand, and a queue of one starts a write chain.
    net::post(ws_.get_executor(), [self = shared_from_this(), frame = std::move(frame), binary]() mutable {
      self->queue_.emplace_back(std::move(frame), binary);
      if (self->queue_.size() == 1) self->write();
    });
  }

  void close() {
    net::post(ws_.get_executor(), [self = shared_from_this()] {
      // Cancelling the timer ends the heartbeat chain, and closing the socket fails the pending
      // read. Without both, io.run would not run out of work after the guard is reset.
      self->heartbeat_.cancel();
      beast::error_code ignored;
      beast::get_lowest_layer(self->ws_).socket().close(ignored);
    });
  }

 private:
  void on_connect(beast::error_code ec) {
    if (ec) return fail();
    std::string target =
        config_.mode == "phoenix" ? "/realtime/v1/websocket?apikey=" + config_.apikey + "&vsn=2.0.0" : "/";
    ws_.async_handshake("127.0.0.1", target, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->fail();
      self->read();
      // Raw mode has no join reply, so the client counts as joined as soon as the handshake
      // succeeds.
      if (self->config_.mode != "phoenix") {
        ++self->stats_.joined;
        return;
      }
      // With self false, the sender does not receive its own broadcasts.
      self->send(
          R"(["1","1",")" + kTopic + R"(","phx_join",{"config":{"broadcast":{"self":false,"ack":false}}}])",
          false);
      self->beat();
    });
  }

  // Re-arms every 20 seconds. A cancel delivers an error code, which ends the chain.
  void beat() {
    heartbeat_.expires_after(std::chrono::seconds(20));
    heartbeat_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      // ref_ starts at 1 and is incremented first, so the first heartbeat carries ref "2".
      self->send(R"([null,")" + std::to_string(++self->ref_) + R"(","phoenix","heartbeat",{}])", false);
      self->beat();
    });
  }

  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->fail();
      self->on_message();
      self->buffer_.consume(self->buffer_.size());
      self->read();
    });
  }

  void on_message() {
    std::string_view data(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    // Until the join is confirmed in phoenix mode, text frames are only checked for a phx_reply
    // containing "ok". Binary frames skip this check.
    if (!joined_ && config_.mode == "phoenix" && !ws_.got_binary()) {
      if (data.find("phx_reply") != std::string_view::npos &&
          data.find(R"("ok")") != std::string_view::npos) {
        joined_ = true;
        ++stats_.joined;
      }
      return;
    }
    auto at = data.find(R"("ts":)");
    // Only viewers time ticks. Frames without "ts", such as heartbeat replies, are ignored.
    if (!viewer_ || at == std::string_view::npos) return;
    int64_t sent = 0;
    const char* begin = data.data() + at + 5;
    // from_chars stops at the comma after the number. If it parses nothing, sent stays 0.
    std::from_chars(begin, data.data() + data.size(), sent);
    int64_t latency = now_us() - sent;
    ++stats_.delivered;
    std::lock_guard lock(stats_.mutex);
    stats_.latencies.push_back(latency);
  }

  void write() {
    auto& [frame, binary] = queue_.front();
    // The binary flag is set per frame because ticks go binary in phoenix mode while the join and
    // heartbeats go as text.
    ws_.binary(binary);
    ws_.async_write(net::buffer(frame), [self = shared_from_this()](beast::error_code ec, size_t) {
      self->queue_.pop_front();
      if (ec) return;
      if (!self->queue_.empty()) self->write();
    });
  }

  void fail() {
    heartbeat_.cancel();
    // Counts each client at most once, and not while main is shutting down. The client is not
    // reconnected.
    if (!failed_ && !stats_.finishing) ++stats_.disconnects;
    failed_ = true;
  }

  websocket::stream<beast::tcp_stream> ws_;
  net::steady_timer heartbeat_;
  const Config& config_;
  Stats& stats_;
  bool viewer_;
  bool joined_ = false;
  bool failed_ = false;
  // Heartbeat reference counter. Only beat reads and advances it.
  int ref_ = 1;
  beast::flat_buffer buffer_;
  std::deque<std::pair<std::string, bool>> queue_;
};

Config parse(int argc, char** argv) {
  Config config;
  // Flags come in pairs, and a trailing flag without a value is ignored. Unknown flags and
  // non-numeric values throw, and main turns that into exit code 2.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    std::string value = argv[i + 1];
    if (flag == "--port")
      config.port = static_cast<unsigned short>(std::stoi(value));
    else if (flag == "--mode")
      config.mode = value;
    else if (flag == "--apikey")
      config.apikey = value;
    else if (flag == "--viewers")
      config.viewers = std::stoi(value);
    else if (flag == "--rate")
      config.rate = std::stoi(value);
    else if (flag == "--seconds")
      config.seconds = std::stoi(value);
    else if (flag == "--threads")
      config.threads = std::stoi(value);
    else if (flag == "--server-pid")
      config.server_pid = std::stoi(value);
    else
      throw std::runtime_error("unknown flag " + flag);
  }
  if (config.port == 0) throw std::runtime_error("--port is required");
  return config;
}

// Polls every 50 ms and returns false once the limit has passed without done becoming true.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit) {
  auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) try {
  Config config = parse(argc, argv);
  Stats stats;
  net::io_context io(config.threads);
  // Keeps the runners from returning before any client exists. It is reset only after every client
  // is closed.
  auto guard = net::make_work_guard(io);
  std::vector<std::thread> runners;
  for (int i = 0; i < config.threads; ++i) runners.emplace_back([&] { io.run(); });

  // Sampled before any connection, so the growth covers both the connections and the traffic.
  long rss_before = config.server_pid ? rss_kb(config.server_pid) : 0;
  std::vector<std::shared_ptr<Client>> viewers;
  // After every 100th start, the loop waits until all but the last 50 have joined or failed. At i
  // = 99, for example, it waits for the settled count to pass 49.
  for (int i = 0; i < config.viewers; ++i) {
    viewers.push_back(std::make_shared<Client>(io, config, stats, true));
    viewers.back()->start();
    // A burst of thousands of connects overflows the listen backlog; pace them.
    if (i % 100 == 99)
      wait_until([&] { return stats.joined + stats.disconnects > i - 50; }, std::chrono::seconds(30));
  }
  auto sender = std::make_shared<Client>(io, config, stats, false);
  sender->start();
  // The sender joins last, so the wait covers viewers + 1 connections.
  bool all_joined = wait_until([&] { return stats.joined + stats.disconnects >= config.viewers + 1; },
                               std::chrono::seconds(60));

  int64_t sent = 0;
  if (all_joined) {
    // At rate 4 the interval is 250000 µs. sleep_until follows an absolute schedule, so time spent
    // sending does not push later ticks back.
    auto interval = std::chrono::microseconds(1'000'000 / config.rate);
    auto next = Clock::now();
    // Sends seconds × rate ticks: 60 × 4 = 240 by default.
    for (int64_t seq = 0; seq < int64_t(config.seconds) * config.rate; ++seq) {
      std::string payload = tick_payload(seq);
      if (config.mode == "phoenix")
        sender->send(phoenix_push(std::to_string(seq + 2), "tick", payload), true);
      else
        sender->send(payload, false);
      ++sent;
      next += interval;
      std::this_thread::sleep_until(next);
    }
  }
  // Each viewer should get every tick: 240 × 2000 = 480000 by default.
  int64_t expected = sent * config.viewers;
  // Stragglers get 10 seconds. The run goes on whether or not they arrive.
  wait_until([&] { return stats.delivered >= expected; }, std::chrono::seconds(10));
  long rss_after = config.server_pid ? rss_kb(config.server_pid) : 0;

  stats.finishing = true;
  for (auto& v : viewers) v->close();
  sender->close();
  guard.reset();
  for (auto& t : runners) t.join();

  auto& l = stats.latencies;
  std::sort(l.begin(), l.end());
  // Nearest rank on the sorted list, with the index clamped to the last element. For 480000
  // samples, p99 reads index 475200. An empty list gives 0.
  auto pct = [&](double p) { return l.empty() ? 0 : l[std::min(l.size() - 1, size_t(p * l.size()))]; };
  std::cout << "joined=" << stats.joined << "\nconnections=" << config.viewers + 1
            << "\ndelivered=" << stats.delivered << "\nexpected=" << expected
            << "\ndisconnects=" << stats.disconnects << "\np50_us=" << pct(0.50) << "\np99_us=" << pct(0.99)
            << "\nrss_growth_kb=" << rss_after - rss_before << "\n";
  // The run fails when some connection neither joined nor failed within the wait. In that case
  // nothing was sent and expected is 0.
  return all_joined ? 0 : 1;
} catch (const std::exception& e) {
  std::cerr << "realtime-loadgen: " << e.what() << "\n";
  return 2;
}
