// crema-cloud: the data service of Crema Log (REST gateway over PostgreSQL, static web edition).
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>
#include <utility>  // before Boost: std::exchange with C++20

#include "accounts_routes.hpp"
#include "api_errors.hpp"
#include "api_keys.hpp"
#include "authenticate.hpp"
#include "catalog_loader.hpp"
#include "client_address.hpp"
#include "fake_order_channels.hpp"
#include "http_server.hpp"
#include "jwt.hpp"
#include "options.hpp"
#include "pg_pool.hpp"
#include "rate_limiter.hpp"
#include "realtime/realtime_service.hpp"
#include "request_log.hpp"
#include "rest_gateway.hpp"
#include "rest_response.hpp"
#include "router.hpp"
#include "run_io.hpp"
#include "static_site.hpp"

namespace crema::cloud {
namespace {

// Prints a signed API key. The command "anon-key" gives the role "anon", and any other command
// that reaches here gives "service_role", stamped with the current time; a secret file that cannot
// be read or is too short returns 1.
int print_key(const Options& options) {
  auto secret = read_secret_file(options.jwt_secret_file);
  if (!secret) {
    std::cerr << "[cloud] " << secret.error().message << "\n";
    return 1;
  }
  std::cout << make_api_key(options.command == "anon-key" ? "anon" : "service_role", secret.value(),
                            now_seconds())
            << "\n";
  return 0;
}

// Tables any visitor may write to with the public key alone.
bool is_analytics_write(const Request& request, std::string_view path) {
  // Reads never count as analytics writes; any other method sent to one of the three tables does,
  // whatever its body.
  if (request.method() == http::verb::get || request.method() == http::verb::head) return false;
  return path == "/page_views" || path == "/funnel_events" || path == "/diagnostic_events";
}

// Start-up needs the database: while it is down or restarting, wait and try again rather than exit.
template <typename Step>
void retry_until_done(const char* what, Step step) {
  // Retries once a second without end but logs only on attempts 1, 30, 60 and so on, so a long
  // outage writes about one line every half minute instead of one per second.
  for (int attempt = 1;; ++attempt) {
    auto done = step();
    if (done) return;
    if (attempt == 1 || attempt % 30 == 0)
      log_line(std::string("[cloud] waiting for the database (") + what + "): " + done.error().message);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

// Flushes the buffered log every 250 ms by re-arming the timer from its own handler; a wait that
// ends with an error, such as a cancelled timer, flushes once more and stops re-arming.
void flush_log_every(net::steady_timer& timer) {
  timer.expires_after(std::chrono::milliseconds(250));
  timer.async_wait([&timer](const boost::system::error_code& ec) {
    flush_log();
    if (!ec) flush_log_every(timer);
  });
}

// SIGINT and SIGTERM flush the log and stop the io_context, which ends every run_io loop in serve;
// only SIGUSR1 re-arms the wait, so it alone can be handled repeatedly.
void watch_signals(net::signal_set& signals, net::io_context& io, CatalogStore& catalog, PgPool& pool) {
  signals.async_wait([&](const boost::system::error_code& ec, int signal) {
    if (ec) return;
    if (signal != SIGUSR1) {
      flush_log();
      return io.stop();
    }
    // The schema reload runs as posted work on the io_context, not inside the signal handler, and
    // a failed reload is only logged while the server keeps running.
    net::post(io, [&] {
      auto refreshed = catalog.refresh(pool);
      log_line(refreshed ? "[cloud] schema reloaded"
                         : "[cloud] schema reload failed: " + refreshed.error().message);
    });
    watch_signals(signals, io, catalog, pool);
  });
}

// Brings the server up in order: the secret, then the pool and the catalog (both retried until the
// database answers), then routes, realtime, the listening socket and account routes, and only then
// the worker threads. It returns 1 for a bad secret, listen address or bind, and 0 after a signal
// stops it.
int serve(const Options& options) {
  auto secret = read_secret_file(options.jwt_secret_file);
  if (!secret) return log_line("[cloud] " + secret.error().message), 1;
  PgPool pool(options.db, options.pool_size, options.statement_timeout_ms);
  retry_until_done("connections", [&] { return pool.open(); });
  CatalogStore catalog;
  retry_until_done("schema", [&] { return catalog.refresh(pool); });
  // Copied before the move on the next line, because the accounts configuration below needs the
  // secret too.
  const std::string auth_secret = secret.value();
  Authenticator auth(std::move(secret.value()));
  RestGateway rest(catalog, auth, pool);

  Router router{CorsPolicy{}};
  // Counts analytics writes per client address per minute; every other /rest/v1 call goes straight
  // to the gateway.
  RateLimiter analytics_limit(options.limits.analytics_writes_per_address, std::chrono::minutes(1));
  router.add("/rest/v1", [&](const Request& r, std::string_view path, std::string_view query) {
    if (is_analytics_write(r, path) && !analytics_limit.allow(client_address(r), RateLimiter::Clock::now()))
      return render_error(api_errors::too_many_requests(), r);
    return rest.handle(r, path, query);
  });
  std::optional<StaticSite> site;
  if (!options.site.empty()) {
    site.emplace(options.site);
    router.set_fallback(
        [&site](const Request& r, std::string_view path, std::string_view) { return site->handle(r, path); });
  }
  for (const auto& origin : options.cors_origins) router.allow_origin(origin);

  RealtimeConfig realtime_config;
  realtime_config.conninfo = options.db;
  realtime_config.statement_timeout_ms = options.statement_timeout_ms;
  realtime_config.heartbeat_timeout = std::chrono::milliseconds(options.realtime_heartbeat_timeout_ms);
  realtime_config.queue_frames = options.realtime_queue_frames;
  realtime_config.queue_bytes = options.realtime_queue_bytes;
  realtime_config.max_connections_per_address = options.realtime_connections_per_address;
  // Declared before the io_context: sessions still queued in it at exit refer to it.
  RealtimeService realtime(realtime_config, auth);
  retry_until_done("realtime listener", [&] { return realtime.start(); });
  router.add("/realtime/v1", [&realtime](const Request& r, std::string_view path, std::string_view query) {
    return realtime.handle(r, path, query);
  });
  for (const auto& origin : options.cors_origins) realtime.allow_origin(origin);

  // One io_context thread per pool connection: with the default pool of 8, seven threads are
  // spawned below and the calling thread is the eighth.
  const unsigned threads = options.pool_size;
  net::io_context io(static_cast<int>(threads));
  // Both timeouts come from --read-timeout-s, and the first limit is fixed at 16 * 1024.
  ServerLimits limits{16 * 1024, options.max_body_bytes, std::chrono::seconds(options.read_timeout_s),
                      std::chrono::seconds(options.read_timeout_s)};
  HttpServer server(
      io, [&router](const Request& r) { return router.handle(r); }, limits, options.trusted_proxies);
  server.add_upgrade("/realtime/v1/websocket", [&realtime](const Request& r, tcp::socket& socket) {
    return realtime.upgrade(r, socket);
  });
  boost::system::error_code ec;
  auto address = net::ip::make_address(options.listen, ec);
  if (ec) return log_line("[cloud] --listen is not an IP address: " + options.listen), 1;
  // The origins below use the port of the bound endpoint rather than options.port.
  auto bound = server.start(tcp::endpoint(address, static_cast<unsigned short>(options.port)));
  if (!bound) return log_line("[cloud] " + bound.error().message), 1;
  std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  std::string port = std::to_string(bound.value().port());
  const std::string own_url = "http://" + host + ":" + port;
  router.allow_origin(own_url);
  router.allow_origin("http://localhost:" + port);
  realtime.allow_origin(own_url);
  realtime.allow_origin("http://localhost:" + port);

  AccountsConfig accounts_config;
  accounts_config.jwt_secret = auth_secret;
  // Invitation and recovery links use --web-url when it is given, otherwise this server's own URL;
  // that origin is allowed for both the router and realtime.
  accounts_config.web_url = options.web_url.empty() ? own_url : options.web_url;
  accounts_config.limits = options.limits;
  accounts_config.refresh_reuse_grace = std::chrono::seconds(options.refresh_grace_s);
  for (const auto& origin : options.cors_origins) accounts_config.trusted_origins.insert(origin_of(origin));
  std::unique_ptr<OrderChannelService> order_channels;
  // Without --fake-order-channels the accounts routes receive a null order channel service.
  if (options.fake_order_channels) order_channels = std::make_unique<FakeOrderChannels>();
  AccountsRoutes accounts(accounts_config, own_url, pool, options.storage_root, std::move(order_channels));
  router.add("/auth/v1", accounts.auth());
  router.add("/storage/v1", accounts.storage());
  router.add("/api", accounts.api());
  router.allow_origin(origin_of(accounts_config.web_url));
  realtime.allow_origin(origin_of(accounts_config.web_url));

  net::signal_set signals(io, SIGINT, SIGTERM, SIGUSR1);
  watch_signals(signals, io, catalog, pool);
  net::steady_timer log_timer(io);
  flush_log_every(log_timer);
  if (options.test_mode) log_line("[cloud] test mode: settings for the test suites are allowed");
  log_line("[cloud] listening on http://" + host + ":" + port + " (pool " + std::to_string(pool.size()) +
           ", threads " + std::to_string(threads) + ")");

  // The calling thread runs the same loop as the runners, so serve blocks here until io.stop().
  auto run = [&io] { run_io(io, [](const std::string& line) { log_line("[cloud] " + line); }); };
  std::vector<std::thread> runners;
  for (unsigned i = 1; i < threads; ++i) runners.emplace_back(run);
  run();
  for (auto& t : runners) t.join();
  // Realtime stops only after every io thread has joined.
  realtime.stop();
  flush_log();
  log_line("[cloud] stopped");
  return 0;
}

}  // namespace
}  // namespace crema::cloud

// Exits with 2 for bad flags (after printing usage), 1 for any escaping std::exception, and
// otherwise with what print_key or serve returns.
int main(int argc, char** argv) {
  using namespace crema::cloud;
  auto options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::cerr << "[cloud] " << options.error().message << "\n" << usage();
    return 2;
  }
  try {
    if (options.value().command != "serve") return print_key(options.value());
    return serve(options.value());
  } catch (const std::exception& e) {
    std::cerr << "[cloud] fatal: " << e.what() << "\n";
    return 1;
  }
}
