/*
 * Runs BridgeChild against a shell script written into a fresh temporary folder. The script
 * records its CREMA_BRIDGE_EMBEDDED value, pid, argument count, first stdin line and stdout
 * target. The tests check that start delivers what it promises and that stop kills and reaps. They
 * also check that a host exiting without stop takes the bridge with it, and that a missing or
 * non-executable file produces the expected log lines.
 */
#include "bridge_child.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace crema::host {
namespace {
namespace fs = std::filesystem;

// A stand-in bridge: it notes what it was given, then sleeps until killed.
constexpr char kStandIn[] = R"SH(#!/bin/sh
here=$(dirname "$0")
if read line; then input="stdin:$line"; else input="stdin:eof"; fi
echo "$CREMA_BRIDGE_EMBEDDED $$ $# $input $(readlink /proc/$$/fd/1)" > "$here/started.tmp"
mv "$here/started.tmp" "$here/started"
exec sleep 600
)SH";

// A missing stat file means the process is gone. State Z after the name's closing parenthesis
// marks a zombie, which counts as dead.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  return line.find(") Z ") == std::string::npos;  // a zombie has already died
}

template <typename Predicate>
bool eventually(Predicate done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class StandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/crema-bridge-XXXXXX";
    // mkdtemp fills in the X's inside templ and returns it. dir_ copies the result before templ
    // goes out of scope.
    dir_ = mkdtemp(templ);
    std::ofstream(dir_ / "crema-bridge") << kStandIn;
    // owner_all makes the script executable. The last test narrows this to read and write so that
    // exec fails.
    fs::permissions(dir_ / "crema-bridge", fs::perms::owner_all);
    setenv("CREMA_BRIDGE_EMBEDDED", "0", 1);  // the bridge must see "1" whatever the host inherited
  }
  void TearDown() override {
    unsetenv("CREMA_BRIDGE_EMBEDDED");
    fs::remove_all(dir_);
  }

  std::string started() const {
    std::ifstream in(dir_ / "started");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

TEST_F(StandIn, StartsWithTheEmbeddedFlagAndNoInputThenIsKilledAtStop) {
  // Only the folder of the given host path is used, so crema-log need not exist.
  const auto bridge = resolve_bridge_executable(dir_ / "crema-log");
  ASSERT_TRUE(bridge.ok()) << bridge.error().message;

  BridgeChild child;
  auto pid = child.start(bridge.value());
  ASSERT_TRUE(pid.ok()) << pid.error().message;
  // The script writes started.tmp and then renames it, so once started exists its contents are
  // complete.
  ASSERT_TRUE(eventually([&] { return fs::exists(dir_ / "started"); }));
  // "1 <pid> 0 stdin:eof /dev/null" means several things. The flag is 1 despite the fixture's 0,
  // and $$ matches the returned pid because exec keeps it. The script got no arguments, stdin was
  // at end of file and stdout is /dev/null.
  EXPECT_EQ(started(), "1 " + std::to_string(pid.value()) + " 0 stdin:eof /dev/null\n");
  EXPECT_EQ(child.pid(), pid.value());

  EXPECT_TRUE(child.stop());
  // stop has already reaped the child, so its /proc entry shows no live process.
  EXPECT_FALSE(alive(pid.value()));
  EXPECT_FALSE(child.pid().has_value());
  EXPECT_FALSE(child.stop());
}

TEST_F(StandIn, DiesWithAHostThatNeverReachedStop) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // The forked process plays the host. It starts the bridge, sends the bridge's pid up the pipe
  // and exits without running ~BridgeChild, so only the parent-death signal can end the bridge.
  const pid_t host = fork();
  ASSERT_GE(host, 0);
  if (host == 0) {
    BridgeChild child;
    auto pid = child.start(dir_ / "crema-bridge");
    const pid_t value = pid.ok() ? pid.value() : -1;
    [[maybe_unused]] ssize_t n = write(pipe_fds[1], &value, sizeof value);
    _exit(0);  // no destructors: the host "crashes"
  }
  pid_t bridge = -1;
  ASSERT_EQ(read(pipe_fds[0], &bridge, sizeof bridge), static_cast<ssize_t>(sizeof bridge));
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  waitpid(host, nullptr, 0);
  ASSERT_GT(bridge, 0);
  // Once its host has exited, the bridge is not this process's child, so it is watched through
  // /proc rather than waitpid.
  EXPECT_TRUE(eventually([&] { return !alive(bridge); }));
  kill(bridge, SIGKILL);  // in case it did not die, leave nothing behind
}

TEST_F(StandIn, MissingOrUnrunnableBridgeGivesTheLogLines) {
  const auto missing = resolve_bridge_executable(dir_ / "elsewhere" / "crema-log");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message,
            "[CremaBridge] sidecar 로드 실패: " + (dir_ / "elsewhere" / "crema-bridge").string() +
                ": No such file or directory");

  // Without execute permission, execve fails with EACCES, which the child reports through the pipe
  // as "Permission denied".
  fs::permissions(dir_ / "crema-bridge", fs::perms::owner_read | fs::perms::owner_write);
  BridgeChild child;
  auto started = child.start(dir_ / "crema-bridge");
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().message,
            "[CremaBridge] sidecar 기동 실패: " + (dir_ / "crema-bridge").string() + ": Permission denied");
  // A failed start stored no pid, so stop has nothing to kill.
  EXPECT_FALSE(child.stop());
}

}  // namespace
}  // namespace crema::host
