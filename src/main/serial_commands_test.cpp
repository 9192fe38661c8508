/*
 * Drives the serial and backup commands through a real CommandDispatcher and CommandLanes against
 * a pty Modbus peer, and checks each JSON answer as the page would receive it. The fixture
 * registers both command sets. `call` records each command's name as its answer arrives, so a test
 * can compare arrival order, and `invoke` waits up to 20 s for one answer. Gate holds the backup
 * job inside its folder lookup until the test releases it, which shows that serial exchanges still
 * complete in the meantime. A separate test covers parsing of the test port list.
 */
#include "serial_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

#include "backup_commands.hpp"
#include "command_dispatcher.hpp"
#include "command_lanes.hpp"
#include "modbus_pty_peer.hpp"
#include "test_frames.hpp"
#include "test_ports.hpp"

namespace crema::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using serial::testing::ModbusPtyPeer;
using serial::testing::read_registers_request;

// Holds whoever passes until the test opens it; tells the test when someone is waiting.
class Gate {
 public:
  // Counts the caller as waiting and wakes wait_for_someone before blocking; once open_ is set,
  // every current and later caller returns at once.
  void pass() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  bool wait_for_someone() {
    std::unique_lock lock(mutex_);
    // False when nobody reached pass() within 20 s, so a job that never starts fails the test
    // instead of hanging it.
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return waiting_ > 0; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

// The page's calls through the program's own lanes, to the serial and backup commands. The backup folder is
// found only when the test opens `backup_folder_gate_`: a backup as slow as the test wants.
class SerialCommands : public ::testing::Test {
 protected:
  // Members are built in declaration order, so peer_ exists before serial_ reads its path, and the
  // gate and data folder exist before backups_ captures them; the lister offers the peer as the
  // only port.
  SerialCommands()
      : serial_(std::make_shared<serial::FixedPortLister>(
            std::vector<serial::PortInfo>{{peer_.path(), true, "CH340"}})),
        backups_([this] {
          // Every backup blocks here until the test opens the gate, then uses data_folder_ as its
          // folder.
          backup_folder_gate_.pass();
          return std::optional<fs::path>(data_folder_);
        }),
        dispatcher_(registry_, lanes_.runners()) {
    add_serial_commands(registry_, serial_);
    add_backup_commands(registry_, backups_);
  }
  ~SerialCommands() override {
    // Opening the gate first releases any backup still blocked in pass(), so no job is left
    // waiting on a gate that is destroyed with the fixture.
    backup_folder_gate_.open();
    fs::remove_all(data_folder_);
  }

  // Each answer is noted in arrival order.
  void call(const std::string& cmd, const json& args, std::function<void(std::string)> done) {
    dispatcher_.dispatch(json{{"cmd", cmd}, {"args", args}}.dump(), [this, cmd, done](Result<json> r) {
      // A failure becomes the text "error: " plus its message, so tests compare success and
      // failure as plain strings.
      std::string text = r ? r.value().dump() : "error: " + r.error().message;
      {
        std::lock_guard lock(answered_mutex_);
        // The name is recorded before done runs, so by the time invoke returns, the command
        // already appears in answered().
        answered_.push_back(cmd);
      }
      done(std::move(text));
    });
  }

  std::string invoke(const std::string& cmd, const json& args = json::object()) {
    // The promise is shared because the callback may still run after a timed-out invoke has
    // returned.
    auto answer = std::make_shared<std::promise<std::string>>();
    call(cmd, args, [answer](std::string text) { answer->set_value(std::move(text)); });
    auto future = answer->get_future();
    // A missing answer yields "<no answer>" after 20 s instead of blocking the test.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return "<no answer>";
    return future.get();
  }

  std::vector<std::string> answered() {
    std::lock_guard lock(answered_mutex_);
    return answered_;
  }

  void connect() {
    // The expected value is the serialized JSON string, quotes included, so the success message
    // must match exactly, port path and baud rate included.
    ASSERT_EQ(invoke("connect_serial", {{"port", peer_.path() + " (CH340)"},
                                        {"baudRate", 9600},
                                        {"parity", "None"},
                                        {"stopBits", 1},
                                        {"dataBits", 8}}),
              json("시리얼 포트 " + peer_.path() + " 연결 성공 (9600bps)").dump());
  }

  ModbusPtyPeer peer_;
  serial::SerialService serial_;
  Gate backup_folder_gate_;
  fs::path data_folder_ = fs::temp_directory_path() / ("crema-serial-lane-" + std::to_string(getpid()));
  LocalBackups backups_;
  CommandRegistry registry_;
  std::mutex answered_mutex_;
  std::vector<std::string> answered_;
  CommandLanes lanes_{[](auto job) { job(); }};
  CommandDispatcher dispatcher_;
};

TEST_F(SerialCommands, PageCallsReachThePortAndComeBackAsJson) {
  const std::string description = peer_.path() + " (CH340)";
  // The listed port appears as its path followed by the product in parentheses.
  EXPECT_EQ(invoke("list_serial_ports"), json::array({description}).dump());
  EXPECT_EQ(invoke("auto_detect_roaster", {{"baudRate", 9600},
                                           {"parity", "none"},
                                           {"stopBits", 1},
                                           {"slaveId", 1},
                                           {"functionCode", 3},
                                           {"address", 0}}),
            json(description).dump());

  // Disconnecting while nothing is connected still succeeds and answers null.
  EXPECT_EQ(invoke("disconnect_serial"), "null");
  EXPECT_EQ(
      invoke(
          "connect_serial",
          {{"port", description}, {"baudRate", 9600}, {"parity", "None"}, {"stopBits", 1}, {"dataBits", 8}}),
      json("시리얼 포트 " + peer_.path() + " 연결 성공 (9600bps)").dump());
  EXPECT_EQ(invoke("is_connected"), "true");
  EXPECT_EQ(invoke("get_connection_type"), "\"serial\"");

  // Register 2 of the peer holds 1002 = 0x03EA.
  const json reply = json::parse(
      invoke("serial_transfer",
             {{"request", read_registers_request(1, 3, 2, 1)}, {"expectedLen", 7}, {"timeoutMs", 1000}}));
  // A Modbus RTU reply to a one-register read is slave id, function code, byte count, two data
  // bytes and two CRC bytes, so the value's high and low bytes sit at indexes 3 and 4.
  ASSERT_TRUE(reply.is_array()) << reply.dump();
  ASSERT_EQ(reply.size(), 7u);
  EXPECT_EQ(reply[3], 0x03);
  EXPECT_EQ(reply[4], 0xEA);

  EXPECT_EQ(invoke("disconnect_serial"), "null");
  EXPECT_EQ(invoke("is_connected"), "false");
  EXPECT_EQ(invoke("get_connection_type"), "null");
  // After disconnect, a transfer is refused with an error rather than attempted.
  EXPECT_EQ(invoke("serial_transfer", {{"request", json::array()}, {"expectedLen", 0}, {"timeoutMs", 10}}),
            "error: 시리얼 포트가 연결되지 않음");
}

// A roast poll keeps its pace while a backup is being written: the serial exchanges have their own thread.
TEST_F(SerialCommands, ASlowBackupNeverDelaysTheRoastPoll) {
  connect();
  std::promise<std::string> saved;
  call("save_local_backup", {{"logId", "log-7"}, {"logData", "{}"}},
       [&saved](std::string text) { saved.set_value(std::move(text)); });
  // The backup is now held inside its folder lookup, so every exchange below happens while it is
  // unfinished.
  ASSERT_TRUE(backup_folder_gate_.wait_for_someone()) << "the backup never started";

  for (int poll = 0; poll < 3; ++poll) {
    // With exceptions off, a non-JSON answer such as "<no answer>" parses to a discarded value,
    // which fails the array check below and prints the text.
    const json reply = json::parse(
        invoke("serial_transfer",
               {{"request", read_registers_request(1, 3, 2, 1)}, {"expectedLen", 7}, {"timeoutMs", 1000}}),
        nullptr, false);
    ASSERT_TRUE(reply.is_array() && reply.size() == 7u) << reply.dump();
    EXPECT_EQ(reply[4], 0xEA);
  }
  EXPECT_EQ(invoke("is_connected"), "true");
  const std::vector<std::string> before = answered();
  // No backup answer may have arrived yet; otherwise the polls could have waited for it.
  EXPECT_EQ(std::count(before.begin(), before.end(), "save_local_backup"), 0);

  backup_folder_gate_.open();
  auto done = saved.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // The saved backup's answer contains the log id followed by an underscore.
  EXPECT_NE(done.get().find("log-7_"), std::string::npos);
  // The backup answers last, after every serial call made while it was held.
  EXPECT_EQ(answered().back(), "save_local_backup");
}

TEST_F(SerialCommands, ConnectWithoutBaudRateRejectsWithoutOpeningThePort) {
  // The dispatcher's argument check rejects the call before the command runs, so the port stays
  // closed, as the next two calls confirm.
  EXPECT_EQ(invoke("connect_serial",
                   {{"port", peer_.path()}, {"parity", "none"}, {"stopBits", 1}, {"dataBits", 8}}),
            "error: invalid args `baudRate` for command `connect_serial`: missing required key baudRate");
  EXPECT_EQ(invoke("is_connected"), "false");
  EXPECT_EQ(invoke("get_connection_type"), "null");
}

TEST(TestPorts, ParsesPathsAndProducts) {
  // The two empty trailing items are skipped, and an item with no '=' or with nothing after it
  // gets an empty product, which describe_port shows as USB Serial.
  const auto ports = parse_test_ports("/dev/pts/3=Kaleido M2;/dev/pts/4=;/dev/pts/5;;");
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(serial::describe_port(ports[0]), "/dev/pts/3 (Kaleido M2)");
  EXPECT_EQ(serial::describe_port(ports[1]), "/dev/pts/4 (USB Serial)");
  EXPECT_EQ(serial::describe_port(ports[2]), "/dev/pts/5 (USB Serial)");
  EXPECT_TRUE(parse_test_ports("").empty());
}

}  // namespace
}  // namespace crema::host
