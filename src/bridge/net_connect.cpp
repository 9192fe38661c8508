/*
 * Opens a TCP connection to a roaster with a bounded wait, and turns errno values into the text
 * the page matches. tcp_connect resolves the numeric port, connects without blocking, waits for
 * writability with poll, then hands the socket back in blocking mode with Nagle's delay off.
 * network_error_text and to_string build messages from errno_name and the endpoint.
 */
#include "net_connect.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace crema::bridge {
namespace {

struct AddrInfoDeleter {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// Writability means the connect finished; SO_ERROR then gives 0 on success or the errno the
// connect failed with. A poll interrupted by a signal is restarted with the full timeout.
int wait_connected(int fd, std::chrono::milliseconds timeout) {
  pollfd pfd{fd, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&pfd, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  // poll returning 0 means the time ran out before the connect finished.
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  int error = 0;
  socklen_t len = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return errno;
  return error;
}

}  // namespace

ConnectResult tcp_connect(const Endpoint& endpoint, std::chrono::milliseconds timeout) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(endpoint.port);
  // Any resolution failure is reported as EHOSTUNREACH, because getaddrinfo's codes are not
  // errnos; only the first address it returns is tried.
  if (getaddrinfo(endpoint.ip.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
    return {UniqueFd(), EHOSTUNREACH};
  }
  AddrInfoPtr info(found);
  UniqueFd fd(socket(info->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return {UniqueFd(), errno};
  int error = 0;
  if (connect(fd.get(), info->ai_addr, info->ai_addrlen) != 0) {
    // EINPROGRESS is the normal answer of a non-blocking connect; any other errno is the failure
    // itself.
    error = errno == EINPROGRESS ? wait_connected(fd.get(), timeout) : errno;
  }
  if (error != 0) return {UniqueFd(), error};
  // Back in blocking mode, callers can use plain reads and writes bounded by set_io_timeout.
  // TCP_NODELAY sends small requests at once.
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  const int one = 1;
  setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return {std::move(fd), 0};
}

std::string errno_name(int error) {
  switch (error) {
    case EHOSTUNREACH:
      return "EHOSTUNREACH";
    case ECONNREFUSED:
      return "ECONNREFUSED";
    case ETIMEDOUT:
      return "ETIMEDOUT";
    case ENETUNREACH:
      return "ENETUNREACH";
    case ECONNRESET:
      return "ECONNRESET";
    case EPIPE:
      return "EPIPE";
    case ECONNABORTED:
      return "ECONNABORTED";
    default:
      return std::strerror(error);
  }
}

std::string to_string(const Endpoint& endpoint) {
  // Any colon marks an IPv6 literal, which gets brackets: "fe80::1" with port 502 gives
  // "[fe80::1]:502".
  const bool v6 = endpoint.ip.find(':') != std::string::npos;
  return (v6 ? "[" + endpoint.ip + "]" : endpoint.ip) + ":" + std::to_string(endpoint.port);
}

std::string network_error_text(const std::string& operation, int error, const Endpoint& endpoint) {
  // Writing into a connection the roaster has reset is the same loss to the page as reading from it.
  if (error == EPIPE) error = ECONNRESET;
  return operation + " " + errno_name(error) + " " + to_string(endpoint);
}

void set_io_timeout(int fd, std::chrono::milliseconds timeout) {
  timeval tv{};
  // 1500 ms gives tv_sec 1 and tv_usec 500000.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace crema::bridge
