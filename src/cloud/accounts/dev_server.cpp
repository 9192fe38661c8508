// crema-cloud-accounts-dev: crema-cloud's REST gateway plus this folder's /auth/v1, /storage/v1 and /api
// routes, behind the development listener. Used by the accounts protocol tests and the sign-in bench; see
// README.md.
#include <signal.h>

#include <charconv>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

#include "accounts_routes.hpp"
#include "authenticate.hpp"
#include "browser_session.hpp"
#include "catalog_loader.hpp"
#include "dev_listener.hpp"
#include "options.hpp"
#include "pg_pool.hpp"
#include "request_log.hpp"
#include "rest_gateway.hpp"
#include "router.hpp"

namespace crema::cloud {
namespace {

// Filled from the command line by parse(). Fields without a default start empty or zero until a
// flag sets them.
struct DevOptions {
  std::string db;
  std::string secret_file;
  std::string listen = "127.0.0.1";
  // Port 0 lets the system pick a free port; serve() then reads the real one back from the bound
  // endpoint.
  size_t port = 0;
  size_t pool_size = 4;
  // Copied into accounts.refresh_reuse_grace as seconds once parsing is done.
  size_t refresh_grace_s = 10;
  std::string storage_root;
  std::string web_url;
  std::vector<std::string> trusted_origins;
  bool fake_order_channels = false;
  AccountsConfig accounts;
};

// Stands in for the outside order service in tests: every enabled connection has two orders, every order an
// invoice. Only this program offers it (flag --fake-order-channels).
class FakeOrderChannels : public OrderChannelService {
 public:
  // For a connection whose channel is "x", this yields orders "x-1" with quantity 1 and "x-2" with
  // quantity 2.
  Result<nlohmann::json> collect_orders(const ChannelConnection& connection) override {
    nlohmann::json orders = nlohmann::json::array();
    for (int i = 1; i <= 2; ++i)
      orders.push_back({{"channel_order_id", connection.channel + "-" + std::to_string(i)},
                        {"customer_name", "테스트 고객"},
                        {"product_name", "원두 " + std::to_string(i)},
                        {"quantity", i}});
    return orders;
  }
  Result<std::vector<Invoice>> issue_invoices(const ChannelConnection&,
                                              const std::vector<OrderRef>& orders) override {
    std::vector<Invoice> invoices;
    for (const auto& order : orders)
      invoices.push_back({order.id, "INV-" + order.id.substr(0, 8), "테스트택배"});
    return invoices;
  }
};

// --trusted-origin may repeat and appends each value. Text flags store their value as given.
// Number flags must parse completely as an unsigned value, so "12x", "-1" or a value that
// overflows size_t are refused.
Result<Unit> apply_flag(DevOptions& o, const std::string& flag, const std::string& value) {
  const std::map<std::string, std::string*> texts{{"--db", &o.db},
                                                  {"--jwt-secret-file", &o.secret_file},
                                                  {"--listen", &o.listen},
                                                  {"--storage-root", &o.storage_root},
                                                  {"--web-url", &o.web_url}};
  const std::map<std::string, size_t*> numbers{{"--port", &o.port},
                                               {"--pool-size", &o.pool_size},
                                               {"--refresh-grace-s", &o.refresh_grace_s},
                                               {"--limit-signins", &o.accounts.limits.signins_per_address},
                                               {"--limit-signups", &o.accounts.limits.signups_per_address},
                                               {"--limit-mails", &o.accounts.limits.mails_per_address},
                                               {"--limit-api", &o.accounts.limits.api_calls_per_address}};
  if (flag == "--trusted-origin") {
    o.trusted_origins.push_back(value);
    return Unit{};
  }
  if (auto text = texts.find(flag); text != texts.end()) {
    *text->second = value;
    return Unit{};
  }
  auto number = numbers.find(flag);
  if (number == numbers.end()) return Error{"unknown flag " + flag};
  // from_chars writes straight into the option field through the stored pointer.
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), *number->second);
  if (ec != std::errc() || end != value.data() + value.size()) return Error{flag + " wants a number"};
  return Unit{};
}

Result<DevOptions> parse(int argc, char** argv) {
  DevOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    // This is the only flag that takes no value; every other flag consumes the next argument.
    if (flag == "--fake-order-channels") {
      options.fake_order_channels = true;
      continue;
    }
    if (i + 1 >= argc) return Error{"missing value for " + flag};
    if (auto applied = apply_flag(options, flag, argv[++i]); !applied) return applied.error();
  }
  if (options.db.empty() || options.secret_file.empty() || options.web_url.empty() ||
      options.storage_root.empty())
    return Error{"--db, --jwt-secret-file, --web-url and --storage-root are required"};
  // The port is later narrowed to unsigned short, so anything above 65535 is refused here and not
  // truncated.
  if (options.port > 65535 || options.pool_size == 0) return Error{"--port or --pool-size out of range"};
  options.accounts.refresh_reuse_grace = std::chrono::seconds(options.refresh_grace_s);
  return options;
}

