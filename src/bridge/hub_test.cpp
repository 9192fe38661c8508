/*
 * Tests the hub by driving it with JSON text frames from a single fake peer and reading back what
 * the hub sends that peer. Roasters are fake links, made by a factory lambda that counts its calls
 * and shares one read budget with every link it creates. Asynchronous work runs on a test-owned
 * io_context that each test pumps until the expected messages arrive. The tests cover the hello
 * reply, malformed frames, streaming, retries and reconnects, switching targets, disconnects, plan
 * errors, control acknowledgements and the last peer leaving.
 */
#include "hub.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/io_context.hpp>

#include "protocol.hpp"

namespace crema::bridge {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Keeps each frame the hub sends, parsed back into JSON, so tests can compare whole messages.
// of_type picks the frames whose "type" field matches, in the order they were sent.
struct FakePeer : Peer {
  void send(std::string text) override { sent.push_back(json::parse(text)); }
  std::vector<json> of_type(const std::string& type) const {
    std::vector<json> out;
    for (const json& m : sent) {
      if (m["type"] == type) out.push_back(m);
    }
    return out;
  }
  std::vector<json> sent;
};

// A roaster whose BT is the target's port (so tests can tell targets apart), failing when told to.
struct FakeLink : RoasterLink {
  // The counter is shared with the fixture and with every link the factory opens, so a budget set
  // before connecting also covers the links opened on reconnect.
  FakeLink(int port, std::shared_ptr<std::atomic<int>> reads_left)
      : port(port), reads_left(std::move(reads_left)) {}
  Result<Values> read() override {
    // fetch_sub returns the value before the decrement. With a budget of 1, the first read sees 1
    // and returns values; the second sees 0 and fails. Once the counter is negative, every later
    // read fails, including reads on reconnected links.
    if (reads_left->fetch_sub(1) <= 0) return Error{"read ECONNRESET 127.0.0.1:" + std::to_string(port)};
    Values v;
    v.bt = port;
    v.et = 150.5;
    v.burner = 40;
    v.extras.emplace_back("inletTemp", 210);
    return v;
  }
  WriteOutcome write(Control control, double value) override {
    // Drum speed is refused outright. Gas and airflow are accepted, and verified only below 100:
    // airflow 120 gives ok without verified, and gas 55 gives both.
    if (control == Control::DrumSpeed) return {false, false, no_write_location_text(control)};
    return {true, value < 100, ""};
  }
  int port;
  std::shared_ptr<std::atomic<int>> reads_left;
};

class HubTest : public ::testing::Test {
 protected:
  // The budget of 1000 reads keeps reads succeeding for the length of a test unless the test
  // lowers it. The factory fails any target whose ip is "unreachable" and otherwise gives a
  // FakeLink whose BT is the target's port.
  HubTest()
      : reads_left(std::make_shared<std::atomic<int>>(1000)),
        hub(io.get_executor(), LinkSettings{}, PollTiming{20ms, 30ms},
            [this](const Target& target, const LinkSettings&) -> Result<std::unique_ptr<RoasterLink>> {
              ++opens;
              if (target.ip == "unreachable") return Error{"connect ECONNREFUSED 127.0.0.1:1"};
              return std::unique_ptr<RoasterLink>(new FakeLink(target.port, reads_left));
            }) {
    // The peer joins before any test body runs, so every reply in these tests goes to it.
    hub.join(peer);
  }

  void text(const std::string& message) { hub.on_text(peer, message); }

  // Runs posted events until `done` holds, or fails after two seconds.
  template <typename Pred>
  void pump_until(Pred done) {
    // Each pass runs at most one handler, waiting up to 10 ms. A run that finds no work stops the
    // context, and a stopped context returns at once until it is restarted.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "timed out";
      io.run_one_for(10ms);
      if (io.stopped()) io.restart();
    }
  }

  // A minimal Modbus TCP plan with only a BT register at address 0.
  void connect_modbus(const std::string& ip, int port) {
    text(json{{"type", "connect"},
              {"ip", ip},
              {"port", port},
              {"protocol", "modbus-tcp"},
              {"registers", {{"bt", {{"address", 0}}}}}}
             .dump());
  }

