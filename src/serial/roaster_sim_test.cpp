// The service against the simulated roaster: replies paced like a real line, and faults made on request.
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "modbus_crc.hpp"
#include "roaster_sim_process.hpp"
#include "serial_service.hpp"
#include "test_frames.hpp"

namespace crema::serial {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::read_registers_request;
using testing::register_at;
using testing::RoasterSim;

// One register from address 0 of slave 1 with function 3. Its full reply is 7 bytes: id, function,
// byte count, two data bytes and two CRC bytes; two registers make 9.
const std::vector<uint8_t> kReadBt = read_registers_request(1, 3, 0, 1);

class RoasterSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto executable = RoasterSim::executable();
    // Without the simulator, each test is skipped rather than failed.
    if (!executable) GTEST_SKIP() << "CREMA_ROASTER_SIM is not set: this build has no roaster-sim to talk to";
    executable_ = *executable;
  }

  std::unique_ptr<RoasterSim> start(const std::vector<std::string>& args = {}) {
    return std::make_unique<RoasterSim>(executable_, args);
  }

  // A service connected to the simulator's pty.
  std::unique_ptr<SerialService> connect(const RoasterSim& sim) {
    // An empty fixed lister is enough, because connecting takes the path directly.
    auto service = std::make_unique<SerialService>(std::make_shared<FixedPortLister>());
    auto connected = service->connect_serial(sim.path(), 9600, "None", 1, 8);
    // ADD_FAILURE does not stop the test, so the service is returned even when connecting failed,
    // and the later checks report it.
    if (!connected) ADD_FAILURE() << connected.error().message;
    return service;
  }

  std::string executable_;
};

template <typename F>
milliseconds time_of(F&& run) {
  auto start = Clock::now();
  run();
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

TEST_F(RoasterSimTest, ReadsThePinnedTemperaturesWithBothFunctionCodes) {
  auto sim = start();
  sim->command("set bt 201.5");
  sim->command("set et 230.4");
  EXPECT_EQ(sim->command("get"), std::vector<std::string>{"BT 201.5 ET 230.4"});
  auto service = connect(*sim);
  for (uint8_t function : {3, 4}) {
    auto reply = service->serial_transfer(read_registers_request(1, function, 0, 2), 9, 1000);
    ASSERT_TRUE(reply) << reply.error().message;
    ASSERT_EQ(reply.value().size(), 9u);
    EXPECT_EQ(reply.value()[1], function);
    EXPECT_TRUE(modbus_crc_ok(reply.value()));
    // Temperatures come back in tenths: 201.5 is register 2015 and 230.4 is 2304.
    EXPECT_EQ(register_at(reply.value(), 0), 2015);
    EXPECT_EQ(register_at(reply.value(), 1), 2304);
  }
}

TEST_F(RoasterSimTest, AReplyInTwoPiecesArrivesWhole) {
  auto sim = start();
  sim->command("split 150");
  auto service = connect(*sim);
  // The reply comes in two pieces, yet the transfer still returns all 7 bytes.
  auto reply = service->serial_transfer(kReadBt, 7, 1000);
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply.value().size(), 7u);
  EXPECT_TRUE(modbus_crc_ok(reply.value()));
}

TEST_F(RoasterSimTest, AShortReplyIsReturnedAfterTheTimeout) {
  auto sim = start();
  sim->command("truncate 3");
  auto service = connect(*sim);
  Result<std::vector<uint8_t>> reply = Error{"not run"};
  // The simulator sends only 3 of the 7 bytes. The transfer waits out its 300 ms and returns the
  // short reply as a success, not an error.
  auto took = time_of([&] { reply = service->serial_transfer(kReadBt, 7, 300); });
  ASSERT_TRUE(reply) << reply.error().message;
  ASSERT_EQ(reply.value().size(), 3u);
  EXPECT_EQ(reply.value()[0], 1);
  EXPECT_EQ(reply.value()[1], 3);
  EXPECT_EQ(reply.value()[2], 2);
  EXPECT_GE(took, milliseconds(295));
  EXPECT_LT(took, milliseconds(3000));
}

TEST_F(RoasterSimTest, TimeoutsBelowFiftyMillisecondsCountAsFifty) {
  auto sim = start();
  sim->command("silence on");
  auto service = connect(*sim);
  Result<std::vector<uint8_t>> reply = Error{"not run"};
  // A 10 ms timeout is waited as 50 ms, and silence gives an empty reply, not an error.
  auto took = time_of([&] { reply = service->serial_transfer(kReadBt, 7, 10); });
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_TRUE(reply.value().empty());
  EXPECT_GE(took, milliseconds(50));
  EXPECT_LT(took, milliseconds(2000));
}

// The device vanishes while an exchange waits; the service reports it and serves the device when it is back.
TEST_F(RoasterSimTest, AnUnpluggedDeviceFailsExchangesUntilReconnected) {
  auto sim = start();
  sim->command("silence on");
  auto service = connect(*sim);
  // Started on its own thread, so the unplug can happen while it waits.
  auto waiting = std::async(std::launch::async, [&] { return service->serial_transfer(kReadBt, 7, 3000); });
  std::this_thread::sleep_for(milliseconds(200));
  sim->command("unplug");
  auto interrupted = waiting.get();
  // On a loaded machine the exchange may not have written yet when the device goes: then the write fails.
  if (!interrupted) {
    const std::string& message = interrupted.error().message;
    EXPECT_TRUE(message.rfind("시리얼 읽기 실패: ", 0) == 0 || message.rfind("시리얼 쓰기 실패: ", 0) == 0) << message;
  }

  // After the unplug, a new exchange fails with the write error, yet the service still reports
  // itself connected.
  auto next = service->serial_transfer(kReadBt, 7, 500);
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().message, "시리얼 쓰기 실패: Input/output error");
  EXPECT_TRUE(service->is_connected());

  sim->command("silence off");
  const std::string path = sim->replug();
  // The description text is accepted, because connecting cuts it back to the path.
  ASSERT_TRUE(service->connect_serial(path + " (USB Serial)", 9600, "None", 1, 8));
  auto back = service->serial_transfer(kReadBt, 7, 1000);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back.value().size(), 7u);
}

TEST_F(RoasterSimTest, ProbePassesOverExceptionRepliesAndPortsThatAreNotUsb) {
  auto refusing = start();
  // This device answers with exception replies, which the probe passes over.
  refusing->command("exception on 2");
  auto not_usb = start();
  auto roaster = start({"--slave", "1"});
  SerialService service(
      std::make_shared<FixedPortLister>(std::vector<PortInfo>{{refusing->path(), true, "Refusing"},
                                                              {not_usb->path(), false, ""},
                                                              {roaster->path(), true, "Roaster"}}));
  auto found = service.auto_detect_roaster(9600, "None", 1, 1, 3, 0);
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_EQ(found.value(), roaster->path() + " (Roaster)");

  SerialService only_refusing(
      std::make_shared<FixedPortLister>(std::vector<PortInfo>{{refusing->path(), true, "Refusing"}}));
  // Exception replies alone are not enough to find a roaster.
  auto none = only_refusing.auto_detect_roaster(9600, "None", 1, 1, 3, 0);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "로스터를 찾을 수 없습니다. USB 연결을 확인해주세요.");
}

}  // namespace
}  // namespace crema::serial
