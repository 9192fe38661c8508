/*
 * Provides loopback fixtures for bridge tests: a Modbus TCP slave served by libmodbus on its own
 * thread, a WebSocket client that only makes progress while its own methods run a private
 * io_context, an in-process bridge whose hub and listener run on a background thread, and a
 * launcher for roaster-sim that reads the port it announces. The slave keeps its register map,
 * client list and flags in one State behind a mutex. The destructor and drop_clients wake the
 * serve thread by writing one byte into a pipe it polls. TestPage queues every received frame as
 * text and parses it only when any or next hands it out.
 */
#include "test_support.hpp"

#include <fcntl.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include "modbus_tcp_reader.hpp"
#include "ws_server.hpp"

namespace crema::bridge::testing {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

// Reads back the port the kernel chose for a socket bound to port 0, converting it from network
// byte order.
int bound_port(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// Leaving sin_port at zero lets the kernel pick a free port, and the backlog is 8. Throws with the
// errno text if bind or listen fails.
UniqueFd listen_loopback() {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd.get(), 8) != 0) {
    throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
  }
  return fd;
}

// Both ends are close-on-exec, so a child process started by a test does not inherit them.
std::pair<UniqueFd, UniqueFd> make_pipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// A close the peer sees as a reset, not an orderly end.
void close_with_reset(int fd) {
  // Linger enabled with a zero timeout is what turns the close below into a reset instead of a
  // FIN.
  linger hard{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(fd);
}

// Loops because a stream read may return fewer bytes than asked. Returns false on end of stream
// (0) or any error (-1), which can leave out partly filled.
bool read_exact(int fd, uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// The port is reserved only while fd lives. The destructor at return frees it, so connecting to it
// fails unless something else binds it meanwhile.
int closed_port() {
  UniqueFd fd = listen_loopback();
  return bound_port(fd.get());
}

// ---- ModbusTcpSlave ----

struct MappingDeleter {
  void operator()(modbus_mapping_t* map) const { modbus_mapping_free(map); }
};

// All state the serve thread shares with test calls. The mutex guards the register map and the
// three flags.
struct ModbusTcpSlave::State {
  mutable std::mutex mutex;
  ModbusPtr ctx;
  std::unique_ptr<modbus_mapping_t, MappingDeleter> map;
  UniqueFd listen_fd;
  // The wake pipe: bytes written by the destructor and drop_clients end serve's poll.
  UniqueFd wake_read, wake_write;
  // Accepted client descriptors. Serve closes them on a failed receive or a drop, and the
  // destructor closes any left.
  std::vector<int> clients;
  bool stalled = false;
  bool drop = false;
  bool stopping = false;
};

ModbusTcpSlave::ModbusTcpSlave() : state_(std::make_unique<State>()) {
  // The context never listens itself. Serve points it at each accepted descriptor with
  // modbus_set_socket before receiving, so the address and port given here play no part in
  // listening.
  state_->ctx.reset(modbus_new_tcp("127.0.0.1", 0));
  // No coils or discrete inputs, and 2000 holding and 2000 input registers, so each table takes
  // addresses 0 to 1999.
  state_->map.reset(modbus_mapping_new(0, 0, 2000, 2000));
  state_->listen_fd = listen_loopback();
  // port_ is set before the thread starts, so port() needs no lock.
  port_ = bound_port(state_->listen_fd.get());
  auto [r, w] = make_pipe();
  state_->wake_read = std::move(r);
  state_->wake_write = std::move(w);
  // Started last, once the listener, pipe and map exist, since serve uses all of them.
  thread_ = std::thread([this] { serve(); });
}

// Sets stopping under the lock, then wakes poll. Serve sees the flag after reading the byte and
// returns. Only after the join are client descriptors closed, so the thread never touches a closed
// one.
ModbusTcpSlave::~ModbusTcpSlave() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  [[maybe_unused]] ssize_t n = ::write(state_->wake_write.get(), "x", 1);
  thread_.join();
  for (int fd : state_->clients) ::close(fd);
  // Detaches the context from the last client descriptor it was pointed at, which was just closed
  // above.
  modbus_set_socket(state_->ctx.get(), -1);
}

// Function code 4 selects the input registers; any other code writes the holding registers.
void ModbusTcpSlave::set_register(int function_code, int address, uint16_t value) {
  std::lock_guard lock(state_->mutex);
  (function_code == 4 ? state_->map->tab_input_registers : state_->map->tab_registers)[address] = value;
}

// Encodes the float in ABCD word order and copies the words from address onward, into the same
// table set_register would pick.
void ModbusTcpSlave::set_float(int function_code, int address, float value) {
  std::lock_guard lock(state_->mutex);
  const std::vector<uint16_t> words = encode_words(ValueType::Float32, WordOrder::ABCD, value);
  std::copy(words.begin(), words.end(),
            (function_code == 4 ? state_->map->tab_input_registers : state_->map->tab_registers) + address);
}

uint16_t ModbusTcpSlave::holding(int address) const {
  std::lock_guard lock(state_->mutex);
  return state_->map->tab_registers[address];
}

// Decodes the two holding registers at address and address + 1 in the ABCD order set_float uses. A
// value decode_words cannot form comes back as NaN.
float ModbusTcpSlave::holding_float(int address) const {
  std::lock_guard lock(state_->mutex);
  return static_cast<float>(
      decode_words(ValueType::Float32, WordOrder::ABCD, std::span(state_->map->tab_registers + address, 2))
          .value_or(NAN));
}

void ModbusTcpSlave::set_stalled(bool stalled) {
  std::lock_guard lock(state_->mutex);
  state_->stalled = stalled;
}

// Sets the flag, then writes a byte to wake serve, which resets every client on its own thread.
// This returns before the reset has happened.
void ModbusTcpSlave::drop_clients() {
  {
    std::lock_guard lock(state_->mutex);
    state_->drop = true;
  }
  [[maybe_unused]] ssize_t n = ::write(state_->wake_write.get(), "d", 1);
}

// Each pass rebuilds the poll set: slot 0 is the wake pipe, slot 1 the listener, and slots 2
// onward the clients. Poll waits with no timeout.
void ModbusTcpSlave::serve() {
  State& s = *state_;
  uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  for (;;) {
    std::vector<pollfd> fds{{s.wake_read.get(), POLLIN, 0}, {s.listen_fd.get(), POLLIN, 0}};
    for (int fd : s.clients) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) {
      char c;
      // One byte is drained per wake. A second byte written before this pass stays in the pipe and
      // ends the next poll at once.
      [[maybe_unused]] ssize_t n = ::read(s.wake_read.get(), &c, 1);
      std::lock_guard lock(s.mutex);
      // stopping is checked before drop, so shutdown wins if both were requested.
      if (s.stopping) return;
      if (s.drop) {
        for (int fd : s.clients) close_with_reset(fd);
        s.clients.clear();
        s.drop = false;
        // The rest of this pass is skipped because the fds entries from slot 2 onward name
        // descriptors that were just closed.
        continue;
      }
    }
    // The new client joins the poll set on the next pass.
    if (fds[1].revents & POLLIN)
      s.clients.push_back(accept4(s.listen_fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
    for (size_t i = 2; i < fds.size(); ++i) {
      // POLLHUP and POLLERR also lead into modbus_receive. Its failure then closes and forgets the
      // descriptor.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      // The lock is held across receive and reply, so a reply never reads the map while a test
      // call is changing it.
      std::lock_guard lock(s.mutex);
      modbus_set_socket(s.ctx.get(), fds[i].fd);
      // Returns the request length. A negative value means the read failed or the peer closed.
      const int rc = modbus_receive(s.ctx.get(), query);
      if (rc < 0) {
        ::close(fds[i].fd);
        std::erase(s.clients, fds[i].fd);
      } else if (rc > 0 && !s.stalled) {
        // Skipped while stalled, although the request has already been consumed off the socket, so
        // the client waits for an answer that never comes. A result of 0 also gets no reply.
        modbus_reply(s.ctx.get(), query, rc, s.map.get());
      }
    }
  }
}

// ---- TestPage ----

TestPage::TestPage(int port, std::optional<std::string> origin) : ws_(io_) {
  // Connects the underlying TCP stream synchronously, so a refused connection throws out of the
  // constructor.
  beast::get_lowest_layer(ws_).connect(boost::asio::ip::tcp::endpoint(
      boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
  if (origin) {
    // The decorator adds the Origin header to the upgrade request; without it the request carries
    // none.
    ws_.set_option(websocket::stream_base::decorator(
        [o = *origin](websocket::request_type& req) { req.set(beast::http::field::origin, o); }));
  }
  // The synchronous handshake throws on any refusal, such as a 403 from the bridge.
  ws_.handshake("127.0.0.1", "/");
  // This only queues the first read. It makes progress only while send_text, any or next run io_.
  start_read();
}

void TestPage::start_read() {
  // Each completed frame is appended to inbox_ and the next read is queued. The first error,
  // including the peer closing, sets closed_ and ends the chain.
  ws_.async_read(buffer_, [this](beast::error_code ec, size_t) {
    if (ec) {
      closed_ = true;
      return;
    }
    inbox_.push_back(beast::buffers_to_string(buffer_.data()));
    buffer_.consume(buffer_.size());
    start_read();
  });
}

// Sends a hand-written upgrade request over a raw socket and returns the status code of the reply,
// for example 403 for a refused origin or 101 if the upgrade was accepted. Returns 0 when connect,
// send or reading the status line fails.
int TestPage::refused_status(int port, const std::string& origin) {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 0;
  const std::string request =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
      "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: " +
      origin + "\r\n\r\n";
  // MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE.
  if (::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) < 0) return 0;
  // Thirteen bytes, so the twelve read in stay NUL-terminated for atoi.
  char head[13] = {};
  if (!read_exact(fd.get(), reinterpret_cast<uint8_t*>(head), 12)) return 0;
  // Offset 9 is where the three-digit code starts, just after the "HTTP/1.1 " prefix.
  return std::atoi(head + 9);  // "HTTP/1.1 403"
}

void TestPage::send_text(const std::string& text) {
  bool done = false;
  ws_.text(true);
  // done lives on this stack frame, so the loop below must not return before the handler runs. Any
  // write error is ignored.
  ws_.async_write(boost::asio::buffer(text), [&done](beast::error_code, size_t) { done = true; });
  while (!done) {
    // Runs one handler at a time, which may also be a read completion that fills inbox_. A restart
    // is only needed if io_ ran out of work and stopped.
    if (io_.run_one_for(5s) == 0 && io_.stopped()) io_.restart();
  }
}

void TestPage::send(const Json& message) {
  send_text(message.dump());
}

// Blocks by running io_ until a frame is queued, the stream closes or the deadline passes. Frames
// already queued return at once without waiting.
std::optional<Json> TestPage::any(std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (inbox_.empty() && !closed_ && std::chrono::steady_clock::now() < deadline) {
    if (io_.run_one_until(deadline) == 0 && io_.stopped()) io_.restart();
  }
  // Also returns nothing after a close, once the queued frames are used up.
  if (inbox_.empty()) return std::nullopt;
  // Json::parse throws if the frame is not valid JSON.
  Json message = Json::parse(inbox_.front());
  inbox_.pop_front();
  return message;
}

// The remaining time is recomputed on each pass, so the whole search keeps to one deadline however
// many other messages arrive.
std::optional<Json> TestPage::next(const std::string& type, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    std::optional<Json> message = any(left);
    if (!message) return std::nullopt;
    // A message with a different type, or with none, goes to seen rather than back to the queue,
    // so a later next or any will not return it.
    if ((*message)["type"] == type) return message;
    seen.push_back(*message);
  }
}

// Closes the TCP socket without a WebSocket close frame. The pending read then fails and sets
// closed_ the next time io_ runs.
void TestPage::close() {
  beast::error_code ec;
  beast::get_lowest_layer(ws_).socket().close(ec);
}

// ---- BridgeUnderTest ----

BridgeUnderTest::BridgeUnderTest(LinkSettings settings, PollTiming timing)
    : hub_(io_.get_executor(), std::move(settings), timing) {
  // Port 0 lets the system pick a free port. Each accepted socket becomes a WebSocket session that
  // shares hub_ and policy_.
  auto opened = Listener::open(io_, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0),
                               [this](tcp::socket s) { start_ws_session(std::move(s), hub_, policy_); });
  if (!opened) throw std::runtime_error(opened.error().message);
  listener_ = opened.value();
  port_ = listener_->port();
  // The listener queues its first accept before the thread starts running io_.
  listener_->run();
  thread_ = std::thread([this] { io_.run(); });
}

BridgeUnderTest::~BridgeUnderTest() {
  // Stopping io_ makes run return on the I/O thread, and the join then waits, so no handler is
  // running while members are destroyed.
  io_.stop();
  thread_.join();
}

std::string roaster_sim_path() {
  namespace fs = std::filesystem;
  // The environment path is used only if the file exists; otherwise the lookup falls through to
  // the build's bin folder.
  if (const char* env = std::getenv("CREMA_ROASTER_SIM"); env && fs::exists(env)) return env;
  const fs::path beside = fs::path(CREMA_BUILD_BIN) / "roaster-sim";
  return fs::exists(beside) ? beside.string() : "";
}

std::string bridge_path() {
  return CREMA_BRIDGE_BIN;
}

// Returns nothing when no roaster-sim is found, or when its first output line, awaited for 3
// seconds, is not a LISTEN announcement.
std::optional<SimServer> start_roaster_sim(const std::vector<std::string>& args) {
  const std::string path = roaster_sim_path();
  if (path.empty()) return std::nullopt;
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  auto child = std::make_unique<ChildProcess>(argv);
  const auto first = child->read_line(3s);
  static const std::regex listen(R"(^LISTEN (\S+):([0-9]+)\s*$)");
  std::smatch m;
  if (!first || !std::regex_match(*first, m, listen)) return std::nullopt;
  return SimServer{std::move(child), std::stoi(m[2])};
}

}  // namespace crema::bridge::testing
