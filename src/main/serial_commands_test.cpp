#include "serial_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "command_dispatcher.hpp"
#include "modbus_pty_peer.hpp"
#include "task_queue.hpp"
#include "test_frames.hpp"
#include "test_ports.hpp"

namespace crema::host {
namespace {

using nlohmann::json;
using serial::testing::ModbusPtyPeer;
using serial::testing::read_registers_request;

// The page's calls through the same lanes as the program: the command thread and the worker pool.
class SerialCommands : public ::testing::Test {
 protected:
  SerialCommands()
      : serial_(std::make_shared<serial::FixedPortLister>(
            std::vector<serial::PortInfo>{{peer_.path(), true, "CH340"}})),
        dispatcher_(registry_,
                    {[this](auto job) { command_thread_.post(std::move(job)); },
                     [this](auto job) { workers_.post(std::move(job)); }, [](auto job) { job(); }}) {
    add_serial_commands(registry_, serial_);
  }

  std::string invoke(const std::string& cmd, const json& args = json::object()) {
    auto answer = std::make_shared<std::promise<std::string>>();
    dispatcher_.dispatch(json{{"cmd", cmd}, {"args", args}}.dump(), [answer](Result<json> r) {
      answer->set_value(r ? r.value().dump() : "error: " + r.error().message);
    });
    auto future = answer->get_future();
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return "<no answer>";
    return future.get();
  }

  ModbusPtyPeer peer_;
  serial::SerialService serial_;
  CommandRegistry registry_;
  TaskQueue command_thread_{1};
  TaskQueue workers_{2};
  CommandDispatcher dispatcher_;
};

TEST_F(SerialCommands, PageCallsReachThePortAndComeBackAsJson) {
  const std::string description = peer_.path() + " (CH340)";
  EXPECT_EQ(invoke("list_serial_ports"), json::array({description}).dump());
  EXPECT_EQ(invoke("auto_detect_roaster", {{"baudRate", 9600},
                                           {"parity", "none"},
                                           {"stopBits", 1},
                                           {"slaveId", 1},
                                           {"functionCode", 3},
                                           {"address", 0}}),
            json(description).dump());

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
  ASSERT_TRUE(reply.is_array()) << reply.dump();
  ASSERT_EQ(reply.size(), 7u);
  EXPECT_EQ(reply[3], 0x03);
  EXPECT_EQ(reply[4], 0xEA);

  EXPECT_EQ(invoke("disconnect_serial"), "null");
  EXPECT_EQ(invoke("is_connected"), "false");
  EXPECT_EQ(invoke("get_connection_type"), "null");
  EXPECT_EQ(invoke("serial_transfer", {{"request", json::array()}, {"expectedLen", 0}, {"timeoutMs", 10}}),
            "error: 시리얼 포트가 연결되지 않음");
}

TEST_F(SerialCommands, ConnectWithoutBaudRateRejectsWithoutOpeningThePort) {
  EXPECT_EQ(invoke("connect_serial",
                   {{"port", peer_.path()}, {"parity", "none"}, {"stopBits", 1}, {"dataBits", 8}}),
            "error: invalid args `baudRate` for command `connect_serial`: missing required key baudRate");
  EXPECT_EQ(invoke("is_connected"), "false");
  EXPECT_EQ(invoke("get_connection_type"), "null");
}

TEST(TestPorts, ParsesPathsAndProducts) {
  const auto ports = parse_test_ports("/dev/pts/3=Kaleido M2;/dev/pts/4=;/dev/pts/5;;");
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(serial::describe_port(ports[0]), "/dev/pts/3 (Kaleido M2)");
  EXPECT_EQ(serial::describe_port(ports[1]), "/dev/pts/4 (USB Serial)");
  EXPECT_EQ(serial::describe_port(ports[2]), "/dev/pts/5 (USB Serial)");
  EXPECT_TRUE(parse_test_ports("").empty());
}

}  // namespace
}  // namespace crema::host
