/*
 * Runs the serial transport as a single-threaded ppoll loop. Each pass waits on the stop signalfd,
 * stdin and the pty master until input arrives or the earliest deadline passes, either the
 * receiver's silence or the next reply byte's due time. It then feeds pty bytes to the framing
 * receiver, lets silence end or drop a frame, writes the reply bytes now due, and finally handles
 * operator lines. Answers come from the responder and wait in outgoing_ with one due time per
 * byte, so send_due releases them at line speed. The pty can be closed and reopened by operator
 * commands or after a failed read, and the loop keeps running without one.
 */
#include "rtu_server.hpp"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ascii_frame.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "responder.hpp"
#include "wire_timing.hpp"

namespace crema::sim {
namespace {

const char* parity_name(Parity p) {
  return p == Parity::none ? "none" : p == Parity::even ? "even" : "odd";
}

// ASCII framing has its own receiver; RTU uses the 3.5-character silence worked out from the line
// settings.
std::unique_ptr<FrameReceiver> receiver_for(Framing framing, const LineSettings& line) {
  if (framing == Framing::ascii) return std::make_unique<AsciiRequestReceiver>();
  return std::make_unique<RequestReceiver>(frame_silence(line));
}

}  // namespace

RtuServer::RtuServer(const RtuOptions& options, RegisterMap map, RoastModel& model, UniqueFd signal_fd)
    : options_(options),
      map_(std::move(map)),
      model_(model),
      signal_fd_(std::move(signal_fd)),
      framing_(options.framing.value_or(Framing::rtu)),
      receiver_(receiver_for(framing_, options.line)) {
  // The link exists only when the options ask for one; plug then points it at each new pty.
  if (options_.link) link_ = std::make_unique<PtyLink>(*options_.link);
}

int RtuServer::run() {
  // Exit code 1 when no pty can be opened at start.
  if (!plug()) return 1;
  log_line("Modbus %s on %s, %u baud, %u data bits, parity %s, turnaround %u ms",
           framing_ == Framing::ascii ? "ASCII" : "RTU", pty_->slave_path().c_str(), options_.line.baud,
           unsigned{options_.line.data_bits}, parity_name(options_.line.parity), options_.turnaround_ms);
  while (wait_and_dispatch() == Flow::go_on) {
  }
  unplug();
  log_line("stopped");
  return 0;
}

bool RtuServer::plug() {
  auto pair = PtyPair::open(options_.line);
  if (!pair) {
    log_line("%s", pair.error().message.c_str());
    return false;
  }
  pty_ = std::move(pair.value());
  // A fresh pty starts with an empty receiver, so no bytes from an earlier connection join a new
  // frame.
  receiver_->reset();
  if (link_) {
    if (auto linked = link_->point_to(pty_->slave_path()); !linked)
      log_line("%s", linked.error().message.c_str());
  }
  // The result of say decides plug's result, so a failed write of the PTY line makes plug fail as
  // well.
  return say("PTY " + pty_->slave_path());
}

void RtuServer::unplug() {
  if (link_) link_->remove();
  // Resetting pty_ means wait_and_dispatch polls descriptor -1, which poll ignores, until the next
  // plug.
  pty_.reset();
  outgoing_.reset();
  receiver_->reset();
}

std::optional<WireClock::time_point> RtuServer::next_deadline() const {
  // The loop must wake at the earlier of the receiver's silence deadline and the due time of the
  // next unsent reply byte. outgoing_ is reset once every byte is sent, so next always indexes a
  // valid entry here.
  std::optional<WireClock::time_point> deadline = receiver_->silence_deadline();
  if (outgoing_) {
    auto due = outgoing_->due[outgoing_->next];
    if (!deadline || due < *deadline) deadline = due;
  }
  return deadline;
}

RtuServer::Flow RtuServer::wait_and_dispatch() {
  pollfd fds[3] = {
      {signal_fd_.get(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}, {pty_ ? pty_->master() : -1, POLLIN, 0}};
  timespec timeout{};
  timespec* wait = nullptr;
  // With no deadline the wait has no limit. A deadline already past gives a zero timeout, so ppoll
  // returns at once.
  if (auto deadline = next_deadline()) {
    auto left = std::max(WireClock::duration::zero(), *deadline - WireClock::now());
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timeout = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    wait = &timeout;
  }
  // EINTR is not fatal: the loop carries on and simply goes round again.
  if (::ppoll(fds, 3, wait, nullptr) < 0 && errno != EINTR) {
    log_line("poll failed: %s", std::strerror(errno));
    return Flow::stop;
  }
  // A stop signal ends the loop before any pending pty input or reply is handled.
  if (fds[0].revents & POLLIN) {
    signalfd_siginfo info{};
    [[maybe_unused]] ssize_t n = ::read(signal_fd_.get(), &info, sizeof info);
    log_line("signal %u, stopping", info.ssi_signo);
    return Flow::stop;
  }
  auto now = WireClock::now();
  // New bytes are fed before expire, so a piece arriving just at the deadline still joins its
  // frame. send_due takes a fresh time because answer may have just scheduled bytes.
  if (fds[2].revents & (POLLIN | POLLERR | POLLHUP)) read_pty(now);
  if (auto request = receiver_->expire(now)) answer(*request);
  send_due(WireClock::now());
  // Stdin comes last, and its Flow decides the pass, so a quit, unplug or replug runs after this
  // pass's pty work is done.
  if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) return read_stdin();
  return Flow::go_on;
}

void RtuServer::read_pty(WireClock::time_point now) {
  uint8_t buffer[512];
  // Reads until read reports no more data. pty_ is checked on each turn because unplug clears it,
  // and all bytes read in this call share one timestamp.
  while (pty_) {
    ssize_t n = ::read(pty_->master(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // Zero bytes or an error other than EINTR or EAGAIN means the pty is gone. The server unplugs
    // and keeps serving stdin.
    if (n <= 0) {
      log_line("pty read failed (%s); unplugged", n < 0 ? std::strerror(errno) : "end of file");
      unplug();
      return;
    }
    for (const Request& request : receiver_->feed({buffer, static_cast<size_t>(n)}, now)) answer(request);
  }
}

void RtuServer::answer(const Request& request) {
  // respond sees the current model temperatures and the active faults. An empty optional or an
  // empty reply means nothing goes on the wire.
  auto reply = respond(request, map_, model_.temperatures(), faults_, framing_);
  if (options_.verbose) {
    log_line("request slave %u fc %u address %u count %u: %zu reply bytes", request.slave,
             request.function_code, request.address, request.count, reply ? reply->bytes.size() : size_t{0});
  }
  // A new request means the master has given up on any reply still in flight.
  outgoing_.reset();
  if (!reply || reply->bytes.empty()) return;
  // Each byte gets a deadline one byte time after the one before, starting from the moment
  // reply_start gives for this request and turnaround.
  auto byte = byte_time(options_.line);
  auto start = reply_start(request, byte, std::chrono::milliseconds(options_.turnaround_ms));
  auto due = byte_deadlines(*reply, start, byte);
  outgoing_ = Outgoing{std::move(*reply), std::move(due)};
}

void RtuServer::send_due(WireClock::time_point now) {
  if (!outgoing_ || !pty_) return;
  Outgoing& out = *outgoing_;
  // Collects every byte whose time has come, from next up to end, into one write.
  size_t end = out.next;
  while (end < out.due.size() && out.due[end] <= now) ++end;
  if (end == out.next) return;
  ssize_t n = ::write(pty_->master(), out.reply.bytes.data() + out.next, end - out.next);
  if (n < 0 && errno != EAGAIN) log_line("pty write failed: %s", std::strerror(errno));
  // A short or failed write drops the rest of the reply without retrying; only EAGAIN goes
  // unlogged.
  if (n < 0 || static_cast<size_t>(n) < end - out.next) {
    // Nobody is draining the slave side; a real line would lose these bytes too.
    outgoing_.reset();
    return;
  }
  // After the last byte outgoing_ is cleared, which keeps the index used in next_deadline valid.
  out.next = end;
  if (out.next == out.due.size()) outgoing_.reset();
}

RtuServer::Flow RtuServer::read_stdin() {
  char buffer[1024];
  ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Flow::go_on;
  if (n <= 0) {
    log_line("stdin closed, stopping");
    return Flow::stop;
  }
  stdin_buffer_.append(buffer, static_cast<size_t>(n));
  // A line that never gets a newline cannot grow the buffer past 64 KiB; its text is thrown away.
  if (stdin_buffer_.size() > 65536) stdin_buffer_.clear();  // no command is that long
  size_t newline;
  // Runs every complete line; text after the last newline stays buffered for the next read.
  while ((newline = stdin_buffer_.find('\n')) != std::string::npos) {
    std::string line = stdin_buffer_.substr(0, newline);
    stdin_buffer_.erase(0, newline + 1);
    if (run_line(line) == Flow::stop) return Flow::stop;
  }
  return Flow::go_on;
}

RtuServer::Flow RtuServer::run_line(std::string_view line) {
  // Blank lines, including a lone \r left from CRLF input, are ignored.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return Flow::go_on;
  CommandOutcome outcome = run_command(line, faults_, model_);
  switch (outcome.action) {
    case TransportAction::none:
      break;
    case TransportAction::unplug:
      unplug();
      log_line("unplugged");
      outcome.lines = {"OK"};
      break;
    case TransportAction::replug:
      unplug();
      // If the reopen fails the server stays unplugged and reports ERR. It stops only when that
      // report cannot be written.
      if (!plug()) return say("ERR cannot open a pty") ? Flow::go_on : Flow::stop;
      log_line("replugged on %s", pty_->slave_path().c_str());
      outcome.lines = {"OK"};
      break;
    case TransportAction::quit:
      // quit stops right after its OK, without printing the command's own lines.
      say("OK");
      return Flow::stop;
  }
  for (const std::string& out : outcome.lines) {
    if (!say(out)) return Flow::stop;
  }
  return Flow::go_on;
}

}  // namespace crema::sim
