// The Kaleido link against roaster-sim's Kaleido roaster on loopback: readings, acknowledged controls, and
// the poller connecting again after the roaster comes back.
#include "kaleido_link.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "poller.hpp"
#include "test_support.hpp"

namespace crema::bridge::testing {
namespace {

// Message given when the simulator cannot start, for example when it lacks a Kaleido transport;
// the test is then skipped rather than failed.
constexpr char kSimMissing[] = "this roaster-sim has no kaleido transport (set CREMA_ROASTER_SIM)";

// Loopback target with a default Kaleido plan; only the port changes between tests.
Target kaleido_target(int port) {
  return Target{"127.0.0.1", port, KaleidoPlan{}};
}

TEST(KaleidoAgainstRoasterSim, ReadingsMatchTheSimulator) {
  auto sim = start_roaster_sim({"kaleido", "--port", "0"});
  if (!sim) GTEST_SKIP() << kSimMissing;
  ASSERT_TRUE(command_lines(*sim->process, "set bt 185.3"));
  ASSERT_TRUE(command_lines(*sim->process, "set et 201.4"));
  auto link = open_link(kaleido_target(sim->port), {});
  ASSERT_TRUE(link.ok()) << link.error().message;
  auto values = link.value()->read();
  ASSERT_TRUE(values.ok()) << values.error().message;
  EXPECT_DOUBLE_EQ(*values.value().bt, 185.3);
  EXPECT_DOUBLE_EQ(*values.value().et, 201.4);
  // These are the simulator's own heater, fan and drum values; the test never sets them.
  EXPECT_EQ(values.value().burner, 60);
  EXPECT_EQ(values.value().air_pressure, 40);
  EXPECT_EQ(values.value().drum_speed, 70);

  // A second read after changing BT shows that each read asks the roaster again instead of reusing
  // the session-start values.
  ASSERT_TRUE(command_lines(*sim->process, "set bt 190"));
  values = link.value()->read();
  ASSERT_TRUE(values.ok());
  EXPECT_DOUBLE_EQ(*values.value().bt, 190);
}

TEST(KaleidoAgainstRoasterSim, ControlsAreAcknowledgedByTheRoaster) {
  auto sim = start_roaster_sim({"kaleido", "--port", "0"});
  if (!sim) GTEST_SKIP() << kSimMissing;
  auto link = open_link(kaleido_target(sim->port), {});
  ASSERT_TRUE(link.ok()) << link.error().message;
  RoasterLink& roaster = *link.value();

  struct Case {
    Control control;
    double value;
    bool verified;
    // A pointer to member picks which field of Values the case checks after the write.
    std::optional<double> Values::*reading;
    double shown;
  };
  // Airflow 34.6 is sent as the whole number 35 and echoed as 35, so it is verified. Gas 140 is
  // clamped and sent as 100; the echo 100 does not match the asked 140, so it is not verified.
  const Case cases[] = {
      {Control::Gas, 65, true, &Values::burner, 65},
      {Control::Airflow, 34.6, true, &Values::air_pressure, 35},
      {Control::DrumSpeed, 80, true, &Values::drum_speed, 80},
      // Beyond what the roaster takes: it gets 100 and says so, so the page does not count it applied as
      // asked.
      {Control::Gas, 140, false, &Values::burner, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(control_name(c.control) + " " + std::to_string(c.value));
    const WriteOutcome outcome = roaster.write(c.control, c.value);
    EXPECT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(outcome.verified, c.verified) << outcome.message;
    auto values = roaster.read();
    ASSERT_TRUE(values.ok());
    EXPECT_EQ(values.value().*c.reading, c.shown);
  }
  // The expected list does not follow write order: it holds one entry per tag with the last value
  // sent. HP 65 is gone and HP 100 remains.
  EXPECT_EQ(command_lines(*sim->process, "writes"), (std::vector<std::string>{"FC 35", "HP 100", "RC 80"}));

  // A roaster that stops answering: the control is sent but not confirmed.
  ASSERT_TRUE(command_lines(*sim->process, "silence on"));
  // With the simulator silent, no echo arrives before the reply wait ends. The control still
  // counts as sent but not verified.
  const WriteOutcome unanswered = roaster.write(Control::Gas, 50);
  EXPECT_TRUE(unanswered.ok);
  EXPECT_FALSE(unanswered.verified);
}

// A silent roaster never answers the pings, so the session start gives up at its own limit with
// ETIMEDOUT. The 8 s bound checks that the wait is capped.
TEST(KaleidoAgainstRoasterSim, NoSessionWithoutAnAnswer) {
  auto sim = start_roaster_sim({"kaleido", "--port", "0"});
  if (!sim) GTEST_SKIP() << kSimMissing;
  ASSERT_TRUE(command_lines(*sim->process, "silence on"));
  const auto started = std::chrono::steady_clock::now();
  auto link = open_link(kaleido_target(sim->port), {});
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error().message, "connect ETIMEDOUT 127.0.0.1:" + std::to_string(sim->port));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);  // the session start is bounded

