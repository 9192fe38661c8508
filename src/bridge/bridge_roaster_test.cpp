// The bridge end to end on loopback: a page socket in front, roaster-sim (or libmodbus's own server) behind.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include "test_support.hpp"

namespace crema::bridge::testing {
namespace {

// Reason given by every test that skips when start_roaster_sim returns nothing. Those tests are
// skipped rather than failed.
constexpr char kSimMissing[] = "this roaster-sim has no TCP transport (set CREMA_ROASTER_SIM)";

// The first "data" message the predicate accepts, within five seconds.
Json data_where(TestPage& page, const std::function<bool(const Json&)>& accept) {
  // Each next() call waits at most one second. A data frame the predicate rejects is consumed and
  // the loop keeps reading until the five-second deadline. On timeout it records a non-fatal
  // failure and returns a null Json.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    auto data = page.next("data", 1s);
    if (data && accept(*data)) return *data;
  }
  ADD_FAILURE() << "no matching data";
  return Json();
}

// False for anything that is not a number, so a missing field fails the check. The default
// tolerance of 1e-3 absorbs float rounding after a scale, as in 2015 × 0.1 against 201.5.
bool near(const Json& value, double expected, double tolerance = 1e-3) {
  return value.is_number() && std::fabs(value.get<double>() - expected) <= tolerance;
}

Json control(const std::string& name, double value) {
  return {{"type", "control"}, {"control", name}, {"value", value}};
}

// Always dials loopback with protocol "modbus-tcp". The register map goes into the frame exactly
// as given.
Json modbus_connect(int port, const Json& registers) {
  return {{"type", "connect"},
          {"ip", "127.0.0.1"},
          {"port", port},
          {"protocol", "modbus-tcp"},
          {"registers", registers}};
}

// Port 0 lets the simulator pick a free port, which sim->port then reports. The "get" check
// confirms the simulator really holds 201.5 and 150.2, so a mismatch in data points at the bridge.
TEST(BridgeAgainstRoasterSim, ModbusTcpValuesMatchTheSimulator) {
  auto sim = start_roaster_sim({"tcp", "--port", "0"});
  if (!sim) GTEST_SKIP() << kSimMissing;
  ASSERT_TRUE(command_lines(*sim->process, "set bt 201.5"));
  ASSERT_TRUE(command_lines(*sim->process, "set et 150.2"));
  BridgeUnderTest bridge;
  TestPage page(bridge.port());
  // BT as the int register ×0.1 through function 3, ET as the float through function 4.
  page.send(modbus_connect(sim->port, Json::parse(R"({"slaveId":1,
      "bt":{"functionCode":3,"address":0,"scale":0.1},
      "et":{"functionCode":4,"address":4,"scale":1,"dataType":"float"}})")));
  // The bridge must report "connected" before any data frame is awaited.
  ASSERT_TRUE(page.next("connected"));
  const Json data = data_where(page, [](const Json&) { return true; });
  const auto shown = command_lines(*sim->process, "get");
  ASSERT_TRUE(shown && !shown->empty());
  EXPECT_EQ(shown->front(), "BT 201.5 ET 150.2");
  EXPECT_TRUE(near(data["bt"], 201.5)) << data;
  EXPECT_TRUE(near(data["et"], 150.2)) << data;
}

// The pid in the file name keeps concurrent test processes from sharing one map file.
TEST(BridgeAgainstRoasterSim, EveryRegisterTypeMatchesTheSimulator) {
  // The simulator encodes each value as the map says; the bridge must decode it from the plan's type alone.
  const std::string map_path =
      (std::filesystem::temp_directory_path() / ("crema-bridge-types-" + std::to_string(getpid()) + ".json"))
          .string();
  // Each simulator entry is matched by one plan channel below, with the inverse scale. For
  // example, et 150.2 is stored as int32 1502 (×10) in DCBA order, and the plan reads it as int32
  // × 0.1 = 150.2.
  std::ofstream(map_path) << R"({"registers": [
      {"fc": 3, "address": 0, "source": "bt", "type": "float", "wordOrder": "CDAB"},
      {"fc": 3, "address": 2, "source": "et", "type": "int32", "scale": 10, "wordOrder": "DCBA"},
      {"fc": 4, "address": 4, "source": "et", "type": "bcd", "scale": 10},
      {"fc": 4, "address": 5, "source": "bt", "type": "int", "scale": 10},
      {"fc": 3, "address": 6, "source": "const", "value": 42, "type": "int"}]})";
  auto sim = start_roaster_sim({"tcp", "--port", "0", "--map", map_path});
  // The map file is deleted as soon as start_roaster_sim returns, whether or not it started.
  std::filesystem::remove(map_path);
  if (!sim) GTEST_SKIP() << kSimMissing;
  ASSERT_TRUE(command_lines(*sim->process, "set bt 201.5"));
  ASSERT_TRUE(command_lines(*sim->process, "set et 150.2"));
  BridgeUnderTest bridge;
  TestPage page(bridge.port());
  page.send(modbus_connect(sim->port, Json::parse(R"({
      "bt": {"functionCode": 3, "address": 0, "scale": 1, "dataType": "float", "byteOrder": "CDAB"},
      "et": {"functionCode": 3, "address": 2, "scale": 0.1, "dataType": "int", "encoding": "int32",
             "byteOrder": "DCBA"},
      "burner": {"functionCode": 3, "address": 6, "scale": 1, "dataType": "uint16"},
      "extras": [{"key": "inletTemp", "functionCode": 4, "address": 4, "scale": 0.1, "dataType": "int",
                  "encoding": "bcd"},
                 {"key": "drumTemp", "functionCode": 4, "address": 5, "scale": 0.1}]})")));
  ASSERT_TRUE(page.next("connected"));
  const Json data = data_where(page, [](const Json&) { return true; });
  EXPECT_TRUE(near(data["bt"], 201.5)) << data;
  EXPECT_TRUE(near(data["et"], 150.2)) << data;
  // burner reads the simulator's constant register at address 6 as uint16, so 42 comes back
  // unscaled.
  EXPECT_TRUE(near(data["burner"], 42)) << data;
  ASSERT_EQ(data["extras"].size(), 2u) << data;
  EXPECT_EQ(data["extras"][0]["key"], "inletTemp");
  // inletTemp is et stored as BCD × 10 and read back × 0.1. drumTemp is bt read the same way with
  // no dataType given. Extras keep the order of the plan's list.
  EXPECT_TRUE(near(data["extras"][0]["value"], 150.2)) << data;
  EXPECT_TRUE(near(data["extras"][1]["value"], 201.5)) << data;
}

