/*
 * Tests ChildProcess against small sh scripts: exit codes, the 128-plus-signal rule, lines both
 * ways with an added environment variable, and command_lines on a fake simulator.
 */
#include "child_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>

namespace crema::testing {
namespace {

using namespace std::chrono_literals;

TEST(ChildProcess, ExitStatusCountsASignalAs128Plus) {
  const std::pair<const char*, int> cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"kill -TERM $$", 128 + SIGTERM},
  };
  for (const auto& [script, status] : cases) {
    ChildProcess child({"sh", "-c", script});
    EXPECT_EQ(child.wait_exit(5s), status) << script;
  }
}

TEST(ChildProcess, LinesBothWaysAndTheAddedEnvironment) {
  ChildProcess child({"sh", "-c", "echo \"$CREMA_CHILD_TEST\"; while read line; do echo \"got $line\"; done"},
                     {"CREMA_CHILD_TEST=from the test"});
  EXPECT_EQ(child.read_line(5s), "from the test");
  child.write_line("one");
  EXPECT_EQ(child.read_line(5s), "got one");
  // A short wait while nothing is printed times out as nullopt instead of blocking.
  EXPECT_EQ(child.read_line(50ms), std::nullopt);
  // Closing stdin ends the script's read loop, so it exits with 0 on its own.
  child.close_stdin();
  EXPECT_EQ(child.wait_exit(5s), 0);
}

TEST(CommandLines, LinesBeforeOkAndNothingOnErr) {
  ChildProcess sim({"sh", "-c",
                    "while read line; do case \"$line\" in get) echo 'BT 1 ET 2'; echo OK;; "
                    "*) echo \"ERR unknown $line\";; esac; done"});
  EXPECT_EQ(command_lines(sim, "get"), std::vector<std::string>{"BT 1 ET 2"});
  // The script answers anything but "get" with an ERR line, which command_lines turns into
  // nullopt.
  EXPECT_EQ(command_lines(sim, "nonsense"), std::nullopt);
}

}  // namespace
}  // namespace crema::testing
