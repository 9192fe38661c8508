#include "kaleido_link.hpp"

#include <algorithm>
#include <cmath>

#include "log.hpp"

namespace crema::bridge {
namespace {

using namespace std::chrono_literals;
using kaleido::Reply;

// The roaster's timings: its session start must be done within 6 s; it answers a ping within 1.2 s and a
// command within about the same; 5 s without a reading means the connection is gone.
constexpr auto kSessionStartLimit = 6s;
constexpr auto kReplyWait = 1200ms;
constexpr auto kSilenceLimit = 5s;
constexpr auto kFarewellWait = 500ms;

bool has_sid(const Reply&, std::string_view) {
  return true;
}
bool has_tag(const Reply& reply, std::string_view tag) {
  return reply.text(tag) != nullptr;
}
// A reading holds several pairs with BT; a lone BT pair answers something else.
bool is_reading(const Reply& reply, std::string_view) {
  return reply.pairs.size() > 1 && reply.text("BT") != nullptr;
}
// A command is acknowledged by a reply of exactly one pair with its tag.
bool acknowledges(const Reply& reply, std::string_view tag) {
  return reply.pairs.size() == 1 && reply.pairs[0].first == tag;
}

const char* tag_of(Control control) {
  switch (control) {
    case Control::Gas:
      return "HP";
    case Control::Airflow:
      return "FC";
    case Control::DrumSpeed:
      return "RC";
  }
  return "HP";
}

std::string whole(double value) {
  return std::to_string(std::lround(value));
}

}  // namespace

KaleidoLink::KaleidoLink(Endpoint endpoint, LinkSettings settings, std::unique_ptr<KaleidoSocket> socket)
    : endpoint_(std::move(endpoint)), settings_(std::move(settings)), socket_(std::move(socket)) {}

Result<std::unique_ptr<KaleidoLink>> KaleidoLink::open(const Endpoint& endpoint,
                                                       const LinkSettings& settings) {
  auto socket = KaleidoSocket::open(endpoint, kKaleidoPath, settings);
  if (!socket) return socket.error();
  std::unique_ptr<KaleidoLink> link(new KaleidoLink(endpoint, settings, std::move(socket.value())));
  if (auto started = link->start_session(); !started) return started.error();
  return link;
}

KaleidoLink::~KaleidoLink() {
  // Release the start guard as the roaster's own software does before it goes.
  const auto deadline = Clock::now() + kFarewellWait;
  auto farewell = exchange("CL", "AR", has_tag, deadline);
  if (farewell && farewell.value()) log_line("kaleido " + to_string(endpoint_) + " session ended");
  socket_->close(Clock::now() + kFarewellWait);
}

Result<Unit> KaleidoLink::start_session() {
  const auto limit = Clock::now() + kSessionStartLimit;
  const Error timed_out{network_error_text("connect", ETIMEDOUT, endpoint_)};
  // Ping until the roaster gives its status; it may still be starting.
  for (;;) {
    if (Clock::now() >= limit) return timed_out;
    auto pong = exchange("PI", "", has_sid, std::min(limit, Clock::now() + kReplyWait));
    if (!pong) return pong.error();
    if (pong.value()) break;
  }
  // Readings are only meaningful once the roaster has confirmed the unit.
  auto unit = exchange("TU", "C", has_tag, std::min(limit, Clock::now() + kReplyWait));
  if (!unit) return unit.error();
  if (!unit.value()) return timed_out;
  if (*unit.value()->text("TU") != "C") return Error{"kaleido " + to_string(endpoint_) + ": unit not °C"};
  auto guard = exchange("SC", "AR", has_tag, std::min(limit, Clock::now() + kReplyWait));
  if (!guard) return guard.error();
  if (guard.value() && guard.value()->text("SN")) {
    log_line("kaleido " + to_string(endpoint_) + " serial " + *guard.value()->text("SN"));
  }
  return Unit{};
}

Result<std::optional<Reply>> KaleidoLink::exchange(std::string_view tag, std::string_view value,
                                                   Accept accept, Clock::time_point deadline) {
  if (auto sent = socket_->send(kaleido::request(tag, value), deadline); !sent) return sent.error();
  for (;;) {
    auto message = socket_->receive(deadline);
    if (!message) return message.error();
    if (!message.value()) return std::optional<Reply>();
    std::optional<Reply> reply = kaleido::parse_reply(*message.value());
    if (!reply) continue;
    for (const auto& [key, text] : reply->pairs) known_[key] = text;
    if (accept(*reply, tag)) return reply;
  }
}

std::optional<double> KaleidoLink::known(const std::string& tag) const {
  const auto it = known_.find(tag);
  return it == known_.end() ? std::nullopt : kaleido::number(it->second);
}

Result<Values> KaleidoLink::read() {
  // An unanswered request is asked again until the roaster has been silent too long.
  const auto give_up = Clock::now() + kSilenceLimit;
  while (Clock::now() < give_up) {
    auto reading = exchange("RD", "A0", is_reading, std::min(give_up, Clock::now() + settings_.io_timeout));
    if (!reading) return reading.error();
    if (!reading.value()) continue;
    Values values;
    values.bt = known("BT");
    values.et = known("ET");
    values.burner = known("HP");
    values.air_pressure = known("FC");
    values.drum_speed = known("RC");
    return values;
  }
  return Error{network_error_text("read", ETIMEDOUT, endpoint_)};
}

WriteOutcome KaleidoLink::write(Control control, double value) {
  const std::string tag = tag_of(control);
  const std::string asked = whole(value);
  // The roaster takes whole percentages; what it echoes is what it now holds.
  auto ack = exchange(tag, whole(std::clamp(value, 0.0, 100.0)), acknowledges, Clock::now() + kReplyWait);
  if (!ack) return {false, false, ack.error().message};
  if (!ack.value()) return {true, false, "no acknowledgement from the roaster"};
  const std::optional<double> echoed = ack.value()->number(tag);
  if (echoed && whole(*echoed) == asked) return {true, true, ""};
  return {true, false, "roaster reports " + *ack.value()->text(tag)};
}

}  // namespace crema::bridge
