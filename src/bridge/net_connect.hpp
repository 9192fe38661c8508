// Opening the TCP connection to a roaster, and naming network failures the way the page recognises them
// ("connect ECONNREFUSED 192.168.0.20:502"). The connect step is a function value so tests can make it fail
// with any errno without contacting another address.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "unique_fd.hpp"

namespace crema::bridge {

struct Endpoint {
  std::string ip;
  int port = 0;
};

struct ConnectResult {
  UniqueFd fd;
  int error = 0;  // errno when fd is empty
};

using Connector = std::function<ConnectResult(const Endpoint&, std::chrono::milliseconds timeout)>;

// Non-blocking connect bounded by the timeout (ETIMEDOUT when it passes); the socket is handed back blocking.
ConnectResult tcp_connect(const Endpoint& endpoint, std::chrono::milliseconds timeout);

// "ECONNREFUSED" for the codes the page maps, else the system's text.
std::string errno_name(int error);

// "<operation> <ERRNO NAME> <ip>:<port>"
std::string network_error_text(const std::string& operation, int error, const Endpoint& endpoint);

std::string to_string(const Endpoint& endpoint);

// Receive and send time limits on a connected socket.
void set_io_timeout(int fd, std::chrono::milliseconds timeout);

}  // namespace crema::bridge
