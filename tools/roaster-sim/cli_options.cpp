/*
 * Parses the simulator's command-line flags for its RTU, TCP, S7 and Kaleido modes into option
 * structs. The first bad flag or combination produces an Error carrying a user-facing message.
 * Numbers go through whole and non_negative, which require the entire text to be a number in
 * range. The RTU parser checks each flag against kValueFlags, applies it with apply, and finally
 * runs check_together. The network parsers share parse_network: apply_network handles the shared
 * flags and a mode-specific ExtraFlag lambda handles the rest, then each parser checks its own
 * combinations and copies the draft into its options.
 */
#include "cli_options.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <iterator>
#include <type_traits>

namespace crema::sim {
namespace {

// from_chars must consume the whole text, so "12x", "" and "+5" are refused. Both bounds are
// inclusive.
Result<long> whole(std::string_view flag, std::string_view text, long low, long high) {
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    return Error{std::string(flag) + " wants a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high)};
  }
  return value;
}

Result<double> non_negative(std::string_view flag, std::string_view text, bool zero_allowed) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // isfinite rejects "inf" and "nan", which from_chars parses as doubles.
  bool fits = ec == std::errc{} && end == text.data() + text.size() && std::isfinite(value) &&
              (zero_allowed ? value >= 0 : value > 0);
  if (!fits) return Error{std::string(flag) + (zero_allowed ? " wants a number ≥ 0" : " wants a number > 0")};
  return value;
}

Result<Parity> parity(std::string_view text) {
  if (text == "none") return Parity::none;
  if (text == "even") return Parity::even;
  if (text == "odd") return Parity::odd;
  return Error{"--parity wants none, even or odd"};
}

Result<WordOrder> word_order(std::string_view text) {
  // The names word_order_named accepts are the ones the error message lists.
  if (auto order = word_order_named(text)) return *order;
  return Error{"--word-order wants ABCD, CDAB, BADC or DCBA"};
}

Result<Framing> framing(std::string_view text) {
  if (text == "rtu") return Framing::rtu;
  if (text == "ascii") return Framing::ascii;
  return Error{"--framing wants rtu or ascii"};
}

// Applies one flag with its value to the options.
Result<Unit> apply(RtuOptions& o, std::string_view flag, std::string_view value) {
  // The result is cast to the field's own type. The bounds passed keep the value within that type,
  // e.g. 7 to 8 for data bits.
  auto set_whole = [&](auto& field, long low, long high) -> Result<Unit> {
    auto n = whole(flag, value, low, high);
    if (!n) return n.error();
    field = static_cast<std::remove_reference_t<decltype(field)>>(n.value());
    return Unit{};
  };
  auto set_number = [&](double& field, bool zero_allowed) -> Result<Unit> {
    auto n = non_negative(flag, value, zero_allowed);
    if (!n) return n.error();
    field = n.value();
    return Unit{};
  };
  // The comma operator stores the value and then yields Unit{}, which converts to the Result.
  if (flag == "--link") return (o.link = std::string(value), Unit{});
  if (flag == "--map") return (o.map_path = std::string(value), Unit{});
  if (flag == "--catalog") return (o.catalog_path = std::string(value), Unit{});
  if (flag == "--brand") return (o.brand = std::string(value), Unit{});
  if (flag == "--model") return (o.model = std::string(value), Unit{});
  // The given flags are set before the value is checked. An invalid value still fails the whole
  // parse.
  if (flag == "--baud") return (o.baud_given = true, set_whole(o.line.baud, 50, 4'000'000));
  if (flag == "--data-bits") return (o.data_bits_given = true, set_whole(o.line.data_bits, 7, 8));
  if (flag == "--word-order") {
    auto order = word_order(value);
    if (!order) return order.error();
    o.word_order = order.value();
    return Unit{};
  }
  if (flag == "--framing") {
    auto f = framing(value);
    if (!f) return f.error();
    o.framing = f.value();
    return Unit{};
  }
  if (flag == "--turnaround-ms") return set_whole(o.turnaround_ms, 0, 60'000);
  if (flag == "--charge-after") return set_number(o.charge_after_s, true);
  if (flag == "--time-scale") return set_number(o.time_scale, false);
  // The value is parsed into a local byte first, because set_whole casts to the type of the
  // variable it is handed. o.slave is assigned only after that succeeds.
  if (flag == "--slave") {
    uint8_t slave = 0;
    if (auto r = set_whole(slave, 1, 255); !r) return r;
    o.slave = slave;
    return Unit{};
  }
  if (flag == "--parity") {
    auto p = parity(value);
    if (!p) return p.error();
    o.line.parity = p.value();
    o.parity_given = true;
    return Unit{};
  }
  // Reached only by a flag listed in kValueFlags that apply does not handle.
  return Error{"unknown option " + std::string(flag)};
}

// Every flag listed here takes a value. A flag handled by apply must also be listed, or the parse
// loop rejects it as unknown before apply is called.
constexpr std::string_view kValueFlags[] = {
    "--link",   "--map",       "--baud",    "--turnaround-ms", "--charge-after", "--slave", "--time-scale",
    "--parity", "--data-bits", "--framing", "--catalog",       "--brand",        "--model", "--word-order"};

// Combinations that cannot mean anything.
Result<Unit> check_together(const RtuOptions& o) {
  // Any catalogue flag, including --word-order, counts as catalogue use. The order of the checks
  // fixes which error is reported: --catalog alone gets the need for --brand and --model, not the
  // --map conflict.
  bool catalogue = o.brand || o.model || o.catalog_path || o.word_order;
  if (o.brand.has_value() != o.model.has_value()) return Error{"--brand and --model go together"};
  if (catalogue && !o.brand) return Error{"--catalog and --word-order need --brand and --model"};
  if (catalogue && o.map_path) return Error{"--map and --brand/--model exclude each other"};
  if (catalogue && o.slave) return Error{"a catalogue model names its own slave ids; drop --slave"};
  return Unit{};
}

// Flags of the TCP transports other than their protocol's own.
struct NetworkDraft {
  // The endpoint fields not set by --listen or --port keep their TcpEndpoint defaults.
  TcpEndpoint endpoint;
  ModelOptions model;
  bool verbose = false;
  std::optional<std::string> brand;
  std::optional<std::string> model_key;
  std::optional<std::string> catalog_path;
};

Result<Unit> listen_address(TcpEndpoint& endpoint, std::string_view text) {
  std::string address(text);
  // in6_addr is large enough for either family's parsed form. Only the text is kept, so host names
  // are refused.
  in6_addr scratch{};
  if (inet_pton(AF_INET, address.c_str(), &scratch) != 1 &&
      inet_pton(AF_INET6, address.c_str(), &scratch) != 1) {
    return Error{"--listen wants a numeric IPv4 or IPv6 address"};
  }
  endpoint.address = address;
  return Unit{};
}

// Null when the flag is not one of the shared ones.
std::optional<Result<Unit>> apply_network(NetworkDraft& d, std::string_view flag, std::string_view value) {
  auto number = [&](double& field, bool zero_allowed) -> Result<Unit> {
    auto n = non_negative(flag, value, zero_allowed);
    if (!n) return n.error();
    field = n.value();
    return Unit{};
  };
  if (flag == "--listen") return listen_address(d.endpoint, value);
  if (flag == "--port") {
    // The whole range 0 to 65535 is accepted, port 0 included.
    auto n = whole(flag, value, 0, 65535);
    if (!n) return Result<Unit>(n.error());
    d.endpoint.port = static_cast<uint16_t>(n.value());
    return Unit{};
  }
  if (flag == "--brand") return (d.brand = std::string(value), Result<Unit>(Unit{}));
  if (flag == "--model") return (d.model_key = std::string(value), Result<Unit>(Unit{}));
  if (flag == "--catalog") return (d.catalog_path = std::string(value), Result<Unit>(Unit{}));
  if (flag == "--charge-after") return number(d.model.charge_after_s, true);
  if (flag == "--time-scale") return number(d.model.time_scale, false);
  return std::nullopt;
}

using ExtraFlag = std::function<Result<Unit>(std::string_view flag, std::string_view value)>;

// Every flag but --verbose takes a value; `extra` handles the protocol's own flags.
Result<NetworkDraft> parse_network(std::span<const std::string_view> args,
                                   std::span<const std::string_view> own, const ExtraFlag& extra) {
  NetworkDraft d;
  constexpr std::string_view shared[] = {"--listen",  "--port",         "--brand",     "--model",
                                         "--catalog", "--charge-after", "--time-scale"};
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--verbose") {
      d.verbose = true;
      continue;
    }
    // A flag must appear in shared or in the mode's own list before it is applied, so each extra
    // lambda receives only its own flags.
    bool known = std::find(std::begin(shared), std::end(shared), args[i]) != std::end(shared) ||
                 std::find(own.begin(), own.end(), args[i]) != own.end();
    if (!known) return Error{"unknown option " + std::string(args[i])};
    // The next argument is taken as the value whatever it looks like. For example, "--port
    // --verbose" fails in whole rather than setting verbose.
    if (i + 1 >= args.size()) return Error{std::string(args[i]) + " needs a value"};
    auto applied = apply_network(d, args[i], args[i + 1]);
    Result<Unit> r = applied ? *applied : extra(args[i], args[i + 1]);
    if (!r) return r.error();
    ++i;
  }
  // The same pairing rules as the RTU check, without the --map and --slave conflicts, which depend
  // on each mode's own flags.
  if (d.brand.has_value() != d.model_key.has_value()) return Error{"--brand and --model go together"};
  if (d.catalog_path && !d.brand) return Error{"--catalog needs --brand and --model"};
  return d;
}

