// Runs the real roaster-sim executable as a Modbus-TCP server and talks to it through libmodbus, and through
// plain sockets where the socket faults are the point.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "sim_process.hpp"
#include "unique_fd.hpp"

namespace crema::sim {
namespace {

using Lines = std::vector<std::string>;
using Words = std::vector<uint16_t>;
using ModbusClient = std::unique_ptr<modbus_t, decltype(&modbus_free)>;

// The port of a "LISTEN 127.0.0.1:<port>" line, or 0.
int listen_port(const std::string& line) {
  // Only an IPv4 loopback line counts; any other first line gives 0, which start() rejects.
  if (!line.starts_with("LISTEN 127.0.0.1:")) return 0;
  return std::stoi(line.substr(line.rfind(':') + 1));
}

ModbusClient client(int port, int slave = 1, uint32_t timeout_ms = 1000) {
  ModbusClient m(modbus_new_tcp("127.0.0.1", port), modbus_free);
  modbus_set_slave(m.get(), slave);
  // libmodbus takes the response time-out as seconds and microseconds, so milliseconds are scaled
  // by 1000.
  modbus_set_response_timeout(m.get(), 0, timeout_ms * 1000);
  return m;
}

// The registers read, or the errno of the failure.
struct Read {
  Words words;
  int error = 0;
};

Read read_holding(modbus_t* m, int address, int count) {
  Read r{Words(count)};
  // On a short or failed read the words are dropped and errno is kept, which libmodbus sets to its
  // own codes for exception replies.
  if (modbus_read_registers(m, address, count, r.words.data()) != count) r = {{}, errno};
  return r;
}

UniqueFd raw_connection(int port) {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connect resets the descriptor, so callers test the result for truth.
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) fd.reset();
  return fd;
}

class TcpEndToEndTest : public ::testing::Test {
 protected:
  void start(std::vector<std::string> args) {
    // The executable's tcp mode is always selected, and its first stdout line must announce the
    // port.
    args.insert(args.begin(), "tcp");
    sim_ = std::make_unique<SimProcess>(args);
    port_ = listen_port(sim_->line());
    ASSERT_NE(port_, 0) << "no LISTEN line";
  }
  Lines command(const std::string& text) { return sim_->command(text); }

