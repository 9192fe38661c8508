#include "cli_options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <type_traits>

namespace crema::sim {
namespace {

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
  if (text == "ABCD") return WordOrder::abcd;
  if (text == "CDAB") return WordOrder::cdab;
  if (text == "BADC") return WordOrder::badc;
  if (text == "DCBA") return WordOrder::dcba;
  return Error{"--word-order wants ABCD, CDAB, BADC or DCBA"};
}

Result<Framing> framing(std::string_view text) {
  if (text == "rtu") return Framing::rtu;
  if (text == "ascii") return Framing::ascii;
  return Error{"--framing wants rtu or ascii"};
}

// Applies one flag with its value to the options.
Result<Unit> apply(RtuOptions& o, std::string_view flag, std::string_view value) {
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
  if (flag == "--link") return (o.link = std::string(value), Unit{});
  if (flag == "--map") return (o.map_path = std::string(value), Unit{});
  if (flag == "--catalog") return (o.catalog_path = std::string(value), Unit{});
  if (flag == "--brand") return (o.brand = std::string(value), Unit{});
  if (flag == "--model") return (o.model = std::string(value), Unit{});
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
  return Error{"unknown option " + std::string(flag)};
}

constexpr std::string_view kValueFlags[] = {
    "--link",   "--map",       "--baud",    "--turnaround-ms", "--charge-after", "--slave", "--time-scale",
    "--parity", "--data-bits", "--framing", "--catalog",       "--brand",        "--model", "--word-order"};

// Combinations that cannot mean anything.
Result<Unit> check_together(const RtuOptions& o) {
  bool catalogue = o.brand || o.model || o.catalog_path || o.word_order;
  if (o.brand.has_value() != o.model.has_value()) return Error{"--brand and --model go together"};
  if (catalogue && !o.brand) return Error{"--catalog and --word-order need --brand and --model"};
  if (catalogue && o.map_path) return Error{"--map and --brand/--model exclude each other"};
  if (catalogue && o.slave) return Error{"a catalogue model names its own slave ids; drop --slave"};
  return Unit{};
}

}  // namespace

Result<RtuOptions> parse_rtu_options(std::span<const std::string_view> args) {
  RtuOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--verbose") {
      options.verbose = true;
      continue;
    }
    if (std::find(std::begin(kValueFlags), std::end(kValueFlags), args[i]) == std::end(kValueFlags)) {
      return Error{"unknown option " + std::string(args[i])};
    }
    if (i + 1 >= args.size()) return Error{std::string(args[i]) + " needs a value"};
    if (auto r = apply(options, args[i], args[i + 1]); !r) return r.error();
    ++i;
  }
  if (auto r = check_together(options); !r) return r.error();
  return options;
}

}  // namespace crema::sim
