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
#include "api_keys.hpp"
#include "authenticate.hpp"
#include "catalog_loader.hpp"
#include "http_server.hpp"
#include "jwt.hpp"
#include "options.hpp"
#include "pg_pool.hpp"
#include "realtime/realtime_service.hpp"
#include "request_log.hpp"
#include "rest_gateway.hpp"
#include "router.hpp"
#include "static_site.hpp"

namespace crema::cloud {
namespace {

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

void flush_log_every(net::steady_timer& timer) {
  timer.expires_after(std::chrono::milliseconds(250));
  timer.async_wait([&timer](const boost::system::error_code& ec) {
    flush_log();
    if (!ec) flush_log_every(timer);
  });
}

void watch_signals(net::signal_set& signals, net::io_context& io, CatalogStore& catalog, PgPool& pool) {
  signals.async_wait([&](const boost::system::error_code& ec, int signal) {
    if (ec) return;
    if (signal != SIGUSR1) {
      flush_log();
      return io.stop();
    }
    net::post(io, [&] {
      auto refreshed = catalog.refresh(pool);
      log_line(refreshed ? "[cloud] schema reloaded"
                         : "[cloud] schema reload failed: " + refreshed.error().message);
    });
    watch_signals(signals, io, catalog, pool);
  });
}

int serve(const Options& options) {
  auto secret = read_secret_file(options.jwt_secret_file);
  if (!secret) return log_line("[cloud] " + secret.error().message), 1;
  PgPool pool(options.db, options.pool_size, options.statement_timeout_ms);
  if (auto opened = pool.open(); !opened) return log_line("[cloud] " + opened.error().message), 1;
  CatalogStore catalog;
  if (auto loaded = catalog.refresh(pool); !loaded) return log_line("[cloud] " + loaded.error().message), 1;
  const std::string auth_secret = secret.value();
  Authenticator auth(std::move(secret.value()));
  RestGateway rest(catalog, auth, pool);

  Router router{CorsPolicy{}};
  router.add("/rest/v1", [&rest](const Request& r, std::string_view path, std::string_view query) {
    return rest.handle(r, path, query);
  });
  std::optional<StaticSite> site;
  if (!options.site.empty()) {
    site.emplace(options.site);
    router.set_fallback(
        [&site](const Request& r, std::string_view path, std::string_view) { return site->handle(r, path); });
  }
  for (const auto& origin : options.cors_origins) router.allow_origin(origin);

  RealtimeConfig realtime_config{options.db, options.statement_timeout_ms,
                                 std::chrono::milliseconds(options.realtime_heartbeat_timeout_ms),
                                 options.realtime_queue_frames};
  // Declared before the io_context: sessions still queued in it at exit refer to it.
  RealtimeService realtime(realtime_config, auth);
  if (auto started = realtime.start(); !started) return log_line("[cloud] " + started.error().message), 1;
  router.add("/realtime/v1", [&realtime](const Request& r, std::string_view path, std::string_view query) {
    return realtime.handle(r, path, query);
  });
  for (const auto& origin : options.cors_origins) realtime.allow_origin(origin);

  const unsigned threads = options.pool_size;
  net::io_context io(static_cast<int>(threads));
  ServerLimits limits{16 * 1024, options.max_body_bytes, std::chrono::seconds(options.read_timeout_s)};
  HttpServer server(
      io, [&router](const Request& r) { return router.handle(r); }, limits);
  server.add_upgrade("/realtime/v1/websocket", [&realtime](const Request& r, tcp::socket& socket) {
    return realtime.upgrade(r, socket);
  });
  boost::system::error_code ec;
  auto address = net::ip::make_address(options.listen, ec);
  if (ec) return log_line("[cloud] --listen is not an IP address: " + options.listen), 1;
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
  accounts_config.web_url = options.web_url.empty() ? own_url : options.web_url;
  accounts_config.limits = options.limits;
  for (const auto& origin : options.cors_origins) accounts_config.trusted_origins.insert(origin_of(origin));
  AccountsRoutes accounts(accounts_config, own_url, pool, options.storage_root);
  router.add("/auth/v1", accounts.auth());
  router.add("/storage/v1", accounts.storage());
  router.add("/api", accounts.api());
  router.allow_origin(origin_of(accounts_config.web_url));
  realtime.allow_origin(origin_of(accounts_config.web_url));

  net::signal_set signals(io, SIGINT, SIGTERM, SIGUSR1);
  watch_signals(signals, io, catalog, pool);
  net::steady_timer log_timer(io);
  flush_log_every(log_timer);
  log_line("[cloud] listening on http://" + host + ":" + port + " (pool " + std::to_string(pool.size()) +
           ", threads " + std::to_string(threads) + ")");

  std::vector<std::thread> runners;
  for (unsigned i = 1; i < threads; ++i) runners.emplace_back([&io] { io.run(); });
  io.run();
  for (auto& t : runners) t.join();
  realtime.stop();
  flush_log();
  log_line("[cloud] stopped");
  return 0;
}

}  // namespace
}  // namespace crema::cloud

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
