/*
 * Tests run_tcp_command against a Modbus-TCP service: socket actions must come back as actions
 * without lines, serial-only faults and bad usage as errors, and shared commands must change the
 * faults and model. A second test checks that release clears both a pinned value and the writes
 * recorded through a session.
 */
#include "tcp_commands.hpp"

#include <gtest/gtest.h>

#include "modbus_tcp_service.hpp"

namespace crema::sim {
namespace {

using Lines = std::vector<std::string>;

class TcpCommandsTest : public ::testing::Test {
 protected:
  TcpCommandOutcome run(std::string_view line) { return run_tcp_command(line, faults_, model_, service_); }

  ManualClock clock_;
  RoastModel model_{clock_, {.charge_after_s = 30}};
  Faults faults_;
  ModbusTcpService service_{RegisterMap::standard(), model_, faults_};
};

TEST_F(TcpCommandsTest, SocketActionsAreLeftToTheServer) {
  struct Case {
    const char* line;
    SocketAction action;
    Lines lines;
  };
  const Case cases[] = {
      {"refuse on", SocketAction::refuse, {}},
      {"refuse off", SocketAction::listen, {}},
      {"refuse", SocketAction::none, {"ERR usage: refuse on|off"}},
      {"stall on", SocketAction::stall, {}},
      {" stall  off ", SocketAction::unstall, {}},
      {"stall sometimes", SocketAction::none, {"ERR usage: stall on|off"}},
      {"reset", SocketAction::reset, {}},
      {"reset all", SocketAction::none, {"ERR reset takes no argument"}},
      {"quit", SocketAction::quit, {}},
      {"badcrc on", SocketAction::none, {"ERR badcrc does not apply to Modbus-TCP"}},
      {"unplug", SocketAction::none, {"ERR unplug does not apply to Modbus-TCP"}},
      {"exception on 4", SocketAction::none, {"OK"}},
      {"delay 100", SocketAction::none, {"OK"}},
      {"dance", SocketAction::none, {"ERR unknown command: dance"}},
      {" ", SocketAction::none, {"ERR empty command"}},
  };
  for (const Case& c : cases) {
    TcpCommandOutcome outcome = run(c.line);
    EXPECT_EQ(outcome.action, c.action) << c.line;
    EXPECT_EQ(outcome.lines, c.lines) << c.line;
  }
  EXPECT_EQ(faults_.exception, uint8_t{4});
  EXPECT_EQ(faults_.delay, std::chrono::milliseconds(100));
}

TEST_F(TcpCommandsTest, ReleaseForgetsWritesAndPins) {
  auto session = service_.open_session();
  // MBAP write of 55 to register 100 of unit 1.
  session->feed(std::vector<uint8_t>{0, 1, 0, 0, 0, 6, 1, 6, 0, 100, 0, 55});
  ASSERT_EQ(run("set bt 150").lines, Lines{"OK"});
  EXPECT_EQ(run("writes").lines, (Lines{"1:100 55", "OK"}));
  // ET 230 and the unpinned BT 200 are the model's pre-heat values before charge.
  EXPECT_EQ(run("get").lines, (Lines{"BT 150.0 ET 230.0", "OK"}));
  EXPECT_EQ(run("release").lines, Lines{"OK"});
  EXPECT_EQ(run("writes").lines, Lines{"OK"});
  EXPECT_EQ(run("get").lines, (Lines{"BT 200.0 ET 230.0", "OK"}));
}

}  // namespace
}  // namespace crema::sim
