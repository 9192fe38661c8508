/*
 * Checks parse_rtu_options against its defaults, a full set of flags, the catalogue-model flags
 * and a table of rejected inputs. Each test builds a vector of string views, hands it to the
 * parser through the local helper, then reads either the value or the error message. The error
 * checks compare only the start of the message, so the parser may add detail after the named
 * reason.
 */
#include "cli_options.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace crema::sim {
namespace {

// The vector converts to the span the parser takes; its views point at string literals, so they
// stay valid for the whole call.
Result<RtuOptions> parse(std::vector<std::string_view> args) {
  return parse_rtu_options(args);
}

// An empty argument list must succeed with 9600 baud, no parity, 5 ms turnaround, no slave, a 30 s
// charge and time scale 1; the second parse moves each of these away from its default.
TEST(CliOptionsTest, DefaultsAndEveryFlag) {
  auto defaults = parse({});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults.value().line.baud, 9600u);
  EXPECT_EQ(defaults.value().line.parity, Parity::none);
  EXPECT_EQ(defaults.value().turnaround_ms, 5u);
  EXPECT_FALSE(defaults.value().slave);
  EXPECT_EQ(defaults.value().charge_after_s, 30);
  EXPECT_EQ(defaults.value().time_scale, 1);

  auto all =
      parse({"--link", "/tmp/r", "--baud", "19200", "--parity", "even", "--turnaround-ms", "0", "--slave",
             "17", "--map", "m.json", "--charge-after", "2.5", "--time-scale", "60", "--verbose"});
  ASSERT_TRUE(all) << all.error().message;
  const RtuOptions& o = all.value();
  EXPECT_EQ(o.link, "/tmp/r");
  EXPECT_EQ(o.line.baud, 19200u);
  EXPECT_EQ(o.line.parity, Parity::even);
  EXPECT_EQ(o.turnaround_ms, 0u);
  EXPECT_EQ(o.slave, 17);
  EXPECT_EQ(o.map_path, "m.json");
  EXPECT_EQ(o.charge_after_s, 2.5);
  EXPECT_EQ(o.time_scale, 60);
  EXPECT_TRUE(o.verbose);
  // Baud and parity were named here, so their flags are set; the defaults parse named neither, so
  // baud_given stays false there.
  EXPECT_TRUE(o.baud_given);
  EXPECT_TRUE(o.parity_given);
  EXPECT_FALSE(defaults.value().baud_given);
}

// The catalogue flags parse on their own, without --map or --slave, which the rejection table
// shows conflict with them; naming --data-bits sets data_bits_given, while baud, not named, stays
// unset.
TEST(CliOptionsTest, CatalogueModelFlags) {
  auto parsed = parse({"--brand", "Daetgen", "--model", "DR", "--catalog", "c.json", "--word-order", "CDAB",
                       "--framing", "rtu", "--data-bits", "7"});
  ASSERT_TRUE(parsed) << parsed.error().message;
  const RtuOptions& o = parsed.value();
  EXPECT_EQ(o.brand, "Daetgen");
  EXPECT_EQ(o.model, "DR");
  EXPECT_EQ(o.catalog_path, "c.json");
  EXPECT_EQ(o.word_order, WordOrder::cdab);
  EXPECT_EQ(o.framing, Framing::rtu);
  EXPECT_EQ(o.line.data_bits, 7);
  EXPECT_TRUE(o.data_bits_given);
  EXPECT_FALSE(o.baud_given);
}

// Each case must fail, and its message must begin with the reason text; "--turnaround-ms wants" is
// only a prefix, so the rest of that message is left open. The last two cases show that an unknown
// flag is rejected whether or not a value follows it.
TEST(CliOptionsTest, RejectsBadValuesWithTheFlagNamed) {
  struct Case {
    std::vector<std::string_view> args;
    const char* reason;
  };
  const Case cases[] = {
      {{"--baud"}, "--baud needs a value"},
      {{"--baud", "fast"}, "--baud wants a whole number"},
      {{"--baud", "0"}, "--baud wants a whole number"},
      {{"--parity", "mark"}, "--parity wants none, even or odd"},
      {{"--slave", "0"}, "--slave wants a whole number from 1 to 255"},
      {{"--slave", "256"}, "--slave wants a whole number from 1 to 255"},
      {{"--turnaround-ms", "-1"}, "--turnaround-ms wants"},
      {{"--time-scale", "0"}, "--time-scale wants a number > 0"},
      {{"--charge-after", "-3"}, "--charge-after wants a number ≥ 0"},
      {{"--data-bits", "6"}, "--data-bits wants a whole number from 7 to 8"},
      {{"--framing", "tcp"}, "--framing wants rtu or ascii"},
      {{"--word-order", "ABDC"}, "--word-order wants ABCD, CDAB, BADC or DCBA"},
      {{"--brand", "Giesen"}, "--brand and --model go together"},
      {{"--catalog", "c.json"}, "--catalog and --word-order need --brand and --model"},
      {{"--brand", "Ambex", "--model", "YM", "--map", "m.json"},
       "--map and --brand/--model exclude each other"},
      {{"--brand", "Ambex", "--model", "YM", "--slave", "2"}, "a catalogue model names its own slave ids"},
      {{"--tcp"}, "unknown option --tcp"},
      {{"--tcp", "502"}, "unknown option --tcp"},
  };
  for (const Case& c : cases) {
    auto parsed = parse(c.args);
    // The ASSERT stops at the first case that wrongly parses and names its first argument.
    ASSERT_FALSE(parsed) << c.args[0];
    EXPECT_TRUE(parsed.error().message.starts_with(c.reason)) << parsed.error().message;
  }
}

}  // namespace
}  // namespace crema::sim