  boost::asio::io_context io;
  std::shared_ptr<std::atomic<int>> reads_left;
  std::atomic<int> opens{0};
  std::shared_ptr<FakePeer> peer = std::make_shared<FakePeer>();
  // The hub is declared last, so io, the read budget, the open counter and the peer all exist
  // before its constructor uses them, and the hub is destroyed before any of them.
  Hub hub;
};

TEST_F(HubTest, HelloIsAnsweredWithTheProtocolVersion) {
  text(R"({"type":"hello","protocolVersion":1})");
  ASSERT_EQ(peer->sent.size(), 1u);
  EXPECT_EQ(peer->sent[0], (json{{"type", "hello"}, {"version", 1}}));
}

// The 200000 open brackets exercise the nesting limit on a frame far larger than any real one.
// io.poll runs any handlers that are ready, so an error answered asynchronously is also caught
// before the size check.
TEST_F(HubTest, FramesThatAreNotMessagesAreAnsweredWithAnError) {
  const std::string deep(200000, '[');
  struct Case {
    std::string frame;
    const char* answer;
  };
  const Case cases[] = {
      {"not json", kNotAMessage},
      {"[1,2]", kNotAMessage},
      {"{\"type\":5}", kNotAMessage},
      {"{}", kNotAMessage},
      {R"({"type":"hello","x":)" + std::string(65, '[') + std::string(65, ']') + "}", kNestedTooDeeply},
      {R"({"type":"connect","registers":)" + deep, kNestedTooDeeply},
      {"{\"type\":\"subscribe\"}", kUnknownMessage},
      {"{\"type\":\"control\"}", kBadControl},
      {R"({"type":"control","control":"steam","value":1})", kBadControl},
      {R"({"type":"control","control":"gas","value":"high"})", kBadControl},
  };
  for (const auto& c : cases) {
    peer->sent.clear();
    text(c.frame);
    io.poll();
    ASSERT_EQ(peer->sent.size(), 1u) << c.frame.substr(0, 60);
    EXPECT_EQ(peer->sent[0], (json{{"type", "error"}, {"message", c.answer}})) << c.frame.substr(0, 60);
  }
  // None of the rejected frames may start a connection.
  EXPECT_EQ(hub.status().state, "idle");
}

TEST_F(HubTest, ConnectStreamsDataFromTheRoaster) {
  connect_modbus("127.0.0.1", 502);
  // Waiting for two data frames shows that polling repeats rather than reading once.
  pump_until([&] { return peer->of_type("data").size() >= 2; });
  EXPECT_EQ(peer->sent.front()["type"], "connected");
  const json data = peer->of_type("data").front();
  // FakeLink reports the target's port as BT. It leaves drumSpeed unset, so the hub must omit that
  // key rather than send a null.
  EXPECT_EQ(data["bt"], 502);
  EXPECT_EQ(data["et"], 150.5);
  EXPECT_EQ(data["burner"], 40);
  EXPECT_FALSE(data.contains("drumSpeed"));
  EXPECT_EQ(data["extras"], json::parse(R"([{"key":"inletTemp","value":210}])"));
  EXPECT_TRUE(data["timestamp"].is_number_integer());
  EXPECT_EQ(hub.status().state, "connected");
}

TEST_F(HubTest, UnreachableRoasterIsReportedOnceWhileRetrying) {
  connect_modbus("unreachable", 1);
  // Three opens show the hub keeps retrying. The following poll flushes any frames still queued,
  // so the single-error check also covers the retries.
  pump_until([&] { return opens >= 3; });
  io.poll();
  ASSERT_EQ(peer->sent.size(), 1u);
  EXPECT_EQ(peer->sent[0], (json{{"type", "error"}, {"message", "connect ECONNREFUSED 127.0.0.1:1"}}));
}

TEST_F(HubTest, LostRoasterIsReportedThenReconnected) {
  *reads_left = 1;
  connect_modbus("127.0.0.1", 502);
  pump_until([&] { return peer->of_type("connected").size() >= 2; });
  std::vector<std::string> types;
  for (const json& m : peer->sent) types.push_back(m["type"]);
  const std::vector<std::string> expected{"connected", "data", "error", "disconnected", "connected"};
  // Only the first five frames are checked; the reconnected link keeps failing, so later frames
  // follow the same cycle.
  EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 5), expected);
  EXPECT_EQ(peer->of_type("error")[0]["message"], "read ECONNRESET 127.0.0.1:502");
}