  // A server on another path fails the WebSocket handshake, so no link opens.
  auto wrong_path = start_roaster_sim({"kaleido", "--port", "0", "--path", "/other"});
  ASSERT_TRUE(wrong_path);
  EXPECT_FALSE(open_link(kaleido_target(wrong_path->port), {}).ok());
}

// What the poller reported, in order, from its own thread.
class EventLog {
 public:
  // Turns each poller callback into a line of text. Data lines use std::to_string on BT, so 150
  // appears as "150.000000".
  PollerEvents events() {
    return {[this] { add("connected"); }, [this](const Values& v) { add("data " + std::to_string(*v.bt)); },
            [this](const std::string& text) { add("error " + text); }, [this] { add("disconnected"); }};
  }
  // The first event starting with `prefix` after those already taken, within the time.
  std::optional<std::string> next(const std::string& prefix, std::chrono::milliseconds within = 10s) {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
      while (!events_.empty()) {
        std::string event = std::move(events_.front());
        events_.pop_front();
        // Events that do not match the prefix are dropped, so later calls only see what comes
        // after the match.
        if (event.rfind(prefix, 0) == 0) return event;
      }
      // A timeout ends the wait only if nothing was queued meanwhile; otherwise the loop takes the
      // queued events first.
      if (added_.wait_until(lock, deadline) == std::cv_status::timeout && events_.empty())
        return std::nullopt;
    }
  }

 private:
  // Called from the poller's thread, so the queue is changed only under the mutex, and every
  // waiter is woken.
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    added_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable added_;
  std::deque<std::string> events_;
};

TEST(KaleidoAgainstRoasterSim, PollerConnectsAgainAfterTheRoasterRestarts) {
  auto sim = start_roaster_sim({"kaleido", "--port", "0"});
  if (!sim) GTEST_SKIP() << kSimMissing;
  const int port = sim->port;
  ASSERT_TRUE(command_lines(*sim->process, "set bt 150"));
  EventLog log;
  // The short timings keep the reconnect cycle well within each 10 s wait.
  Poller poller(kaleido_target(port), {}, {100ms, 200ms}, log.events());
  ASSERT_TRUE(log.next("connected"));
  EXPECT_EQ(log.next("data"), "data 150.000000");

  // Ending the simulator process drops the connection, which the poller must report as a read
  // reset before it reports disconnected.
  sim.reset();  // the roaster goes away
  const auto error = log.next("error");
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "error read ECONNRESET 127.0.0.1:" + std::to_string(port));
  EXPECT_TRUE(log.next("disconnected"));

  // Restarting on the same port lets the poller's unchanged target reach it again.
  sim = start_roaster_sim({"kaleido", "--port", std::to_string(port)});
  ASSERT_TRUE(sim);
  ASSERT_TRUE(command_lines(*sim->process, "set bt 160"));
  EXPECT_TRUE(log.next("connected"));
  EXPECT_EQ(log.next("data"), "data 160.000000");
}

}  // namespace
}  // namespace crema::bridge::testing