int serve(DevOptions options) {
  auto secret = read_secret_file(options.secret_file);
  if (!secret) return log_line("[accounts-dev] " + secret.error().message), 1;
  PgPool pool(options.db, options.pool_size, 10000);
  if (auto opened = pool.open(); !opened) return log_line("[accounts-dev] " + opened.error().message), 1;
  CatalogStore catalog;
  // The catalog is loaded from the database before the REST gateway that reads it is built, and
  // startup stops if that load fails.
  if (auto loaded = catalog.refresh(pool); !loaded)
    return log_line("[accounts-dev] " + loaded.error().message), 1;
  Authenticator authenticator(secret.value());
  RestGateway rest(catalog, authenticator, pool);

  // The listener only needs the router by reference. Routes can still be added after start(),
  // because no connection is accepted until run().
  Router router{CorsPolicy{}};
  DevListener listener([&router](const Request& r) { return router.handle(r); });
  boost::system::error_code ec;
  auto address = boost::asio::ip::make_address(options.listen, ec);
  if (ec) return log_line("[accounts-dev] --listen is not an IP address"), 1;
  // The listener is bound before the routes are built because api_url needs the actual port, which
  // is only known after binding.
  auto bound = listener.start({address, static_cast<unsigned short>(options.port)});
  if (!bound) return log_line("[accounts-dev] " + bound.error().message), 1;
  std::string api_url = "http://" + options.listen + ":" + std::to_string(bound.value().port());

  options.accounts.jwt_secret = secret.value();
  options.accounts.web_url = options.web_url;
  for (const auto& origin : options.trusted_origins)
    options.accounts.trusted_origins.insert(origin_of(origin));
  std::unique_ptr<OrderChannelService> channels;
  // Without the flag, channels stays null when it is passed to AccountsRoutes.
  if (options.fake_order_channels) channels = std::make_unique<FakeOrderChannels>();
  AccountsRoutes accounts(options.accounts, api_url, pool, options.storage_root, std::move(channels));

  router.add("/rest/v1", [&rest](const Request& r, std::string_view path, std::string_view query) {
    return rest.handle(r, path, query);
  });
  router.add("/auth/v1", accounts.auth());
  router.add("/storage/v1", accounts.storage());
  router.add("/api", accounts.api());
  // Browsers are allowed on the API's own origin and on the web app's origin, in addition to any
  // origins added through --trusted-origin.
  router.allow_origin(api_url);
  router.allow_origin(origin_of(options.web_url));

  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  std::thread([&listener, stop_signals] {
    int signal = 0;
    // sigwait can take these signals because main blocked them in every thread, so none is
    // delivered asynchronously.
    sigwait(&stop_signals, &signal);
    listener.stop();
  }).detach();
  log_line("[accounts-dev] listening on " + api_url);
  // Blocks until the signal thread calls stop() and every open connection has ended.
  listener.run();
  log_line("[accounts-dev] stopped");
  return 0;
}

}  // namespace
}  // namespace crema::cloud

int main(int argc, char** argv) {
  // Blocked in every thread, so only the signal thread receives them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Threads inherit the mask of the thread that creates them, so blocking here, before serve
  // starts any thread, covers them all.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  auto options = crema::cloud::parse(argc, argv);
  if (!options) {
    std::cerr << "[accounts-dev] " << options.error().message << "\n"
              << "usage: crema-cloud-accounts-dev --db CONNINFO --jwt-secret-file FILE --web-url URL "
                 "--storage-root DIR\n"
                 "         [--listen ADDR] [--port N] [--pool-size N] [--trusted-origin ORIGIN]...\n"
                 "         [--limit-signins N] [--limit-signups N] [--limit-mails N] [--limit-api N]\n"
                 "         [--refresh-grace-s N] [--fake-order-channels]\n";
    // Exit code 2 means a usage error; serve() returns 1 for failures at startup.
    return 2;
  }
  try {
    return crema::cloud::serve(std::move(options.value()));
  } catch (const std::exception& e) {
    std::cerr << "[accounts-dev] fatal: " << e.what() << "\n";
    return 1;
  }
}