// parse_network has already required brand and model together, so model_key is set whenever brand
// is.
std::optional<CatalogChoice> catalog_choice(const NetworkDraft& d) {
  if (!d.brand) return std::nullopt;
  return CatalogChoice{*d.brand, *d.model_key, d.catalog_path};
}

}  // namespace

Result<RtuOptions> parse_rtu_options(std::span<const std::string_view> args) {
  RtuOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--verbose") {
      options.verbose = true;
      continue;
    }
    // A flag missing from kValueFlags is refused before its value is looked at.
    if (std::find(std::begin(kValueFlags), std::end(kValueFlags), args[i]) == std::end(kValueFlags)) {
      return Error{"unknown option " + std::string(args[i])};
    }
    if (i + 1 >= args.size()) return Error{std::string(args[i]) + " needs a value"};
    if (auto r = apply(options, args[i], args[i + 1]); !r) return r.error();
    ++i;
  }
  // Combinations are checked only after every flag has been applied, so the order of the flags
  // does not matter.
  if (auto r = check_together(options); !r) return r.error();
  return options;
}

}  // namespace crema::sim

namespace crema::sim {

Result<TcpOptions> parse_tcp_options(std::span<const std::string_view> args) {
  TcpOptions o;
  constexpr std::string_view own[] = {"--slave", "--map", "--word-order"};
  auto extra = [&](std::string_view flag, std::string_view value) -> Result<Unit> {
    if (flag == "--map") return (o.map_path = std::string(value), Unit{});
    if (flag == "--word-order") {
      auto order = word_order(value);
      if (!order) return order.error();
      o.word_order = order.value();
      return Unit{};
    }
    // Any own flag that is neither --map nor --word-order can only be --slave, which is limited to
    // 1 to 255.
    auto n = whole(flag, value, 1, 255);
    if (!n) return n.error();
    o.slave = static_cast<uint8_t>(n.value());
    return Unit{};
  };
  auto draft = parse_network(args, own, extra);
  if (!draft) return draft.error();
  NetworkDraft& d = draft.value();
  // --word-order alone is refused, because it only changes a catalogue model's two-register
  // values.
  if (o.word_order && !d.brand) return Error{"--word-order needs --brand and --model"};
  if (d.brand && o.map_path) return Error{"--map and --brand/--model exclude each other"};
  if (d.brand && o.slave) return Error{"a catalogue model names its own slave ids; drop --slave"};
  o.endpoint = d.endpoint;
  o.catalog = catalog_choice(d);
  o.model = d.model;
  o.verbose = d.verbose;
  return o;
}

Result<S7Options> parse_s7_options(std::span<const std::string_view> args) {
  S7Options o;
  bool layout_given = false;
  constexpr std::string_view own[] = {"--layout"};
  // The flag name is ignored because --layout is this mode's only own flag. Only the value
  // "giesen" is known.
  auto extra = [&](std::string_view, std::string_view value) -> Result<Unit> {
    if (value != "giesen") return Error{"--layout wants giesen"};
    layout_given = true;
    o.layout = BuiltInS7Layout::giesen;
    return Unit{};
  };
  auto draft = parse_network(args, own, extra);
  if (!draft) return draft.error();
  NetworkDraft& d = draft.value();
  // A built-in layout and a catalogue model both describe the memory layout, so they cannot both
  // be given.
  if (layout_given && d.brand) return Error{"--layout and --brand/--model exclude each other"};
  o.endpoint = d.endpoint;
  o.catalog = catalog_choice(d);
  o.model = d.model;
  o.verbose = d.verbose;
  return o;
}

Result<KaleidoOptions> parse_kaleido_options(std::span<const std::string_view> args) {
  KaleidoOptions o;
  constexpr std::string_view own[] = {"--path"};
  auto extra = [&](std::string_view, std::string_view value) -> Result<Unit> {
    // Only the leading slash is checked. The rest of the path is stored as it was given.
    if (value.empty() || value.front() != '/') return Error{"--path wants a path starting with /"};
    o.path = std::string(value);
    return Unit{};
  };
  auto draft = parse_network(args, own, extra);
  if (!draft) return draft.error();
  NetworkDraft& d = draft.value();
  o.endpoint = d.endpoint;
  o.catalog = catalog_choice(d);
  o.model = d.model;
  o.verbose = d.verbose;
  return o;
}

}  // namespace crema::sim
