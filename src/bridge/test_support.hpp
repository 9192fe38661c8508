// Test support: a libmodbus TCP slave on loopback, the page's socket as a blocking client, the bridge run
// in-process or as its executable, and roaster-sim as a child process.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>  // before Boost with C++20
#include <vector>

#include "child_process.hpp"
#include "hub.hpp"
#include "listener.hpp"
#include "origin_policy.hpp"
#include "unique_fd.hpp"

namespace crema::bridge::testing {

using Json = nlohmann::json;
using namespace std::chrono_literals;
using crema::testing::ChildProcess;
using crema::testing::command_lines;

// A port on 127.0.0.1 that nothing listens on (bound, then released).
int closed_port();

// libmodbus's own TCP server on 127.0.0.1 answering every unit id from one register table.
class ModbusTcpSlave {
 public:
  ModbusTcpSlave();
  ~ModbusTcpSlave();

  int port() const { return port_; }
  void set_register(int function_code, int address, uint16_t value);
  void set_float(int function_code, int address, float value);
  uint16_t holding(int address) const;
  float holding_float(int address) const;
  // Requests are still read but no longer answered.
  void set_stalled(bool stalled);
  // Closes every accepted connection; the bridge sees its roaster go away.
  void drop_clients();

 private:
  void serve();

  struct State;
  std::unique_ptr<State> state_;
  int port_ = 0;
  std::thread thread_;
};

// The page's side of the socket, blocking with time limits.
class TestPage {
 public:
  // Throws when the handshake fails; `refused_status` answers what a refusal looked like instead.
  explicit TestPage(int port, std::optional<std::string> origin = std::nullopt);
  static int refused_status(int port, const std::string& origin);

  void send(const Json& message);
  void send_text(const std::string& text);
  // The next message of `type` within the time; other types seen meanwhile are kept in `seen`.
  std::optional<Json> next(const std::string& type, std::chrono::milliseconds within = 5s);
  // Any next message, or nothing within the time.
  std::optional<Json> any(std::chrono::milliseconds within);
  void close();

  std::vector<Json> seen;

 private:
  void start_read();

  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::string> inbox_;
  bool closed_ = false;
};

// Hub and socket on 127.0.0.1 (free port) on their own I/O thread.
class BridgeUnderTest {
 public:
  explicit BridgeUnderTest(LinkSettings settings = {}, PollTiming timing = {100ms, 200ms});
  ~BridgeUnderTest();
  int port() const { return port_; }

 private:
  boost::asio::io_context io_;
  OriginPolicy policy_;
  Hub hub_;
  std::shared_ptr<Listener> listener_;
  int port_ = 0;
  std::thread thread_;
};

// roaster-sim from CREMA_ROASTER_SIM, else the build's bin folder; empty when neither exists.
std::string roaster_sim_path();
std::string bridge_path();

// roaster-sim started with a TCP transport, or nothing when this build of it has none.
struct SimServer {
  std::unique_ptr<ChildProcess> process;
  int port = 0;
};
std::optional<SimServer> start_roaster_sim(const std::vector<std::string>& args);

}  // namespace crema::bridge::testing
