/*
 * Turns the argument list into Options in one pass. An optional leading anon-key or service-key
 * picks the command, and each flag then either sets a switch or consumes the next argument as its
 * value. Numeric values must be whole, in-range decimals. Checks that span several flags run after
 * the loop: test-only flags need --test-mode wherever they appear, the proxy list must parse, and
 * the required flags must be present.
 */
#include "options.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

namespace crema::cloud {
namespace {

// Flags only a test suite may set: each one changes what a user would see, so a server started without
// --test-mode refuses them instead of quietly running with them.
constexpr std::array<std::string_view, 2> kTestFlags{"--refresh-grace-s", "--fake-order-channels"};

// A flag's value may list several entries separated by commas.
void append_entries(std::vector<std::string>& entries, const std::string& text) {
  // Keeps empty pieces. "a,b" gives "a" and "b", "a," gives "a" and "", and text without a comma
  // gives one entry. Once no comma is left, comma - start is huge, so substr takes the rest.
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    entries.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return;
    start = comma + 1;
  }
}

template <typename T>
Result<T> number(const std::string& flag, const std::string& text) {
  T value{};
  // For an unsigned type, "80" parses, while "80x", "-1" and an overflowing value each give an
  // error naming the flag.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    return Error{flag + " wants a number, got '" + text + "'"};
  return value;
}

}  // namespace

std::string usage() {
  return "usage: crema-cloud --db CONNINFO --jwt-secret-file FILE [--listen ADDR] [--port N] [--pool-size "
         "N]\n"
         "                   [--site DIR] [--web-url URL] [--storage-root DIR] [--cors-origin ORIGIN]...\n"
         "                   [--max-body-bytes N]\n"
         "                   [--statement-timeout-ms N] [--read-timeout-s N]\n"
         "                   [--realtime-heartbeat-timeout-ms N] [--realtime-queue-frames N]\n"
         "                   [--realtime-queue-bytes N] [--realtime-connections-per-address N]\n"
         "                   [--limit-signins N] [--limit-signups N] [--limit-mails N] [--limit-api N]\n"
         "                   [--limit-analytics N] [--trusted-proxy ADDR[/BITS][,...]]...\n"
         "                   test suites only: --test-mode [--refresh-grace-s N] [--fake-order-channels]\n"
         "       crema-cloud anon-key --jwt-secret-file FILE\n"
         "       crema-cloud service-key --jwt-secret-file FILE\n";
}

Result<Options> parse_options(const std::vector<std::string>& args) {
  Options options;
  size_t i = 0;
  // The subcommand is recognised only as the first argument; anywhere else it is rejected as an
  // unknown flag.
  if (!args.empty() && (args[0] == "anon-key" || args[0] == "service-key")) options.command = args[i++];
  std::vector<std::string> proxies;
  std::string test_flag;  // the first test-only flag seen
  for (; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // The flag is noted before it is handled, so the final refusal works on either side of
    // --test-mode.
    if (std::find(kTestFlags.begin(), kTestFlags.end(), flag) != kTestFlags.end() && test_flag.empty())
      test_flag = flag;
    if (flag == "--test-mode") {
      options.test_mode = true;
      continue;
    }
    if (flag == "--fake-order-channels") {
      options.fake_order_channels = true;
      continue;
    }
    // Every other flag needs a following argument, so a last flag with none, known or not, is
    // reported here.
    if (i + 1 >= args.size()) return Error{"unknown or incomplete flag: " + flag};
    const std::string& value = args[++i];
    if (flag == "--trusted-proxy")
      append_entries(proxies, value);
    else if (flag == "--listen")
      options.listen = value;
    else if (flag == "--db")
      options.db = value;
    else if (flag == "--jwt-secret-file")
      options.jwt_secret_file = value;
    else if (flag == "--site")
      options.site = value;
    else if (flag == "--web-url")
      options.web_url = value;
    else if (flag == "--storage-root")
      options.storage_root = value;
    else if (flag == "--cors-origin")
      options.cors_origins.push_back(value);
    else {
      Result<Unit> set = Unit{};
      // The field's own type picks the parse, so --statement-timeout-ms, an int, also accepts a
      // negative value.
      auto assign = [&](auto& field) {
        auto parsed = number<std::remove_reference_t<decltype(field)>>(flag, value);
        if (parsed)
          field = parsed.value();
        else
          set = parsed.error();
      };
      if (flag == "--port")
        assign(options.port);
      else if (flag == "--pool-size")
        assign(options.pool_size);
      else if (flag == "--max-body-bytes")
        assign(options.max_body_bytes);
      else if (flag == "--statement-timeout-ms")
        assign(options.statement_timeout_ms);
      else if (flag == "--read-timeout-s")
        assign(options.read_timeout_s);
      else if (flag == "--realtime-heartbeat-timeout-ms")
        assign(options.realtime_heartbeat_timeout_ms);
      else if (flag == "--realtime-queue-frames")
        assign(options.realtime_queue_frames);
      else if (flag == "--realtime-queue-bytes")
        assign(options.realtime_queue_bytes);
      else if (flag == "--realtime-connections-per-address")
        assign(options.realtime_connections_per_address);
      else if (flag == "--limit-signins")
        assign(options.limits.signins_per_address);
      else if (flag == "--limit-signups")
        assign(options.limits.signups_per_address);
      else if (flag == "--limit-mails")
        assign(options.limits.mails_per_address);
      else if (flag == "--limit-api")
        assign(options.limits.api_calls_per_address);
      else if (flag == "--limit-analytics")
        assign(options.limits.analytics_writes_per_address);
      else if (flag == "--refresh-grace-s")
        assign(options.refresh_grace_s);
      else
        return Error{"unknown flag: " + flag};
      // An unknown flag reaches here only after consuming the argument that follows it.
      if (!set) return set.error();
    }
  }
  if (!test_flag.empty() && !options.test_mode)
    return Error{test_flag + " is a test setting: crema-cloud accepts it only together with --test-mode"};
  auto trusted = TrustedProxies::parse(proxies);
  if (!trusted) return trusted.error();
  options.trusted_proxies = std::move(trusted.value());
  if (options.jwt_secret_file.empty()) return Error{"--jwt-secret-file is required"};
  if (options.command == "serve" && options.db.empty()) return Error{"--db is required"};
  // port is unsigned, so only its upper bound needs checking; with a pool size of 0, acquire would
  // wait forever.
  if (options.port > 65535 || options.pool_size == 0) return Error{"--port or --pool-size out of range"};
  if (options.realtime_heartbeat_timeout_ms == 0 || options.realtime_queue_frames == 0 ||
      options.realtime_queue_bytes == 0 || options.realtime_connections_per_address == 0)
    return Error{"--realtime-heartbeat-timeout-ms and the --realtime-… limits must be above 0"};
  return options;
}

// Reads raw bytes and strips only trailing whitespace, so a secret saved with a final newline
// still works; the 32-byte minimum applies after trimming.
Result<std::string> read_secret_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read the JWT secret file " + path};
  std::ostringstream content;
  content << in.rdbuf();
  std::string secret = content.str();
  while (!secret.empty() && std::isspace(static_cast<unsigned char>(secret.back()))) secret.pop_back();
  if (secret.size() < 32) return Error{"the JWT secret in " + path + " is shorter than 32 bytes"};
  return secret;
}

}  // namespace crema::cloud
