/*
 * Tests SerialService end to end against pty-backed peers. FixedPortLister and FailingPortLister
 * feed the listing command, ModbusPtyPeer answers register reads over a pty, and
 * LibmodbusRtuServer provides an independent Modbus server. Requests come from
 * read_registers_request, and replies are checked with modbus_crc_ok and register_at. Each test
 * builds its own service and peer, so no state carries over between tests.
 */
#include "serial_service.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <thread>

#include "libmodbus_rtu_server.hpp"
#include "line_speed.hpp"
#include "modbus_crc.hpp"
#include "modbus_pty_peer.hpp"
#include "test_frames.hpp"

namespace crema::serial {
namespace {

using crema::testing::PtyPair;
using testing::LibmodbusRtuServer;
using testing::ModbusPtyPeer;
using testing::read_registers_request;
using testing::register_at;

// Must match, character for character, the text serial_transfer returns when no port is open.
const std::string kNotConnected = "시리얼 포트가 연결되지 않음";

class FailingPortLister : public PortLister {
 public:
  // Always fails, so the test can check that the lister's reason passes through after the
  // service's prefix.
  Result<std::vector<PortInfo>> list_ports() override { return Error{"Permission denied"}; }
};

SerialService make_service() {
  // The tests give device paths directly, so what this lister holds plays no part.
  return SerialService(std::make_shared<FixedPortLister>());
}

TEST(SerialService, ListsDescriptionsInTheListersOrder) {
  SerialService service(std::make_shared<FixedPortLister>(std::vector<PortInfo>{
      {"/dev/ttyUSB1", true, "CH340"}, {"/dev/ttyS0", false, ""}, {"/dev/ttyUSB0", true, ""}}));
  auto listed = service.list_serial_ports();
  ASSERT_TRUE(listed);
  // A named USB product goes in brackets, a USB port without a name gets "(USB Serial)", and a
  // non-USB port stays a bare path; the order follows the lister and is not sorted.
  EXPECT_EQ(listed.value(),
            (std::vector<std::string>{"/dev/ttyUSB1 (CH340)", "/dev/ttyS0", "/dev/ttyUSB0 (USB Serial)"}));

  SerialService broken(std::make_shared<FailingPortLister>());
  auto failed = broken.list_serial_ports();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "포트 목록 조회 실패: Permission denied");
}

// The independent peer: libmodbus's own RTU server answers a real read request through the service.
TEST(SerialService, ReadsRegistersFromLibmodbusThroughADescriptionText) {
  LibmodbusRtuServer server;
  auto service = make_service();
  // The description form that the listing produces, to check that connect strips it back to the
  // path.
  auto connected = service.connect_serial(server.path() + " (USB Serial)", 9600, "None", 1, 8);
  ASSERT_TRUE(connected) << connected.error().message;
  EXPECT_EQ(connected.value(), "시리얼 포트 " + server.path() + " 연결 성공 (9600bps)");

  for (uint8_t function : {3, 4}) {
    // Reading 3 registers from address 2 gives slave, function, byte count, 6 data bytes and 2 CRC
    // bytes: 11 in all, matching read_reply_size(3).
    auto reply = service.serial_transfer(read_registers_request(1, function, 2, 3), 11, 1000);
    ASSERT_TRUE(reply) << reply.error().message;
    ASSERT_EQ(reply.value().size(), 11u);
    EXPECT_EQ(reply.value()[0], 1);
    EXPECT_EQ(reply.value()[1], function);
    // Two bytes per register, so 3 registers give a byte count of 6.
    EXPECT_EQ(reply.value()[2], 6);
    EXPECT_TRUE(modbus_crc_ok(reply.value()));
    for (size_t i = 0; i < 3; ++i)
      EXPECT_EQ(register_at(reply.value(), i), LibmodbusRtuServer::register_value(2 + i));
  }
}

TEST(SerialService, ConnectionStateFollowsConnectAndDisconnect) {
  ModbusPtyPeer peer;
  auto service = make_service();
  EXPECT_FALSE(service.is_connected());
  EXPECT_EQ(service.get_connection_type(), std::nullopt);
  // Before any connect, the exchange fails with the not-connected text instead of touching a port.
  auto idle = service.serial_transfer(read_registers_request(1, 3, 0, 1), 7, 100);
  ASSERT_FALSE(idle);
  EXPECT_EQ(idle.error().message, kNotConnected);

  service.disconnect_serial();  // harmless with nothing open
  ASSERT_TRUE(service.connect_serial(peer.path(), 9600, "None", 1, 8));
  EXPECT_TRUE(service.is_connected());
  EXPECT_EQ(service.get_connection_type(), "serial");
  // A successful exchange right after connect shows the port in the slot is live.
  EXPECT_TRUE(service.serial_transfer(read_registers_request(1, 3, 0, 1), 7, 1000));

  service.disconnect_serial();
  EXPECT_FALSE(service.is_connected());
  EXPECT_EQ(service.get_connection_type(), std::nullopt);
  auto after = service.serial_transfer(read_registers_request(1, 3, 0, 1), 7, 100);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().message, kNotConnected);
}