TEST(BridgeAgainstRoasterSim, FahrenheitControllerIsReportedAsItsRegistersHoldIt) {
  // Diedrich CR keeps BT and ET as low-word-first floats in °F; converting to °C is the page's business.
  auto sim = start_roaster_sim({"tcp", "--port", "0", "--brand", "Diedrich", "--model", "CR"});
  if (!sim) GTEST_SKIP() << kSimMissing;
  ASSERT_TRUE(command_lines(*sim->process, "set bt 200"));
  ASSERT_TRUE(command_lines(*sim->process, "set et 100"));
  BridgeUnderTest bridge;
  TestPage page(bridge.port());
  page.send(modbus_connect(sim->port, Json::parse(R"({"slaveId": 1,
      "bt": {"functionCode": 3, "address": 0, "scale": 1, "slaveId": 1, "dataType": "float", "byteOrder": "CDAB"},
      "et": {"functionCode": 3, "address": 4, "scale": 1, "slaveId": 1, "dataType": "float", "byteOrder": "CDAB"}})")));
  ASSERT_TRUE(page.next("connected"));
  const Json data = data_where(page, [](const Json&) { return true; });
  // 392 and 212 are 200 and 100 under × 1.8 + 32. The bridge hands the register values through as
  // they are.
  EXPECT_TRUE(near(data["bt"], 392)) << data;
  EXPECT_TRUE(near(data["et"], 212)) << data;
}

// burner, airPressure and drumSpeed are never set by this test, so 50, 100 and 45 are what the
// simulator's layout holds from the start.
TEST(BridgeAgainstRoasterSim, GiesenLayoutMatchesTheSimulator) {
  auto sim = start_roaster_sim({"s7", "--port", "0", "--layout", "giesen"});
  if (!sim) GTEST_SKIP() << kSimMissing;
  ASSERT_TRUE(command_lines(*sim->process, "set bt 210.3"));
  ASSERT_TRUE(command_lines(*sim->process, "set et 180.1"));
  BridgeUnderTest bridge;
  TestPage page(bridge.port());
  // The connect frame names only address and port, with no protocol or register map. Yet the
  // expected fields below come back.
  page.send({{"type", "connect"}, {"ip", "127.0.0.1"}, {"port", sim->port}});
  ASSERT_TRUE(page.next("connected"));
  const Json data = data_where(page, [](const Json&) { return true; });
  EXPECT_TRUE(near(data["bt"], 210.3)) << data;
  EXPECT_TRUE(near(data["et"], 180.1)) << data;
  EXPECT_EQ(data["burner"], 50);
  EXPECT_EQ(data["airPressure"], 100);
  EXPECT_EQ(data["drumSpeed"], 45);
}

TEST(BridgeAgainstRoasterSim, GiesenControlsAreWrittenAndVerified) {
  auto sim = start_roaster_sim({"s7", "--port", "0", "--layout", "giesen"});
  if (!sim) GTEST_SKIP() << kSimMissing;
  BridgeUnderTest bridge;
  TestPage page(bridge.port());
  page.send({{"type", "connect"}, {"ip", "127.0.0.1"}, {"port", sim->port}});
  ASSERT_TRUE(page.next("connected"));
  struct Case {
    const char* control;
    double value;
    const char* reading;
  };
  // Each control name is paired with the data field that should show it: gas with burner, airflow
  // with airPressure, drumSpeed with itself.
  for (const Case& c :
       {Case{"gas", 62, "burner"}, Case{"airflow", 120, "airPressure"}, Case{"drumSpeed", 48, "drumSpeed"}}) {
    SCOPED_TRACE(c.control);
    page.send(control(c.control, c.value));
    auto ack = page.next("controlAck");
    ASSERT_TRUE(ack);
    EXPECT_EQ((*ack)["control"], c.control);
    EXPECT_EQ((*ack)["ok"], true);
    EXPECT_EQ((*ack)["verified"], true);
    // Besides the verified ack, a later poll must show the written value in its mapped reading.
    // Otherwise data_where fails after five seconds.
    data_where(page, [&](const Json& d) { return near(d[c.reading], c.value); });
  }
}

TEST(BridgeAgainstRoasterSim, StalledRoasterRecovers) {
  auto sim = start_roaster_sim({"tcp", "--port", "0"});
  if (!sim) GTEST_SKIP() << kSimMissing;
  LinkSettings settings;
  // A 300 ms I/O timeout makes the stalled read fail quickly instead of waiting out the default.
  settings.io_timeout = 300ms;
  BridgeUnderTest bridge(settings);
  TestPage page(bridge.port());
  // Only address and scale are given for bt. The bridge fills in the rest of the channel itself.
  page.send(modbus_connect(sim->port, Json::parse(R"({"bt":{"address":0,"scale":0.1}})")));
  ASSERT_TRUE(page.next("data"));
  ASSERT_TRUE(command_lines(*sim->process, "stall on"));
  auto error = page.next("error");
  ASSERT_TRUE(error);
  // Expected order after a stall: error with "read ETIMEDOUT ip:port", then disconnected. After
  // "stall off" the bridge reconnects by itself and data flows again.
  EXPECT_EQ((*error)["message"], "read ETIMEDOUT 127.0.0.1:" + std::to_string(sim->port));
  EXPECT_TRUE(page.next("disconnected"));
  ASSERT_TRUE(command_lines(*sim->process, "stall off"));
  EXPECT_TRUE(page.next("connected"));
  EXPECT_TRUE(page.next("data"));
}

TEST(BridgeAgainstRoasterSim, ResetConnectionIsReportedAndReconnected) {
  auto sim = start_roaster_sim({"tcp", "--port", "0"});
  if (!sim) GTEST_SKIP() << kSimMissing;
  BridgeUnderTest bridge;
  TestPage page(bridge.port());
  page.send(modbus_connect(sim->port, Json::parse(R"({"bt":{"address":0,"scale":0.1}})")));
  ASSERT_TRUE(page.next("data"));
  ASSERT_TRUE(command_lines(*sim->process, "reset"));
  auto error = page.next("error");
  ASSERT_TRUE(error);
  const std::string message = (*error)["message"];
  // The reset can surface on either a read or a write, depending on which call is in flight. So
  // both verbs and any port digits are accepted.
  EXPECT_TRUE(std::regex_match(message, std::regex("(read|write) ECONNRESET 127\\.0\\.0\\.1:[0-9]+")))
      << message;
  EXPECT_TRUE(page.next("disconnected"));
  EXPECT_TRUE(page.next("connected"));
}

TEST(BridgeModbusTcp, ControlsWriteHoldingRegistersAndReadThemBack) {
  // In-process Modbus TCP server whose registers the test can read and set directly.
  ModbusTcpSlave slave;
  BridgeUnderTest bridge;
  TestPage page(bridge.port());
  page.send(modbus_connect(slave.port(), Json::parse(R"({"slaveId":1,
      "bt":{"functionCode":4,"address":0,"scale":0.1},
      "burner":{"functionCode":3,"address":10,"scale":1},
      "pressure":{"functionCode":4,"address":12,"scale":0.1},
      "damper":{"functionCode":3,"address":11,"scale":1},
      "drumSpeed":{"functionCode":3,"address":20,"scale":1,"dataType":"float"}})")));
  ASSERT_TRUE(page.next("connected"));

  page.send(control("gas", 55));
  auto ack = page.next("controlAck");
  ASSERT_TRUE(ack);
  // The whole ack is compared, so its key set and the value echoed as 55.0 are fixed too.
  EXPECT_EQ(*ack,
            Json::parse(R"({"type":"controlAck","control":"gas","value":55.0,"ok":true,"verified":true})"));
  EXPECT_EQ(slave.holding(10), 55);

  // With both a damper and a pressure channel mapped, airflow goes to the damper at 11, and
  // register 12 stays at 0.
  page.send(control("airflow", 120));  // the damper wins over pressure
  ASSERT_TRUE((ack = page.next("controlAck")));
  EXPECT_EQ((*ack)["verified"], true);
  EXPECT_EQ(slave.holding(11), 120);
  EXPECT_EQ(slave.holding(12), 0);

  page.send(control("drumSpeed", 47.5));
  ASSERT_TRUE((ack = page.next("controlAck")));
  EXPECT_EQ((*ack)["verified"], true);
  // drumSpeed's channel is a float, so the written 47.5 is checked as a float starting at holding
  // register 20.
  EXPECT_FLOAT_EQ(slave.holding_float(20), 47.5f);
  data_where(page, [](const Json& d) { return near(d["drumSpeed"], 47.5) && d["burner"] == 55; });
}

TEST(BridgeModbusTcp, AirflowFallsBackToPressureAndMissingRolesAreRefused) {
  ModbusTcpSlave slave;
  BridgeUnderTest bridge;
  TestPage page(bridge.port());
  // Only bt and pressure are mapped here. There is no damper for airflow and no burner for gas.
  page.send(modbus_connect(slave.port(), Json::parse(R"({
      "bt":{"functionCode":3,"address":0,"scale":0.1},
      "pressure":{"functionCode":3,"address":12,"scale":0.1}})")));
  ASSERT_TRUE(page.next("connected"));
  page.send(control("airflow", 95));
  auto ack = page.next("controlAck");
  ASSERT_TRUE(ack);
  EXPECT_EQ((*ack)["verified"], true);
  // With no damper, airflow falls back to pressure and the value is divided by its scale: 95 / 0.1
  // = 950.
  EXPECT_EQ(slave.holding(12), 950);

  page.send(control("gas", 30));
  ASSERT_TRUE((ack = page.next("controlAck")));
  EXPECT_EQ((*ack)["ok"], false);
  // gas has no mapped channel, so the ack reports ok false with the refusal text instead of
  // writing anything.
  EXPECT_EQ((*ack)["message"], "이 로스터 설정에는 gas 값을 쓸 위치가 없습니다.");
}

TEST(BridgeModbusTcp, ReadsSignedValuesExtrasAndSlaves) {
  ModbusTcpSlave slave;
  // Registers are filled before the bridge connects, so the first poll already sees them. bt reads
  // 2105 × 0.1 = 210.5.
  slave.set_register(4, 1000, 2105);
  // -35 is stored as the uint16 65501. The default int type must read it back as signed for et to
  // come out as -35 × 0.1 = -3.5.
  slave.set_register(3, 4, static_cast<uint16_t>(-35));  // a probe below zero
  slave.set_float(4, 30, 18.25f);
  slave.set_register(3, 2, 70);
  BridgeUnderTest bridge;
  TestPage page(bridge.port());
  // A slaveId inside a channel sits beside the frame-level one. The inletTemp extra asks for unit
  // 3 and reads a float.
  page.send(modbus_connect(slave.port(), Json::parse(R"({"slaveId":2,
      "bt":{"functionCode":4,"address":1000,"scale":0.1,"slaveId":2},
      "et":{"functionCode":3,"address":4,"scale":0.1},
      "burner":{"functionCode":3,"address":2,"scale":1},
      "extras":[{"key":"inletTemp","functionCode":4,"address":30,"scale":1,"slaveId":3,"dataType":"float"}]})")));
  // No "connected" wait here; data_where consumes only data frames.
  const Json data = data_where(page, [](const Json&) { return true; });
  EXPECT_TRUE(near(data["bt"], 210.5)) << data;
  EXPECT_TRUE(near(data["et"], -3.5)) << data;
  EXPECT_EQ(data["burner"], 70);
  ASSERT_EQ(data["extras"].size(), 1u);
  EXPECT_EQ(data["extras"][0]["key"], "inletTemp");
  EXPECT_TRUE(near(data["extras"][0]["value"], 18.25));
}

TEST(BridgeS7, CataloguePlanReadsRealsIntsAndExtras) {
  // A catalogue plan over the simulator's Giesen blocks: REALs in DB4, INT settings in DB2 read as extras.
  auto sim = start_roaster_sim({"s7", "--port", "0", "--layout", "giesen"});
  if (!sim) GTEST_SKIP() << kSimMissing;
  ASSERT_TRUE(command_lines(*sim->process, "set bt 201.5"));
  ASSERT_TRUE(command_lines(*sim->process, "set et 183.5"));
  BridgeUnderTest bridge;
  TestPage page(bridge.port());
  // An explicit S7 plan with rack, slot, and per-channel data block, offset, type and scale. The
  // two REALs come from DB4 and two INTs from DB2 become extras.
  Json connect =
      Json::parse(R"({"type":"connect","ip":"127.0.0.1","protocol":"s7","s7Config":{"rack":0,"slot":1,
      "bt":{"db":4,"start":10,"dataType":"real","scale":1},
      "et":{"db":4,"start":6,"dataType":"real","scale":1},
      "extras":[{"key":"pressure","db":2,"start":16,"dataType":"int","scale":0.1},
                {"key":"drumExtra","db":2,"start":18,"dataType":"int","scale":1}]}})");
  // The port is known only at run time, so it is set after parsing the fixed JSON.
  connect["port"] = sim->port;
  page.send(connect);
  ASSERT_TRUE(page.next("connected"));
  const Json data = data_where(page, [](const Json&) { return true; });
  EXPECT_TRUE(near(data["bt"], 201.5)) << data;
  EXPECT_TRUE(near(data["et"], 183.5)) << data;
  ASSERT_EQ(data["extras"].size(), 2u) << data;
  EXPECT_EQ(data["extras"][0]["key"], "pressure");
  EXPECT_TRUE(near(data["extras"][0]["value"], 10.0)) << data;  // 100 × 0.1
  EXPECT_EQ(data["extras"][1]["key"], "drumExtra");
  EXPECT_TRUE(near(data["extras"][1]["value"], 45)) << data;

  page.send(control("gas", 40));  // a catalogue plan has no setting channels
  auto ack = page.next("controlAck");
  ASSERT_TRUE(ack);
  EXPECT_EQ((*ack)["ok"], false);
  EXPECT_EQ((*ack)["message"], "이 로스터 설정에는 gas 값을 쓸 위치가 없습니다.");
}

TEST(BridgeNetworkErrors, ClosedPortIsRefusedWithTheAddress) {
  const int port = closed_port();
  BridgeUnderTest bridge;
  TestPage page(bridge.port());
  page.send(modbus_connect(port, Json::parse(R"({"bt":{"address":0}})")));
  auto error = page.next("error");
  ASSERT_TRUE(error);
  EXPECT_EQ((*error)["message"], "connect ECONNREFUSED 127.0.0.1:" + std::to_string(port));
}

TEST(BridgeNetworkErrors, SocketFailuresNameTheirCode) {
  // Each errno is checked for both protocols, on a fresh bridge per errno.
  for (const auto& [error_number, name] :
       {std::pair{EHOSTUNREACH, "EHOSTUNREACH"}, std::pair{ETIMEDOUT, "ETIMEDOUT"},
        std::pair{ENETUNREACH, "ENETUNREACH"}, std::pair{ECONNRESET, "ECONNRESET"}}) {
    SCOPED_TRACE(name);
    LinkSettings settings;
    // The connector is replaced by one that returns an empty descriptor and the given errno. Port
    // 502 is never dialled, and each failure is produced without a network.
    settings.connector = [e = error_number](const Endpoint&, std::chrono::milliseconds) {
      return ConnectResult{UniqueFd(), e};
    };
    BridgeUnderTest bridge(settings);
    TestPage page(bridge.port());
    for (const char* protocol : {"modbus-tcp", "s7"}) {
      // The frame carries both a Modbus register map and an s7Config, so the same frame is usable
      // whichever protocol it names.
      page.send({{"type", "connect"},
                 {"ip", "127.0.0.1"},
                 {"port", 502},
                 {"protocol", protocol},
                 {"registers", {{"bt", {{"address", 0}}}}},
                 {"s7Config", {{"bt", {{"db", 4}, {"start", 10}}}}}});
      auto error = page.next("error");
      ASSERT_TRUE(error);
      EXPECT_EQ((*error)["message"], std::string("connect ") + name + " 127.0.0.1:502");
    }
  }
}

TEST(BridgeModbusTcp, RoasterClosingTheConnectionIsReported) {
  ModbusTcpSlave slave;
  BridgeUnderTest bridge;
  TestPage page(bridge.port());
  page.send(modbus_connect(slave.port(), Json::parse(R"({"bt":{"address":0}})")));
  ASSERT_TRUE(page.next("data"));
  // The server closes the link itself. Only the address is checked in the message, since the errno
  // text is not fixed, before the reconnect and fresh data are awaited.
  slave.drop_clients();
  auto error = page.next("error");
  ASSERT_TRUE(error);
  EXPECT_NE((*error)["message"].get<std::string>().find("127.0.0.1:" + std::to_string(slave.port())),
            std::string::npos);
  EXPECT_TRUE(page.next("disconnected"));
  EXPECT_TRUE(page.next("connected"));
  EXPECT_TRUE(page.next("data"));
}

// ---- the executable ----

std::string http_get(int port, const std::string& path) {
  // Sends a single GET with "Connection: close" and reads until the server closes or recv fails.
  // It returns the raw response, headers included, or "" if connect or send fails.
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return "";
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE in the test process.
  if (::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) < 0) return "";
  std::string response;
  char chunk[4096];
  for (ssize_t n; (n = ::recv(fd.get(), chunk, sizeof chunk, 0)) > 0;)
    response.append(chunk, static_cast<size_t>(n));
  return response;
}

// Zero means the port is unknown, or the status page is off.
struct Ports {
  int ws = 0;
  int status = 0;
};

// The bridge's first stdout line must arrive within five seconds and match the banner exactly.
Ports listening_ports(ChildProcess& bridge) {
  const auto line = bridge.read_line(5s);
  std::smatch m;
  static const std::regex pattern(
      R"(^\[CremaBridge\] listening ws://127\.0\.0\.1:([0-9]+) status (?:http://127\.0\.0\.1:([0-9]+)|off)$)");
  // On a missing or different line, the test records a failure and returns zeros, which the
  // callers' ASSERT_NE checks then stop on.
  if (!line || !std::regex_match(*line, m, pattern)) {
    ADD_FAILURE() << "first line: " << line.value_or("(none)");
    return {};
  }
  // A status of "off" leaves group 2 unmatched, so status is 0.
  return {std::stoi(m[1]), m[2].matched ? std::stoi(m[2]) : 0};
}

TEST(BridgeProcess, RefusesPagesFromForeignOrigins) {
  ChildProcess bridge(
      {bridge_path(), "--port", "0", "--status-port", "0", "--allow-origin", "https://crema.example"});
  const Ports ports = listening_ports(bridge);
  ASSERT_NE(ports.ws, 0);
  EXPECT_EQ(TestPage::refused_status(ports.ws, "https://evil.example"), 403);
  EXPECT_EQ(TestPage::refused_status(ports.ws, "https://crema.example"), 101);
  TestPage page(ports.ws, "crema://app");
  page.send({{"type", "hello"}, {"protocolVersion", 1}});
  auto hello = page.next("hello");
  ASSERT_TRUE(hello);
  EXPECT_EQ((*hello)["version"], 1);
}

TEST(BridgeProcess, StatusPageShowsStateAsHtmlAndJson) {
  const int roaster_port = closed_port();
  ChildProcess bridge({bridge_path(), "--port", "0", "--status-port", "0"});
  const Ports ports = listening_ports(bridge);
  ASSERT_NE(ports.status, 0);
  TestPage page(ports.ws);
  page.send(modbus_connect(roaster_port, Json::parse(R"({"bt":{"address":0}})")));
  // Connecting to a closed port first gives the status page a target and an error to show.
  ASSERT_TRUE(page.next("error"));

  const std::string json_response = http_get(ports.status, "/status.json");
  // The JSON body starts after the blank line that ends the headers.
  const Json status = Json::parse(json_response.substr(json_response.find("\r\n\r\n") + 4));
  EXPECT_EQ(status["protocolVersion"], 1);
  EXPECT_EQ(status["clients"], 1);
  EXPECT_EQ(status["target"], "modbus-tcp 127.0.0.1:" + std::to_string(roaster_port));
  // errors lists recent failures oldest first, so the connect error is the last entry.
  EXPECT_EQ(status["errors"].back(), "connect ECONNREFUSED 127.0.0.1:" + std::to_string(roaster_port));
  const std::string html = http_get(ports.status, "/");
  EXPECT_NE(html.find("text/html"), std::string::npos);
  EXPECT_NE(html.find("ECONNREFUSED"), std::string::npos);
  EXPECT_NE(http_get(ports.status, "/nothing").find("404"), std::string::npos);
}

// A process counts as gone when its /proc stat cannot be read, or when its state field after
// "(name)" is Z, a zombie not yet reaped.
bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  return text.empty() || std::regex_search(text, std::regex(R"(^\d+ \(.*\) Z)"));
}

