// Runs the real roaster-sim executable and talks to it as a client would: a termios port on the printed pty
// and line commands on its stdin.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "modbus_crc.hpp"
#include "sim_process.hpp"
#include "unique_fd.hpp"

namespace crema::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// Opens the port without making it the controlling terminal and puts it in raw mode at 9600 baud,
// so no byte is translated or held for line editing. If the open fails, the empty UniqueFd is
// returned for the caller to assert on; if tcgetattr fails, the port is returned unconfigured.
UniqueFd open_port(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios t{};
  if (fd && tcgetattr(fd.get(), &t) == 0) {
    cfmakeraw(&t);
    cfsetspeed(&t, B9600);
    tcsetattr(fd.get(), TCSANOW, &t);
  }
  return fd;
}

// Same layout a receiver expects: slave, function, big-endian address and count, then the CRC.
Bytes read_request(uint8_t slave, uint8_t fc, uint16_t address, uint16_t count) {
  Bytes frame{slave, fc, uint8_t(address >> 8), uint8_t(address), uint8_t(count >> 8), uint8_t(count)};
  append_modbus_crc(frame);
  return frame;
}

struct Exchange {
  Bytes reply;
  milliseconds took;
};

// Writes a request and collects up to `expected` reply bytes.
Exchange exchange(int fd, const Bytes& request, size_t expected, milliseconds timeout = milliseconds(1000)) {
  Exchange result;
  auto start = Clock::now();
  EXPECT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  // Polls in 50 ms slices so the overall timeout is rechecked even while the line stays quiet. A
  // read of 0 or an error, as after a hang-up, ends the wait early. A 64-byte chunk can carry more
  // than expected, so reply may run past expected.
  while (result.reply.size() < expected && Clock::now() - start < timeout) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    uint8_t chunk[64];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    result.reply.insert(result.reply.end(), chunk, chunk + n);
  }
  result.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  return result;
}

// Maps a register index to reply bytes: data starts after slave, function and byte count, so word
// 0 is bytes 3 and 4, high byte first.
uint16_t word_at(const Bytes& reply, size_t index) {
  return uint16_t((reply[3 + 2 * index] << 8) | reply[4 + 2 * index]);
}