  std::unique_ptr<SimProcess> sim_;
  int port_ = 0;
};

TEST_F(TcpEndToEndTest, ServesSeveralClientsThatReadWhatGetShows) {
  start({});
  ASSERT_EQ(command("set bt 187.3"), Lines{"OK"});
  ASSERT_EQ(command("set et 215.9"), Lines{"OK"});
  ASSERT_EQ(command("get"), (Lines{"BT 187.3 ET 215.9", "OK"}));
  ModbusClient first = client(port_);
  ModbusClient second = client(port_);
  ASSERT_EQ(modbus_connect(first.get()), 0);
  ASSERT_EQ(modbus_connect(second.get()), 0);
  for (modbus_t* m : {first.get(), second.get(), first.get()}) {
    Read r = read_holding(m, 0, 6);
    ASSERT_EQ(r.error, 0) << modbus_strerror(r.error);
    // Holding registers 0 and 1 hold BT and ET in tenths (187.3 gives 1873), and 2 to 5 the same
    // values as floats, high word first.
    EXPECT_EQ(r.words[0], 1873);
    EXPECT_EQ(r.words[1], 2159);
    EXPECT_FLOAT_EQ(modbus_get_float_abcd(&r.words[2]), 187.3f);
    EXPECT_FLOAT_EQ(modbus_get_float_abcd(&r.words[4]), 215.9f);
  }
  Words input(2);
  ASSERT_EQ(modbus_read_input_registers(second.get(), 0, 2, input.data()), 2);
  // Input registers 0 and 1 carry the same tenths as holding registers 0 and 1.
  EXPECT_EQ(input, (Words{1873, 2159}));
}

TEST_F(TcpEndToEndTest, WritesReadBackAndAreListedUntilRelease) {
  // Atilla GOLD plus 7" II Control: BT float at 2000, gas as an int at 2100 (a steady 50).
  start({"--brand", "Atilla", "--model", "GOLD_plus_7''_II_Control", "--catalog", ROASTER_SIM_CATALOG});
  ModbusClient m = client(port_);
  ASSERT_EQ(modbus_connect(m.get()), 0);
  EXPECT_EQ(read_holding(m.get(), 2100, 1).words, Words{50});
  ASSERT_EQ(modbus_write_register(m.get(), 2100, 70), 1);
  // 182.5 as a float, high word first (this libmodbus's modbus_set_float_abcd swaps the bytes of each word).
  Words setpoint{0x4336, 0x8000};
  ASSERT_EQ(modbus_write_registers(m.get(), 3000, 2, setpoint.data()), 2);
  EXPECT_EQ(read_holding(m.get(), 2100, 1).words, Words{70});
  Read back = read_holding(m.get(), 3000, 2);
  ASSERT_EQ(back.error, 0);
  EXPECT_FLOAT_EQ(modbus_get_float_abcd(back.words.data()), 182.5f);
  // The listing shows each written register separately: 17206 is 0x4336 and 32768 is 0x8000, the
  // two halves of the setpoint.
  EXPECT_EQ(command("writes"), (Lines{"1:2100 70", "1:3000 17206", "1:3001 32768", "OK"}));
  ASSERT_EQ(command("release"), Lines{"OK"});
  // Release restores the steady 50 at 2100.
  EXPECT_EQ(read_holding(m.get(), 2100, 1).words, Words{50});
  EXPECT_EQ(command("writes"), Lines{"OK"});
}

TEST_F(TcpEndToEndTest, ExceptionsReachTheClient) {
  start({"--slave", "3"});
  ModbusClient other_unit = client(port_, 1);
  ASSERT_EQ(modbus_connect(other_unit.get()), 0);
  // With the server on unit 3, a request to unit 1 gets the gateway-target exception.
  EXPECT_EQ(read_holding(other_unit.get(), 0, 1).error, EMBXGTAR);
  ModbusClient m = client(port_, 3);
  ASSERT_EQ(modbus_connect(m.get()), 0);
  // Two registers from 65535 run past the end of the address space, giving an illegal-address
  // exception.
  EXPECT_EQ(read_holding(m.get(), 65535, 2).error, EMBXILADD);
  ASSERT_EQ(command("exception on 4"), Lines{"OK"});
  // Exception code 4 comes back as the server-failure error.
  EXPECT_EQ(modbus_write_register(m.get(), 10, 1), -1);
  EXPECT_EQ(errno, EMBXSFAIL);
  ASSERT_EQ(command("exception off"), Lines{"OK"});
  EXPECT_EQ(read_holding(m.get(), 0, 1).error, 0);
}

TEST_F(TcpEndToEndTest, SilenceDropAndStallTimeOutAtTheClient) {
  start({});
  ModbusClient m = client(port_, 1, 200);
  ASSERT_EQ(modbus_connect(m.get()), 0);
  // Each fault must make a read miss the 200 ms client time-out; a 600 ms delay is longer than
  // that.
  for (const char* fault : {"silence on", "drop 1", "stall on", "delay 600"}) {
    ASSERT_EQ(command(fault), Lines{"OK"}) << fault;
    EXPECT_EQ(read_holding(m.get(), 0, 1).error, ETIMEDOUT) << fault;
    // All three switches are turned off after each fault, whichever one was on, so the next case
    // starts clear.
    ASSERT_EQ(command("silence off"), Lines{"OK"});
    ASSERT_EQ(command("stall off"), Lines{"OK"});
    ASSERT_EQ(command("delay off"), Lines{"OK"});
    // A late reply to the request that timed out may still be on its way; a fresh connection is clean.
    modbus_close(m.get());
    ASSERT_EQ(modbus_connect(m.get()), 0);
    EXPECT_EQ(read_holding(m.get(), 0, 1).error, 0) << "after " << fault;
  }
}

TEST_F(TcpEndToEndTest, RefuseAndResetReachTheClientAsSocketErrors) {
  start({});
  ASSERT_EQ(command("refuse on"), Lines{"OK"});
  ModbusClient m = client(port_);
  // While refusing, connecting fails with ECONNREFUSED.
  EXPECT_EQ(modbus_connect(m.get()), -1);
  EXPECT_EQ(errno, ECONNREFUSED);
  ASSERT_EQ(command("refuse off"), Lines{"OK"});
  ASSERT_EQ(modbus_connect(m.get()), 0) << "listening again on the same port";
  EXPECT_EQ(read_holding(m.get(), 0, 1).error, 0);

  UniqueFd raw = raw_connection(port_);
  ASSERT_TRUE(raw);
  ASSERT_EQ(command("reset"), Lines{"OK"});
  pollfd p{raw.get(), POLLIN, 0};
  // A reset makes the raw socket readable, and reading it then fails with ECONNRESET.
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  char byte;
  EXPECT_EQ(recv(raw.get(), &byte, 1, 0), -1);
  EXPECT_EQ(errno, ECONNRESET);
}

TEST_F(TcpEndToEndTest, ClosesAConnectionThatSendsNoModbus) {
  start({});
  UniqueFd raw = raw_connection(port_);
  ASSERT_TRUE(raw);
  const char garbage[] = "GET / HTTP/1.1\r\n\r\n";
  ASSERT_EQ(send(raw.get(), garbage, sizeof garbage - 1, 0), static_cast<ssize_t>(sizeof garbage - 1));
  pollfd p{raw.get(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  char byte;
  // A recv of 0 is an orderly close: the server ended this connection instead of resetting it.
  EXPECT_EQ(recv(raw.get(), &byte, 1, 0), 0);
  ModbusClient m = client(port_);
  ASSERT_EQ(modbus_connect(m.get()), 0);
  EXPECT_EQ(read_holding(m.get(), 0, 1).error, 0) << "other clients are served on";
}

TEST_F(TcpEndToEndTest, RefusesBadOptionsBeforeListening) {
  // Each option set is invalid, so the process must exit with status 2 before any LISTEN line.
  for (Lines args : {Lines{"tcp", "--listen", "localhost"},
                     {"tcp", "--port", "65536"},
                     {"tcp", "--map", "x.json", "--brand", "Atilla", "--model", "GOLD_plus_7''"},
                     {"tcp", "--brand", "Giesen", "--model", "W15A"}}) {
    SimProcess sim(args);
    EXPECT_EQ(sim.line(), "") << args[1];
    EXPECT_EQ(sim.wait_exit(), 2) << args[1];
  }
}

}  // namespace
}  // namespace crema::sim
