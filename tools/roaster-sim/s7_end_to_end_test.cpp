// Runs the real roaster-sim executable as an S7 PLC and reads and writes it over a real socket with a small
// ISO-on-TCP client.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "s7_pdu.hpp"
#include "s7_test_requests.hpp"
#include "sim_process.hpp"
#include "unique_fd.hpp"

namespace crema::sim {
namespace {

using namespace s7_test;
using Lines = std::vector<std::string>;
using std::chrono::milliseconds;

// An S7 client as a reader on the network would be: connect, ask for the PDU size, then jobs one at a time.
class S7Client {
 public:
  // If connect fails the descriptor is reset, so connected() reports false and any later send
  // fails its assertion.
  explicit S7Client(int port) {
    fd_.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) fd_.reset();
  }

  // Connection request for rack 0, slot 1, then setup communication; true when both are answered.
  bool open() {
    // The confirm payload starts with its length byte, so the COTP connection-confirm code 0xD0
    // sits at index 1.
    send_frame(connection_request(0x01));
    Bytes confirm = frame();
    if (confirm.size() < 2 || confirm[1] != 0xD0) return false;
    // The session counts as open only when the answer is exactly 20 bytes with 0x03 as its second
    // byte.
    Bytes setup = job({0xF0, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0xE0});
    return setup.size() == 20 && setup[1] == 0x03;
  }

  // The S7 PDU of the answer, or nothing when none comes in time.
  Bytes job(const Bytes& params, const Bytes& data = {}, milliseconds timeout = milliseconds(2000)) {
    // Each job takes the next reference number, which wraps at 255 because reference_ is a
    // uint8_t.
    send_frame(cotp_data(s7_test::job(++reference_, params, data)));
    Bytes unit = frame(timeout);
    // Drops the three-byte COTP header. Anything shorter, including a timeout, gives an empty PDU.
    return unit.size() < 3 ? Bytes{} : Bytes(unit.begin() + 3, unit.end());
  }

  // Data part of a read or write acknowledgement.
  Bytes items(const Bytes& params, const Bytes& data = {}) {
    Bytes reply = job(params, data);
    // After the first 14 bytes there is one entry per item. A one-INT read gives 0xFF, 0x04, the
    // bit length 0x0010 and two data bytes; a write gives just 0xFF.
    return reply.size() < 14 ? Bytes{} : Bytes(reply.begin() + 14, reply.end());
  }

  bool connected() const { return static_cast<bool>(fd_); }

 private:
  void send_frame(const Bytes& payload) {
    Bytes wire = tpkt_frame(payload);
    // MSG_NOSIGNAL keeps a closed server from raising SIGPIPE, and a short send fails the test.
    ASSERT_EQ(send(fd_.get(), wire.data(), wire.size(), MSG_NOSIGNAL), static_cast<ssize_t>(wire.size()));
  }

  // One TPKT payload.
  Bytes frame(milliseconds timeout = milliseconds(2000)) {
    TpktReceiver receiver;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polls in 20 ms slices until the deadline. A closed or failing socket ends the wait at once
    // with an empty result.
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_.get(), POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      uint8_t chunk[512];
      ssize_t n = recv(fd_.get(), chunk, sizeof chunk, 0);
      if (n <= 0) return {};
      auto payloads = receiver.feed({chunk, static_cast<size_t>(n)});
      // Returns the first complete TPKT payload. A framing error also returns empty, and a chunk
      // that completes nothing keeps reading.
      if (!payloads || !payloads.value().empty()) return payloads ? payloads.value().front() : Bytes{};
    }
    return {};
  }

  UniqueFd fd_;
  uint8_t reference_ = 0;
};

