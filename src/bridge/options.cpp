/*
 * Parses the command-line arguments as flag and value pairs, checking each number against its
 * range; the first bad argument ends parsing with an error that names the flag.
 */
#include "options.hpp"

#include <charconv>

namespace crema::bridge {

const char kUsage[] =
    "usage: crema-bridge [--address IP] [--port N] [--status-port N|-1] [--web-site URL]...\n"
    "                    [--allow-origin ORIGIN]... [--poll-ms N] [--io-timeout-ms N]\n"
    "                    [--connect-timeout-ms N] [--retry-ms N]\n";

namespace {

// from_chars must consume the whole text, so "12x", "", "+5" or a number too large for int fail,
// and the value must also lie within min and max inclusive.
Result<int> number(const std::string& flag, const std::string& text, int min, int max) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return Error{flag + ": expected a number from " + std::to_string(min) + " to " + std::to_string(max)};
  }
  return value;
}

}  // namespace

Result<Options> parse_options(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // --help takes no value and does not end parsing, so a bad flag after it still fails.
    if (flag == "--help" || flag == "-h") {
      options.help = true;
      continue;
    }
    // Every other flag needs a following value, so a lone unknown flag at the end is reported as
    // either missing its value or unknown.
    if (i + 1 >= args.size())
      return Error{flag == "" ? "empty option" : flag + ": missing value or unknown option"};
    const std::string& value = args[++i];
    // All time limits share an upper bound of 600000 ms, with a lower bound given per flag.
    auto ms = [&](std::chrono::milliseconds& out, int min) -> Result<Unit> {
      auto n = number(flag, value, min, 600000);
      if (!n) return n.error();
      out = std::chrono::milliseconds(n.value());
      return Unit{};
    };
    Result<Unit> done = Unit{};
    if (flag == "--address") {
      options.address = value;
    } else if (flag == "--port" || flag == "--status-port") {
      // --port accepts 0, which picks a free port; --status-port also accepts -1, which turns the
      // status page off.
      auto n = number(flag, value, flag == "--port" ? 0 : -1, 65535);
      if (!n) return n.error();
      (flag == "--port" ? options.port : options.status_port) = n.value();
    } else if (flag == "--web-site" || flag == "--allow-origin") {
      // Both flags add to the same list, and each may be repeated.
      options.allowed_origins.push_back(value);
    } else if (flag == "--poll-ms") {
      done = ms(options.poll_interval, 50);
    } else if (flag == "--io-timeout-ms") {
      done = ms(options.io_timeout, 50);
    } else if (flag == "--connect-timeout-ms") {
      done = ms(options.connect_timeout, 50);
    } else if (flag == "--retry-ms") {
      // The retry time may go as low as 10 ms, below the 50 ms floor of the other times.
      done = ms(options.retry, 10);
    } else {
      return Error{flag + ": unknown option"};
    }
    if (!done) return done.error();
  }
  return options;
}

}  // namespace crema::bridge