// The shell gets the bridge path as $0, starts it in the background, prints its pid with echo $!,
// then waits on it.
TEST(BridgeProcess, EmbeddedBridgeEndsWithItsParent) {
  // A shell stands in for the desktop host: it starts the bridge, says its pid, and is then killed outright.
  ChildProcess host({"/bin/sh", "-c", "\"$0\" --port 0 --status-port -1 & echo $!; wait", bridge_path()},
                    {"CREMA_BRIDGE_EMBEDDED=1"});
  std::optional<pid_t> bridge_pid;
  // Up to two lines are read, because the bridge's own banner may reach the shared stdout before
  // the shell's pid line.
  for (int i = 0; i < 2 && !bridge_pid; ++i) {
    const auto line = host.read_line(5s);
    ASSERT_TRUE(line);
    if (std::regex_match(*line, std::regex("[0-9]+"))) bridge_pid = std::stoi(*line);
  }
  ASSERT_TRUE(bridge_pid);
  EXPECT_FALSE(process_gone(*bridge_pid));
  // SIGKILL gives the shell no chance to pass anything on, so the bridge must notice the lost
  // parent itself.
  kill(host.pid(), SIGKILL);
  // Polls every 50 ms for up to five seconds.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!process_gone(*bridge_pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(process_gone(*bridge_pid));
  // Kills the bridge if it outlived the check, so a failure leaves no process behind.
  if (!process_gone(*bridge_pid)) kill(*bridge_pid, SIGKILL);
}

}  // namespace
}  // namespace crema::bridge::testing
