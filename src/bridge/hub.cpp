/*
 * Routes every page socket's text frames to actions on a single roaster target, and fans the
 * poller's events back out to all pages. Peers are held as weak pointers, so a closed page simply
 * drops out. At most one Poller is current. A connect or disconnect stops it and moves it to
 * retired_, which is pruned of finished pollers whenever a page sends a frame. Poller callbacks
 * are posted onto the executor with the generation they were created under, and run only while
 * generation_ still matches, so a replaced target cannot touch the status or pages. Each step also
 * updates status_ for the status page.
 */
#include "hub.hpp"

#include <boost/asio/post.hpp>
#include <cmath>

#include "log.hpp"
#include "protocol.hpp"

namespace crema::bridge {
namespace {

// Keeps only the last ten error texts; the oldest is dropped first.
constexpr size_t kRecentErrors = 10;
// Refusal text sent in a failed control ack when no target is active.
constexpr char kNoRoaster[] = "로스터가 연결되어 있지 않습니다.";

// Wall-clock milliseconds since the epoch, stamped onto each data frame.
int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

Hub::Hub(boost::asio::any_io_executor executor, LinkSettings settings, PollTiming timing, LinkOpener opener)
    : executor_(std::move(executor)),
      settings_(std::move(settings)),
      timing_(timing),
      opener_(std::move(opener)) {}

// Destroys the current poller before the retired ones. By default, retired_ is declared later and
// would be destroyed first.
Hub::~Hub() {
  poller_.reset();
  retired_.clear();
}

void Hub::join(const std::shared_ptr<Peer>& peer) {
  peers_.push_back(peer);
  status_.clients = peers_.size();
}

// The same pass also removes expired weak pointers, so clients counts only live pages.
void Hub::leave(const Peer* peer) {
  std::erase_if(peers_, [peer](const std::weak_ptr<Peer>& p) {
    auto locked = p.lock();
    return !locked || locked.get() == peer;
  });
  status_.clients = peers_.size();
  // Nobody left to read the values: stop talking to the roaster until a page asks again.
  if (peers_.empty()) stop_target();
}

void Hub::on_text(const std::shared_ptr<Peer>& peer, std::string_view text) {
  // Retired pollers are collected only here, on each incoming frame.
  reap_retired();
  Result<nlohmann::json> message = parse_frame(text);
  if (!message) {
    log_line("refused a frame (" + std::to_string(text.size()) + " bytes): " + message.error().message);
    return peer->send(error_message(message.error().message));
  }
  const std::string type = message.value()["type"].get<std::string>();
  if (type == "hello") {
    peer->send(hello_message());
  } else if (type == "connect") {
    start_target(message.value());
  } else if (type == "disconnect") {
    stop_target();
    // disconnected is broadcast to every page, even when no target was active.
    broadcast(disconnected_message());
  } else if (type == "control") {
    control(peer, message.value());
  } else {
    peer->send(error_message(kUnknownMessage));
  }
}

void Hub::start_target(const nlohmann::json& message) {
  // The old target is stopped before parsing, so a rejected connect still leaves the hub idle,
  // with the error recorded and sent to every page.
  stop_target();
  Result<Target> target = parse_target(message);
  if (!target) {
    note_error(target.error().message);
    broadcast(error_message(target.error().message));
    return;
  }
  status_.target =
      protocol_name(target.value().plan) + " " + to_string(Endpoint{target.value().ip, target.value().port});
  log_line("connecting to " + status_.target);
  status_.state = "connecting";
  // stop_target has already bumped the generation, and this bumps it again. For example, an old
  // poller on generation 3 is cut off at 4, and the new one's events carry 5.
  poller_ = std::make_unique<Poller>(std::move(target.value()), settings_, timing_, events_for(++generation_),
                                     opener_);
}

void Hub::stop_target() {
  ++generation_;  // events still queued from the old poller are dropped
  if (poller_) {
    poller_->stop();
    retired_.push_back(std::move(poller_));
    log_line("roaster target released");
  }
  // This runs even with no poller, resetting the status to idle.
  status_.state = "idle";
  status_.target.clear();
  status_.last_values.reset();
}

void Hub::reap_retired() {
  std::erase_if(retired_, [](const std::unique_ptr<Poller>& p) { return p->finished(); });
}

void Hub::control(const std::shared_ptr<Peer>& peer, const nlohmann::json& message) {
  const bool has_name = message.contains("control") && message["control"].is_string();
  std::optional<Control> control =
      has_name ? parse_control(message["control"].get<std::string>()) : std::nullopt;
  // The control name must parse, and the value must be a finite number, before any poller is
  // involved.
  if (!control || !message.contains("value") || !message["value"].is_number() ||
      !std::isfinite(message["value"].get<double>())) {
    return peer->send(error_message(kBadControl));
  }
  const double value = message["value"].get<double>();
  if (!poller_) {
    peer->send(control_ack_message(*control, value, {false, false, kNoRoaster}));
    return;
  }
  // A weak pointer, so an ack for a page that has since left is dropped. The callback may run off
  // the I/O thread, so the send is posted back onto the executor.
  std::weak_ptr<Peer> weak = peer;
  poller_->request_control(*control, value, [this, weak, control, value](const WriteOutcome& outcome) {
    // This post skips the generation check, so an ack still reaches its page after the target has
    // changed.
    boost::asio::post(executor_, [weak, control = *control, value, outcome] {
      if (auto p = weak.lock()) p->send(control_ack_message(control, value, outcome));
    });
  });
}

// Expired peers are skipped here but removed only in leave().
void Hub::broadcast(const std::string& text) {
  for (const std::weak_ptr<Peer>& weak : peers_) {
    if (auto peer = weak.lock()) peer->send(text);
  }
}

void Hub::note_error(const std::string& text) {
  status_.recent_errors.push_back(text);
  if (status_.recent_errors.size() > kRecentErrors) status_.recent_errors.pop_front();
}

void Hub::post_event(uint64_t generation, std::function<void()> action) {
  boost::asio::post(executor_, [this, generation, action = std::move(action)] {
    // The generation is compared on the I/O thread when the action runs, not when it is posted.
    if (generation == generation_) action();
  });
}

PollerEvents Hub::events_for(uint64_t generation) {
  PollerEvents events;
  events.connected = [this, generation] {
    post_event(generation, [this] {
      log_line("roaster connected: " + status_.target);
      status_.state = "connected";
      broadcast(connected_message());
    });
  };
  events.data = [this, generation](const Values& values) {
    // The timestamp is taken when the poller reports, before the post delays it.
    const int64_t at = now_ms();
    post_event(generation, [this, values, at] {
      status_.last_values = values;
      status_.last_values_at_ms = at;
      broadcast(data_message(values, at));
    });
  };
  events.error = [this, generation](const std::string& text) {
    post_event(generation, [this, text] {
      log_line("roaster error: " + text);
      status_.state = "error";
      note_error(text);
      broadcast(error_message(text));
    });
  };
  events.disconnected = [this, generation] {
    post_event(generation, [this] {
      log_line("roaster connection lost: " + status_.target);
      // The state returns to connecting rather than idle, because the target is still held.
      status_.state = "connecting";
      broadcast(disconnected_message());
    });
  };
  return events;
}

}  // namespace crema::bridge
