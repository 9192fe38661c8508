/*
 * Runs a single-threaded TCP server on ppoll. run binds the listener and then loops in
 * wait_and_dispatch, which waits on the stop signalfd, stdin, the listener and every client socket
 * together. Bytes read from a client go to that client's TcpSession. The replies it returns pass
 * through queue, where the shared Faults can drop, delay or split them into timed Pieces on the
 * connection's outgoing deque, and send_due writes those Pieces once they are due. Operator lines
 * from stdin go to run_tcp_command, and run_line carries out the socket action it returns against
 * the listener and the connection list.
 */
#include "tcp_server.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console.hpp"
#include "result.hpp"
#include "tcp_commands.hpp"

namespace crema::sim {
namespace {

// Connections accepted beyond this count are logged and not kept.
constexpr size_t kMaxConnections = 64;

// "127.0.0.1:502" or "[::1]:502".
std::string address_text(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = "?";
  if (address.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &a.sin6_addr, host, sizeof host);
    // IPv6 hosts are bracketed so the port's colon is not read as part of the address, and ntohs
    // turns the network-order port into a host number.
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(a.sin6_port));
  }
  const auto& a = reinterpret_cast<const sockaddr_in&>(address);
  inet_ntop(AF_INET, &a.sin_addr, host, sizeof host);
  return std::string(host) + ":" + std::to_string(ntohs(a.sin_port));
}

// Asks the kernel which local port the socket is bound to, which is how a requested port of 0
// becomes the real one.
uint16_t port_of(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
}