TEST(SerialService, FailedConnectKeepsThePortThatWasOpen) {
  ModbusPtyPeer peer;
  auto service = make_service();
  ASSERT_TRUE(service.connect_serial(peer.path(), 9600, "None", 1, 8));
  // The missing device fails at open, before the slot is touched, so the first port stays in
  // place.
  auto failed = service.connect_serial("/dev/crema-no-such-port (USB Serial)", 9600, "None", 1, 8);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "시리얼 연결 실패: No such file or directory");
  EXPECT_TRUE(service.is_connected());
  // This reply comes over the port opened first, which proves it survived the failed connect.
  auto reply = service.serial_transfer(read_registers_request(1, 3, 5, 1), 7, 1000);
  ASSERT_TRUE(reply) << reply.error().message;
  ASSERT_EQ(reply.value().size(), 7u);
  EXPECT_EQ(register_at(reply.value(), 0), 1005);
}

// Parity enable and character size vanish on a pty; odd parity, stop bits and speed stay visible.
TEST(SerialService, ConnectTakesParityInAnyCaseAndMapsStopBits) {
  struct Case {
    std::string parity;
    uint8_t stop_bits;
    uint32_t baud;
    bool parodd;
    bool cstopb;
  };
  // Stop bits 2 and 0 both set CSTOPB, and "oddly" is not taken as odd. Data bits are fixed at 7,
  // which a pty does not keep.
  const Case cases[] = {
      {"odd", 1, 9600, true, false},   {"Odd", 2, 19200, true, true},    {"ODD", 0, 38400, true, true},
      {"even", 1, 9600, false, false}, {"None", 2, 115200, false, true}, {"oddly", 1, 250000, false, false},
  };
  for (const auto& c : cases) {
    PtyPair pty;
    auto service = make_service();
    ASSERT_TRUE(service.connect_serial(pty.path(), c.baud, c.parity, c.stop_bits, 7)) << c.parity;
    termios line = pty.line();
    EXPECT_EQ((line.c_cflag & PARODD) != 0, c.parodd) << c.parity;
    EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.cstopb) << int(c.stop_bits);
    // The speed is read from the master end, so it reflects the line's setting.
    auto speed = get_line_speed(pty.master());
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed.value(), c.baud);
  }
}

TEST(SerialService, ExpectedLengthZeroWritesAndLeavesTheReplyUnread) {
  ModbusPtyPeer peer;
  auto service = make_service();
  ASSERT_TRUE(service.connect_serial(peer.path(), 9600, "None", 1, 8));
  // With expected_len 0, transfer returns after writing and draining and never reads.
  auto reply = service.serial_transfer(read_registers_request(1, 3, 0, 1), 0, 1000);
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_TRUE(reply.value().empty());

  // The peer's 7-byte answer still waits in the line's input queue.
  UniqueFd look(::open(peer.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
  ASSERT_TRUE(look);
  int queued = 0;
  // Checks for up to 200 × 5 ms = 1 s for the peer's 7-byte reply to land.
  for (int i = 0; i < 200 && queued < 7; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(::ioctl(look.get(), FIONREAD, &queued), 0);
  }
  EXPECT_EQ(queued, 7);
  // A count of one request shows the exchange wrote once and did not repeat.
  EXPECT_EQ(peer.requests_seen(), 1);
}

// Each thread asks for its own register; an interleaved exchange would hand it another thread's answer.
TEST(SerialService, ConcurrentTransfersTakeTurns) {
  LibmodbusRtuServer server;
  auto service = make_service();
  ASSERT_TRUE(service.connect_serial(server.path(), 9600, "None", 1, 8));
  // 4 threads × 15 rounds = 60 exchanges, each thread reading its own address from 1 to 4.
  constexpr int kThreads = 4;
  constexpr int kRounds = 15;
  std::vector<std::vector<std::string>> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const uint16_t address = static_cast<uint16_t>(t + 1);
      for (int round = 0; round < kRounds; ++round) {
        auto reply = service.serial_transfer(read_registers_request(1, 3, address, 1), 7, 1000);
        if (!reply) {
          // Each thread writes only to its own vector, and the results are checked with gtest on
          // the main thread after join.
          failures[t].push_back(reply.error().message);
        } else if (reply.value().size() != 7 || !modbus_crc_ok(reply.value()) ||
                   register_at(reply.value(), 0) != LibmodbusRtuServer::register_value(address)) {
          failures[t].push_back("wrong reply in round " + std::to_string(round));
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_TRUE(failures[t].empty()) << "thread " << t << ": " << failures[t][0];
}

}  // namespace
}  // namespace crema::serial