float real_at(const Bytes& data, size_t at) {
  // Four bytes, high byte first, reinterpreted as an IEEE float.
  return std::bit_cast<float>((uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                              (uint32_t{data[at + 2]} << 8) | data[at + 3]);
}

int listen_port(const std::string& line) {
  // Returns 0 when the first line is not a loopback LISTEN line, which start() asserts against.
  return line.starts_with("LISTEN 127.0.0.1:") ? std::stoi(line.substr(line.rfind(':') + 1)) : 0;
}

class S7EndToEndTest : public ::testing::Test {
 protected:
  void start(std::vector<std::string> args) {
    // Runs the simulator as the s7 subcommand, with the test's options after it.
    args.insert(args.begin(), "s7");
    sim_ = std::make_unique<SimProcess>(args);
    port_ = listen_port(sim_->line());
    ASSERT_NE(port_, 0) << "no LISTEN line";
  }
  Lines command(const std::string& text) { return sim_->command(text); }

  std::unique_ptr<SimProcess> sim_;
  int port_ = 0;
};

TEST_F(S7EndToEndTest, GiesenReadsMatchGetAndSettingsTakeWrites) {
  start({});
  ASSERT_EQ(command("set bt 187.3"), Lines{"OK"});
  ASSERT_EQ(command("set et 215.9"), Lines{"OK"});
  ASSERT_EQ(command("get"), (Lines{"BT 187.3 ET 215.9", "OK"}));
  // The two clients are connected at the same time, so a write from one must show up in reads by
  // the other.
  S7Client first(port_);
  S7Client second(port_);
  ASSERT_TRUE(first.open());
  ASSERT_TRUE(second.open());
  // The parameters start with the function and the item count (0x04 read, 2 items). Each REAL item
  // comes back as 4 header bytes and 4 data bytes, so two items give 16 bytes, with the values at
  // offsets 4 and 12.
  Bytes temperatures = first.items(Bytes{0x04, 0x02} + item(s7::kReal, 1, 4, 10) + item(s7::kReal, 1, 4, 6));
  ASSERT_EQ(temperatures.size(), 16u);
  EXPECT_FLOAT_EQ(real_at(temperatures, 4), 187.3f);
  EXPECT_FLOAT_EQ(real_at(temperatures, 12), 215.9f);

  Bytes burner_70 = {0x00, 0x04, 0x00, 0x10, 0x00, 70};
  // The write data is the same 4-byte header with a 16-bit bit length, then 70 high byte first. A
  // single 0xFF acknowledges it.
  EXPECT_EQ(second.items(Bytes{0x05, 0x01} + item(s7::kInt, 1, 2, 14), burner_70), Bytes{0xFF});
  Bytes burner = Bytes{0x04, 0x02} + item(s7::kInt, 1, 2, 14) + item(s7::kInt, 1, 4, 18);
  // Both the setting at DB2.14 and the burner reading at DB4.18, which follows it, show 70.
  EXPECT_EQ(first.items(burner), (Bytes{0xFF, 0x04, 0x00, 0x10, 0x00, 70, 0xFF, 0x04, 0x00, 0x10, 0x00, 70}));
  EXPECT_EQ(command("writes"), (Lines{"DB2.14 70", "OK"}));
  ASSERT_EQ(command("release"), Lines{"OK"});
  // release clears the writes, so both go back to the Giesen starting burner value of 50.
  EXPECT_EQ(first.items(burner), (Bytes{0xFF, 0x04, 0x00, 0x10, 0x00, 50, 0xFF, 0x04, 0x00, 0x10, 0x00, 50}));
  // DB3 is not in the Giesen layout, so the item comes back with code 0x0A and zero length instead
  // of data.
  EXPECT_EQ(first.items(Bytes{0x04, 0x01} + item(s7::kInt, 1, 3, 116)), (Bytes{0x0A, 0x00, 0x00, 0x00}));
}

TEST_F(S7EndToEndTest, PresentsAnS7CatalogueRow) {
  // Bühler RM_60-240: BT DB84 @8, ET DB1630 @346, inlet temperature DB84 @100, pressure DB1652 @40, all REAL.
  start({"--brand", "Bühler", "--model", "RM_60-240", "--catalog", ROASTER_SIM_CATALOG});
  ASSERT_EQ(command("set bt 201.5"), Lines{"OK"});
  ASSERT_EQ(command("set et 233.25"), Lines{"OK"});
  S7Client client(port_);
  ASSERT_TRUE(client.open());
  // Four REAL items of 8 bytes each make 32 bytes, with values at 4, 12, 20 and 28. The inlet
  // temperature follows ET, and the pressure reads the steady 50.
  Bytes data = client.items(Bytes{0x04, 0x04} + item(s7::kReal, 1, 84, 8) + item(s7::kReal, 1, 1630, 346) +
                            item(s7::kReal, 1, 84, 100) + item(s7::kReal, 1, 1652, 40));
  ASSERT_EQ(data.size(), 32u);
  EXPECT_FLOAT_EQ(real_at(data, 4), 201.5f);
  EXPECT_FLOAT_EQ(real_at(data, 12), 233.25f);
  EXPECT_FLOAT_EQ(real_at(data, 20), 233.25f);
  EXPECT_FLOAT_EQ(real_at(data, 28), 50.0f);
}

TEST_F(S7EndToEndTest, StallAndSilenceTimeOutAtTheClient) {
  start({});
  ASSERT_EQ(command("stall on"), Lines{"OK"});
  S7Client stalled(port_);
  ASSERT_TRUE(stalled.connected()) << "the socket still connects";
  // Under stall the socket is still accepted, but the connection request gets no answer, and open
  // gives up after frame's 2 s timeout.
  EXPECT_FALSE(stalled.open()) << "but the connection request goes unanswered";
  ASSERT_EQ(command("stall off"), Lines{"OK"});

  S7Client client(port_);
  ASSERT_TRUE(client.open());
  ASSERT_EQ(command("silence on"), Lines{"OK"});
  Bytes read = Bytes{0x04, 0x01} + item(s7::kInt, 1, 2, 18);
  // With silence on the job gets no answer; the 300 ms timeout keeps this check short.
  EXPECT_TRUE(client.job(read, {}, milliseconds(300)).empty());
  ASSERT_EQ(command("silence off"), Lines{"OK"});
  // The drum speed at DB2.18 still holds its starting value of 45.
  EXPECT_EQ(client.items(read), (Bytes{0xFF, 0x04, 0x00, 0x10, 0x00, 45}));
  // Modbus exception faults are refused in S7 mode.
  EXPECT_EQ(command("exception on 2"), Lines{"ERR exception does not apply to S7"});
}

TEST_F(S7EndToEndTest, RefusesBadOptionsBeforeListening) {
  for (Lines args : {Lines{"s7", "--layout", "probat"},
                     {"s7", "--brand", "Atilla", "--model", "GOLD_plus_7''"},
                     {"s7", "--layout", "giesen", "--brand", "Giesen", "--model", "W15A"},
                     {"s7", "--slave", "1"}}) {
    // Each option set is refused before the listener opens: no first line and exit code 2.
    SimProcess sim(args);
    EXPECT_EQ(sim.line(), "") << args[1];
    EXPECT_EQ(sim.wait_exit(), 2) << args[1];
  }
}

}  // namespace
}  // namespace crema::sim