// Parses the address numerically, with no DNS lookup because of AI_NUMERICHOST and AI_NUMERICSERV,
// and binds only the first result as a non-blocking, close-on-exec listening socket with a backlog
// of 16.
Result<UniqueFd> open_listener(const TcpEndpoint& endpoint) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  std::string port = std::to_string(endpoint.port);
  if (int rc = getaddrinfo(endpoint.address.c_str(), port.c_str(), &hints, &found); rc != 0) {
    return Error{"cannot listen on " + endpoint.address + ": " + gai_strerror(rc)};
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
  UniqueFd fd(::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  int yes = 1;
  // The chain stops at the first step that fails, so errno in the message belongs to that step.
  // SO_REUSEADDR lets a port still in TIME_WAIT be bound again.
  if (!fd || setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
      ::bind(fd.get(), found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd.get(), 16) != 0) {
    return Error{"cannot listen on " + endpoint.address + " port " + port + ": " + std::strerror(errno)};
  }
  return fd;
}

// Closing with a zero linger time sends a RST instead of a FIN.
void abort_connection(int fd) {
  // Only the option is set here; the close that follows in reset_all, when connections_ is
  // cleared, is what sends the RST.
  linger hard{.l_onoff = 1, .l_linger = 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

}  // namespace

TcpServer::TcpServer(TcpEndpoint endpoint, TcpService& service, RoastModel& model, Faults& faults,
                     UniqueFd signal_fd, bool verbose)
    : endpoint_(std::move(endpoint)),
      service_(service),
      model_(model),
      faults_(faults),
      signal_fd_(std::move(signal_fd)),
      verbose_(verbose) {}

// Returns 1 when binding or the LISTEN announcement fails, and 0 for every orderly stop.
int TcpServer::run() {
  if (!listen()) return 1;
  // An IPv6 literal contains ':' and is bracketed, so "::1" with port 502 prints as "[::1]:502".
  std::string where =
      endpoint_.address.find(':') == std::string::npos ? endpoint_.address : "[" + endpoint_.address + "]";
  where += ":" + std::to_string(endpoint_.port);
  if (!say("LISTEN " + where)) return 1;
  log_line("%s server on %s", std::string(service_.protocol_name()).c_str(), where.c_str());
  // Each pass is one ppoll round. The loop ends on a signal, end of stdin, quit, a failed
  // announcement or a poll error.
  while (wait_and_dispatch() == Flow::go_on) {
  }
  connections_.clear();
  log_line("stopped");
  return 0;
}

// Binds the endpoint; the first time a port of 0 becomes the free port found, kept for "refuse off".
bool TcpServer::listen() {
  // Called at start-up and again by the "listen" command; on failure listener_ is left as it was.
  auto fd = open_listener(endpoint_);
  if (!fd) {
    log_line("%s", fd.error().message.c_str());
    return false;
  }
  listener_ = std::move(fd.value());
  endpoint_.port = port_of(listener_.get());
  return true;
}

// Only the front Piece of each connection counts, because send_due never sends past a front that
// is not yet due. Returns none while stalled or when nothing is queued, so ppoll then waits with
// no timeout.
std::optional<WireClock::time_point> TcpServer::next_deadline() const {
  std::optional<WireClock::time_point> deadline;
  if (stalled_) return deadline;
  for (const auto& c : connections_) {
    if (!c->outgoing.empty() && (!deadline || c->outgoing.front().due < *deadline)) {
      deadline = c->outgoing.front().due;
    }
  }
  return deadline;
}

TcpServer::Flow TcpServer::wait_and_dispatch() {
  // Fixed slots: 0 is the signalfd, 1 is stdin and 2 is the listener; connection i sits at index 3
  // + i.
  std::vector<pollfd> fds{
      {signal_fd_.get(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}, {listener_.get(), POLLIN, 0}};
  auto now = WireClock::now();
  for (const auto& c : connections_) {
    short events = 0;
    // A stalled connection asks for no events, yet poll still reports POLLERR and POLLHUP on it,
    // which the dispatch below relies on.
    if (!stalled_) {
      events = POLLIN;
      // POLLOUT is requested only when the front Piece is due, so a stream that is waiting does
      // not keep waking the loop.
      if (!c->outgoing.empty() && c->outgoing.front().due <= now) events |= POLLOUT;
    }
    fds.push_back({c->fd.get(), events, 0});
  }
  timespec timeout{};
  timespec* wait = nullptr;
  if (auto deadline = next_deadline()) {
    // An overdue deadline becomes a zero timeout. For example, 1.5 ms left gives {0 s, 1'500'000
    // ns}.
    auto left = std::max(WireClock::duration::zero(), *deadline - now);
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timeout = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    wait = &timeout;
  }
  // An interrupted wait is not treated as an error.
  if (::ppoll(fds.data(), fds.size(), wait, nullptr) < 0 && errno != EINTR) {
    log_line("poll failed: %s", std::strerror(errno));
    return Flow::stop;
  }
  // A stop signal wins over anything else that became ready in the same round. One siginfo is
  // read, only to log its number.
  if (fds[0].revents & POLLIN) {
    signalfd_siginfo info{};
    [[maybe_unused]] ssize_t n = ::read(signal_fd_.get(), &info, sizeof info);
    log_line("signal %u, stopping", info.ssi_signo);
    return Flow::stop;
  }
  // Connections first: accepting appends to the list the poll entries were built from.
  for (size_t i = 0; i < connections_.size(); ++i) {
    // fds[3 + i] still matches connection i because nothing is erased until after this loop.
    Connection& c = *connections_[i];
    short revents = fds[3 + i].revents;
    // A stalled server reads nothing, but a connection that broke meanwhile still goes.
    bool keep = stalled_ ? !(revents & (POLLERR | POLLHUP))
                         : !(revents & (POLLIN | POLLERR | POLLHUP)) || read_from(c);
    // Sending also runs after a read, so replies with no delay go out in the same round.
    keep = keep && send_due(c, WireClock::now());
    if (!keep) {
      if (verbose_) log_line("connection from %s closed", c.peer.c_str());
      // The entry is set to null rather than erased so that later indexes keep lining up with
      // their poll entries; std::erase removes the nulls afterwards.
      connections_[i].reset();
    }
  }
  std::erase(connections_, nullptr);
  // Connections accepted here are first polled in the next round.
  if (fds[2].revents & POLLIN) accept_clients();
  // POLLHUP or POLLERR on stdin also goes to read_stdin, where a closed stdin leads to the stop.
  if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) return read_stdin();
  return Flow::go_on;
}

void TcpServer::accept_clients() {
  // The listener is non-blocking, so this drains every pending connection until accept4 fails.
  while (listener_) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    UniqueFd fd(
        ::accept4(listener_.get(), reinterpret_cast<sockaddr*>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd) return;
    // Once kMaxConnections is reached, the accepted socket is not added to the list.
    if (connections_.size() >= kMaxConnections) {
      log_line("too many connections; refusing %s", address_text(peer).c_str());
      continue;
    }
    auto c = std::make_unique<Connection>(
        Connection{std::move(fd), service_.open_session(), {}, address_text(peer)});
    if (verbose_) log_line("connection from %s", c->peer.c_str());
    connections_.push_back(std::move(c));
  }
}

bool TcpServer::read_from(Connection& c) {
  uint8_t buffer[4096];
  // One recv of at most 4096 bytes per round; anything more stays in the socket for the next poll.
  ssize_t n = ::recv(c.fd.get(), buffer, sizeof buffer, 0);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  // A return of 0 is an orderly close by the peer.
  if (n <= 0) return false;
  SessionOutput out = c.session->feed({buffer, static_cast<size_t>(n)});
  if (verbose_) {
    for (const std::string& line : out.log) log_line("%s: %s", c.peer.c_str(), line.c_str());
  }
  // A garbled stream closes the connection before any of its replies is queued.
  if (out.close) return false;
  for (SessionReply& reply : out.replies) queue(c, std::move(reply));
  return true;
}

// Turns a reply into one or two timed Pieces, and lets the operator's faults act first on answers
// to requests.
void TcpServer::queue(Connection& c, SessionReply reply) {
  auto now = WireClock::now();
  if (!reply.answers_request) {
    // Housekeeping skips every fault and is due at once.
    c.outgoing.push_back({std::move(reply.bytes), now});
    return;
  }
  // silence discards every answer. drop_next discards that many answers and counts down, so 2
  // drops the next two.
  if (faults_.silence) return;
  if (faults_.drop_next > 0) {
    --faults_.drop_next;
    return;
  }
  Transmission t = shape_reply(std::move(reply.bytes), faults_);
  if (t.bytes.empty()) return;
  auto start = now + t.delay;
  // A reply never overtakes the one before it on the same stream.
  if (!c.outgoing.empty()) start = std::max(start, c.outgoing.back().due);
  // A split_at of 0 means one Piece. Otherwise bytes [0, split_at) go at start and the rest go gap
  // later. Example: 7 bytes, split_at 3, delay 10 ms and gap 40 ms give 3 bytes at now+10 ms and 4
  // bytes at now+50 ms.
  if (t.split_at == 0) {
    c.outgoing.push_back({std::move(t.bytes), start});
    return;
  }
  auto split = t.bytes.begin() + static_cast<std::ptrdiff_t>(t.split_at);
  c.outgoing.push_back({std::vector<uint8_t>(t.bytes.begin(), split), start});
  c.outgoing.push_back({std::vector<uint8_t>(split, t.bytes.end()), start + t.gap});
}

// Sends front Pieces in deque order while they are due. Only the front is checked, so a later
// Piece with an earlier due time still waits behind it.
bool TcpServer::send_due(Connection& c, WireClock::time_point now) {
  while (!stalled_ && !c.outgoing.empty() && c.outgoing.front().due <= now) {
    Piece& piece = c.outgoing.front();
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
    ssize_t n = ::send(c.fd.get(), piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n < 0) return false;
    // A short send keeps the unsent tail as the front Piece and waits for the next POLLOUT.
    piece.bytes.erase(piece.bytes.begin(), piece.bytes.begin() + n);
    if (!piece.bytes.empty()) return true;
    c.outgoing.pop_front();
  }
  return true;
}

void TcpServer::reset_all() {
  // Every client connection is dropped; the listener stays open.
  for (const auto& c : connections_) abort_connection(c->fd.get());
  connections_.clear();
}

TcpServer::Flow TcpServer::read_stdin() {
  char buffer[1024];
  ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  // An empty read or any other error means stdin is gone.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Flow::go_on;
  if (n <= 0) {
    log_line("stdin closed, stopping");
    return Flow::stop;
  }
  stdin_buffer_.append(buffer, static_cast<size_t>(n));
  // Past 65536 bytes with no newline, everything buffered is discarded, including any partial
  // command.
  if (stdin_buffer_.size() > 65536) stdin_buffer_.clear();  // no command is that long
  size_t newline;
  // Runs each complete line in order and keeps a trailing partial line for the next read. A quit
  // in the middle leaves the later lines unrun.
  while ((newline = stdin_buffer_.find('\n')) != std::string::npos) {
    std::string line = stdin_buffer_.substr(0, newline);
    stdin_buffer_.erase(0, newline + 1);
    if (run_line(line) == Flow::stop) return Flow::stop;
  }
  return Flow::go_on;
}

TcpServer::Flow TcpServer::run_line(std::string_view line) {
  // Lines holding only spaces, tabs or a CR are ignored and get no reply.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return Flow::go_on;
  // run_tcp_command handles the command itself; the socket action it names is carried out here,
  // where the sockets are owned.
  TcpCommandOutcome outcome = run_tcp_command(line, faults_, model_, service_);
  switch (outcome.action) {
    case SocketAction::none:
      break;
    case SocketAction::refuse:
      // Existing connections stay; only new ones are no longer accepted.
      listener_.reset();
      outcome.lines = {"OK"};
      break;
    case SocketAction::listen:
      // If the server is already listening it answers OK without rebinding; otherwise listen()
      // reuses endpoint_.port.
      outcome.lines = {listener_ || listen() ? "OK"
                                             : "ERR cannot listen on port " + std::to_string(endpoint_.port)};
      break;
    case SocketAction::stall:
    case SocketAction::unstall:
      // While stalled, nothing is read or sent and no timeout is armed, but broken connections are
      // still closed.
      stalled_ = outcome.action == SocketAction::stall;
      outcome.lines = {"OK"};
      break;
    case SocketAction::reset:
      reset_all();
      outcome.lines = {"OK"};
      break;
    case SocketAction::quit:
      // The server stops even if this OK cannot be written.
      say("OK");
      return Flow::stop;
  }
  for (const std::string& out : outcome.lines) {
    if (!say(out)) return Flow::stop;
  }
  return Flow::go_on;
}

}  // namespace crema::sim