float float_at(const Bytes& reply, size_t index) {
  // High word first; memcpy reinterprets the 32 bits as a float without breaking aliasing rules.
  uint32_t bits = (uint32_t{word_at(reply, index)} << 16) | word_at(reply, index + 1);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string pty_path(const std::string& line) {
  // An empty result means the simulator printed something other than a PTY line, which every test
  // treats as failure.
  return line.starts_with("PTY ") ? line.substr(4) : "";
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named by pid so concurrent test processes never share a link path.
    dir_ = fs::temp_directory_path() / ("roaster-sim-test-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    link_ = (dir_ / "roaster").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::string link_;
};

TEST_F(EndToEndTest, ServesReadsOnThePacedPtyAndSurvivesUnplugAndReplug) {
  SimProcess sim({"rtu", "--link", link_});
  std::string path = pty_path(sim.line());
  ASSERT_FALSE(path.empty()) << "no PTY line";
  EXPECT_EQ(fs::read_symlink(link_).string(), path);
  ASSERT_EQ(sim.command("set bt 187.3"), std::vector<std::string>{"OK"});
  ASSERT_EQ(sim.command("set et 215.9"), std::vector<std::string>{"OK"});
  EXPECT_EQ(sim.command("get"), (std::vector<std::string>{"BT 187.3 ET 215.9", "OK"}));

  UniqueFd port = open_port(link_);
  ASSERT_TRUE(port) << std::strerror(errno);
  // Six registers: 3 header bytes, 12 data bytes and 2 CRC bytes make 17.
  Exchange all = exchange(port.get(), read_request(1, 3, 0, 6), 17);
  ASSERT_EQ(all.reply.size(), 17u);
  EXPECT_EQ(all.reply[0], 1);
  EXPECT_EQ(all.reply[1], 3);
  EXPECT_EQ(all.reply[2], 12);
  EXPECT_TRUE(modbus_crc_ok(all.reply));
  // Integer registers hold tenths: 187.3 reads as 1873 and 215.9 as 2159. Registers 2 and 4 hold
  // the same values as two-word floats.
  EXPECT_EQ(word_at(all.reply, 0), 1873);
  EXPECT_EQ(word_at(all.reply, 1), 2159);
  EXPECT_FLOAT_EQ(float_at(all.reply, 2), 187.3f);
  EXPECT_FLOAT_EQ(float_at(all.reply, 4), 215.9f);

  // 8 request bytes and 7 reply bytes at 10 bits each at 9600 baud, plus the 5 ms turnaround: about 20.6 ms
  // at the least, however fast the machine.
  Exchange one = exchange(port.get(), read_request(1, 4, 1, 1), 7);
  ASSERT_EQ(one.reply.size(), 7u);
  EXPECT_TRUE(modbus_crc_ok(one.reply));
  EXPECT_EQ(word_at(one.reply, 0), 2159);
  EXPECT_GE(one.took, milliseconds(20));

  ASSERT_EQ(sim.command("exception on 2"), std::vector<std::string>{"OK"});
  Exchange refused = exchange(port.get(), read_request(1, 3, 0, 1), 5);
  // A forced code 2 on a function 3 read gives function byte 0x83, then the code and a valid CRC.
  EXPECT_EQ(refused.reply, (Bytes{0x01, 0x83, 0x02, 0xC0, 0xF1}));
  ASSERT_EQ(sim.command("exception off"), std::vector<std::string>{"OK"});

  ASSERT_EQ(sim.command("unplug"), std::vector<std::string>{"OK"});
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
  pollfd p{port.get(), POLLIN, 0};
  // The hang-up after unplug wakes poll even though only POLLIN was asked for, since POLLHUP is
  // always reported.
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  uint8_t byte;
  ssize_t n = read(port.get(), &byte, 1);
  // Either the hang-up flag or a failing read counts as the device having gone.
  EXPECT_TRUE((p.revents & POLLHUP) || n < 0) << "revents " << p.revents << ", read " << n;

  std::vector<std::string> replug = sim.command("replug");
  // replug answers with the new PTY line and then OK.
  ASSERT_EQ(replug.size(), 2u);
  EXPECT_EQ(replug[1], "OK");
  std::string new_path = pty_path(replug[0]);
  ASSERT_FALSE(new_path.empty()) << replug[0];
  EXPECT_EQ(fs::read_symlink(link_).string(), new_path);
  UniqueFd again = open_port(link_);
  ASSERT_TRUE(again);
  Exchange after = exchange(again.get(), read_request(1, 3, 0, 1), 7);
  ASSERT_EQ(after.reply.size(), 7u);
  EXPECT_EQ(word_at(after.reply, 0), 1873);

  EXPECT_EQ(sim.command("quit"), std::vector<std::string>{"OK"});
  // A clean quit exits 0 and removes the link it made.
  EXPECT_EQ(sim.wait_exit(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
}

Bytes ascii(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

TEST_F(EndToEndTest, PresentsACatalogueModelInItsOwnFraming) {
  // Daetgen DR: Modbus ASCII, BT on slave 4 and ET on slave 3, register 18176, ×0.1.
  SimProcess sim({"rtu", "--brand", "Daetgen", "--model", "DR", "--catalog", ROASTER_SIM_CATALOG});
  std::string path = pty_path(sim.line());
  ASSERT_FALSE(path.empty()) << "no PTY line";
  ASSERT_EQ(sim.command("set bt 187.4"), std::vector<std::string>{"OK"});
  UniqueFd port = open_port(path);
  ASSERT_TRUE(port);
  // 15 bytes: the colon, six hex-encoded bytes and CRLF; 0x0752 is 1874, which is BT 187.4 in
  // tenths.
  EXPECT_EQ(exchange(port.get(), ascii(":040347000001B1\r\n"), 15).reply, ascii(":04030207529E\r\n"));
  ASSERT_EQ(sim.command("drop 1"), std::vector<std::string>{"OK"});
  // drop 1 swallows exactly one request. Waiting 300 ms is enough to see that no reply comes, and
  // the following request is answered in full.
  EXPECT_TRUE(exchange(port.get(), ascii(":040347000001B1\r\n"), 15, milliseconds(300)).reply.empty());
  EXPECT_EQ(exchange(port.get(), ascii(":040347000001B1\r\n"), 15).reply.size(), 15u);
  // An RTU request means nothing to an ASCII slave.
  EXPECT_TRUE(exchange(port.get(), read_request(4, 3, 18176, 1), 7, milliseconds(300)).reply.empty());
}

TEST_F(EndToEndTest, LateAndMislabelledReplies) {
  SimProcess sim({"rtu"});
  std::string path = pty_path(sim.line());
  ASSERT_FALSE(path.empty());
  UniqueFd port = open_port(path);
  ASSERT_TRUE(port);
  ASSERT_EQ(sim.command("delay 200"), std::vector<std::string>{"OK"});
  Exchange late = exchange(port.get(), read_request(1, 3, 0, 1), 7);
  ASSERT_EQ(late.reply.size(), 7u);
  // The delay fault holds back the whole reply, so the exchange takes at least 200 ms.
  EXPECT_GE(late.took, milliseconds(200));
  ASSERT_EQ(sim.command("delay off"), std::vector<std::string>{"OK"});
  ASSERT_EQ(sim.command("wrongid on"), std::vector<std::string>{"OK"});
  Exchange wrong = exchange(port.get(), read_request(1, 3, 0, 1), 7);
  ASSERT_EQ(wrong.reply.size(), 7u);
  // wrongid turns slave 1 into 2 before the CRC is added, so the check still passes.
  EXPECT_EQ(wrong.reply[0], 2);
  EXPECT_TRUE(modbus_crc_ok(wrong.reply));
}

TEST_F(EndToEndTest, EndsCleanlyOnQuitEndOfInputOrSigterm) {
  enum class How { quit, end_of_input, sigterm };
  // A fresh process for each way of ending, each expected to exit 0 and remove its link.
  for (How how : {How::quit, How::end_of_input, How::sigterm}) {
    SimProcess sim({"rtu", "--link", link_});
    ASSERT_FALSE(pty_path(sim.line()).empty());
    ASSERT_TRUE(fs::is_symlink(link_));
    if (how == How::quit) sim.command("quit");
    if (how == How::end_of_input) sim.close_stdin();
    if (how == How::sigterm) sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait_exit(), 0) << static_cast<int>(how);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_))) << static_cast<int>(how);
  }
}

TEST_F(EndToEndTest, RefusesBadOptionsBeforeOpeningAnything) {
  for (std::vector<std::string> args : {std::vector<std::string>{"rtu", "--parity", "mark"},
                                        {"rtu", "--brand", "Giesen", "--model", "W15A"},
                                        {"rtu", "--brand", "Nobody", "--model", "X"}}) {
    SimProcess sim(args);
    // Bad options print no PTY line and exit with status 2; args[2] names the case in failure
    // output.
    EXPECT_EQ(sim.line(), "") << args[2];
    EXPECT_EQ(sim.wait_exit(), 2) << args[2];
  }
}

}  // namespace
}  // namespace crema::sim