TEST_F(HubTest, ANewTargetSilencesTheOldOne) {
  connect_modbus("127.0.0.1", 502);
  pump_until([&] { return !peer->of_type("data").empty(); });
  connect_modbus("127.0.0.1", 503);
  // The start index is taken after the second connect is sent, so any 502 reading the hub sends
  // after that point would fail the loop below.
  const size_t from = peer->sent.size();
  pump_until([&] {
    return peer->of_type("data").size() >= 4 && peer->sent.back()["type"] == "data" &&
           peer->sent.back()["bt"] == 503;
  });
  for (size_t i = from; i < peer->sent.size(); ++i) {
    if (peer->sent[i]["type"] == "data") {
      EXPECT_EQ(peer->sent[i]["bt"], 503);
    }
  }
}

TEST_F(HubTest, DisconnectEndsTheStream) {
  connect_modbus("127.0.0.1", 502);
  pump_until([&] { return !peer->of_type("data").empty(); });
  text(R"({"type":"disconnect"})");
  const size_t data_before = peer->of_type("data").size();
  // Runs for several poll periods, so any data left over from the stream would show up as extra
  // data frames.
  io.run_for(100ms);
  EXPECT_EQ(peer->sent.back()["type"], "disconnected");
  EXPECT_EQ(peer->of_type("data").size(), data_before);
  EXPECT_EQ(hub.status().state, "idle");
}

TEST_F(HubTest, BadPlansAnswerAnError) {
  text(
      R"({"type":"connect","ip":"127.0.0.1","port":502,"protocol":"modbus-tcp","registers":{"bt":{"functionCode":5,"address":1}}})");
  io.run_for(50ms);
  ASSERT_EQ(peer->sent.size(), 1u);
  EXPECT_EQ(peer->sent[0]["type"], "error");
  // A function code the plan does not accept is rejected before the factory is ever called.
  EXPECT_EQ(opens, 0);
}

TEST_F(HubTest, ControlsAreAcknowledged) {
  text(R"({"type":"control","control":"gas","value":30})");
  // With no roaster, the control is answered at once, without pumping the context.
  ASSERT_EQ(peer->of_type("controlAck").size(), 1u);
  EXPECT_EQ(peer->of_type("controlAck")[0]["ok"], false);
  EXPECT_EQ(peer->of_type("controlAck")[0]["message"], "로스터가 연결되어 있지 않습니다.");

  connect_modbus("127.0.0.1", 502);
  pump_until([&] { return !peer->of_type("data").empty(); });
  text(R"({"type":"control","control":"airflow","value":120})");
  text(R"({"type":"control","control":"gas","value":55})");
  text(R"({"type":"control","control":"drumSpeed","value":45})");
  // Acks 1 to 3 are the three controls sent after connecting and mirror FakeLink::write: 120 not
  // verified, 55 verified, and drum speed refused.
  pump_until([&] { return peer->of_type("controlAck").size() >= 4; });
  const auto acks = peer->of_type("controlAck");
  EXPECT_EQ(
      acks[1],
      json::parse(R"({"type":"controlAck","control":"airflow","value":120.0,"ok":true,"verified":false})"));
  EXPECT_EQ(acks[2],
            json::parse(R"({"type":"controlAck","control":"gas","value":55.0,"ok":true,"verified":true})"));
  EXPECT_EQ(acks[3]["ok"], false);
  EXPECT_EQ(acks[3]["message"], no_write_location_text(Control::DrumSpeed));
}

TEST_F(HubTest, TheLastPageLeavingStopsThePolling) {
  connect_modbus("127.0.0.1", 502);
  pump_until([&] { return !peer->of_type("data").empty(); });
  // Once the only peer leaves, polling stops right away, not on a later tick.
  hub.leave(peer.get());
  EXPECT_EQ(hub.status().state, "idle");
  EXPECT_EQ(hub.status().clients, 0u);
}

}  // namespace
}  // namespace crema::bridge
