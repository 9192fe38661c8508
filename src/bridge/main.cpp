// crema-bridge: the local WebSocket the page uses to reach network roasters, and its status page.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <iostream>
#include <utility>  // before Boost with C++20

#include "hub.hpp"
#include "log.hpp"
#include "options.hpp"
#include "origin_policy.hpp"
#include "parent_watch.hpp"
#include "run_io.hpp"
#include "status_server.hpp"
#include "ws_server.hpp"

namespace bridge = crema::bridge;
using bridge::tcp;

namespace {

// Builds everything on one I/O context and returns the process exit code: 2 for an unparsable
// address, 1 when the WebSocket port cannot be bound, 0 once the context stops.
int serve(const bridge::Options& options) {
  // The concurrency hint of 1 tells Asio that only one thread runs this context.
  boost::asio::io_context io(1);
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(options.address, ec);
  if (ec) {
    bridge::log_line("bad address " + options.address + ": " + ec.message());
    return 2;
  }
  bridge::LinkSettings settings;
  settings.connect_timeout = options.connect_timeout;
  settings.io_timeout = options.io_timeout;
  // The starters below capture hub and policy by reference; both are locals that outlive run_io,
  // so they stay valid for every session started while the context runs.
  bridge::Hub hub(io.get_executor(), settings, {options.poll_interval, options.retry});
  const bridge::OriginPolicy policy(options.allowed_origins);

  auto ws = bridge::Listener::open(
      io, tcp::endpoint(address, static_cast<unsigned short>(options.port)),
      [&hub, &policy](tcp::socket s) { bridge::start_ws_session(std::move(s), hub, policy); });
  if (!ws) {
    bridge::log_line("cannot listen on " + ws.error().message);
    return 1;
  }
  const std::string host = address.is_v6() ? "[" + options.address + "]" : options.address;
  // port() reads the bound port, so with --port 0 the URL shows the port the system picked.
  const std::string ws_url = "ws://" + host + ":" + std::to_string(ws.value()->port());
  std::string status_url = "off";
  std::shared_ptr<bridge::Listener> status;
  if (options.status_port >= 0) {
    auto opened = bridge::Listener::open(
        io, tcp::endpoint(address, static_cast<unsigned short>(options.status_port)),
        [&hub, ws_url](tcp::socket s) { bridge::start_status_session(std::move(s), hub, ws_url); });
    if (opened) {
      status = opened.value();
      status_url = "http://" + host + ":" + std::to_string(status->port());
      status->run();
    } else {
      // The socket is what the page needs; a busy status port only costs the page.
      bridge::log_line("status page off: " + opened.error().message);
    }
  }
  ws.value()->run();
  std::cout << "[CremaBridge] listening " << ws_url << " status " << status_url << std::endl;

  // SIGINT or SIGTERM stops the context, which makes run_io return so that serve exits with 0.
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&io](boost::system::error_code, int) { io.stop(); });
  if (bridge::embedded_mode()) {
    bridge::watch_parent(io, [&io] {
      bridge::log_line("desktop host gone — exiting");
      io.stop();
    });
  }
  crema::run_io(io, bridge::log_line);
  bridge::log_line("stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Without this, writing to a peer that has gone would raise SIGPIPE and end the process; with it
  // ignored, the write fails with EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);
  // argv[0], the program name, is skipped.
  auto options = bridge::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::cerr << options.error().message << "\n" << bridge::kUsage;
    return 2;
  }
  if (options.value().help) {
    std::cout << bridge::kUsage;
    return 0;
  }
  // An exception escaping serve is logged and turned into exit code 1.
  try {
    return serve(options.value());
  } catch (const std::exception& e) {
    bridge::log_line(std::string("fatal: ") + e.what());
    return 1;
  }
}
