// Message handling between the page sockets and the one roaster target: each text frame from a page becomes
// an action (hello, connect, disconnect, control), and the poller's events become frames for every page.
// Runs on the I/O thread; poller events are posted onto it.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>  // before Boost with C++20
#include <vector>

#include "poller.hpp"

namespace crema::bridge {

// One page connection, as the hub sees it.
class Peer {
 public:
  virtual ~Peer() = default;
  virtual void send(std::string text) = 0;
};

// What the status page shows.
struct BridgeStatus {
  std::string state = "idle";  // idle, connecting, connected, error
  std::string target;          // "<protocol> <ip>:<port>"
  std::optional<Values> last_values;
  int64_t last_values_at_ms = 0;
  std::deque<std::string> recent_errors;
  size_t clients = 0;
};

class Hub {
 public:
  Hub(boost::asio::any_io_executor executor, LinkSettings settings, PollTiming timing,
      LinkOpener opener = open_link);
  ~Hub();
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  void join(const std::shared_ptr<Peer>& peer);
  void leave(const Peer* peer);
  void on_text(const std::shared_ptr<Peer>& peer, std::string_view text);

  const BridgeStatus& status() const { return status_; }

 private:
  void start_target(const nlohmann::json& message);
  void stop_target();
  void control(const std::shared_ptr<Peer>& peer, const nlohmann::json& message);
  void broadcast(const std::string& text);
  void note_error(const std::string& text);
  // Runs `action` on the I/O thread if the poller of `generation` is still the current one.
  void post_event(uint64_t generation, std::function<void()> action);
  PollerEvents events_for(uint64_t generation);
  void reap_retired();

  boost::asio::any_io_executor executor_;
  LinkSettings settings_;
  PollTiming timing_;
  LinkOpener opener_;
  std::vector<std::weak_ptr<Peer>> peers_;
  std::unique_ptr<Poller> poller_;
  // Stopped pollers still finishing a blocking call; joined once done so the I/O thread never waits on one.
  std::vector<std::unique_ptr<Poller>> retired_;
  uint64_t generation_ = 0;
  BridgeStatus status_;
};

}  // namespace crema::bridge
