/*
 * Runs run_command on a fixture holding a manual clock, a roast model set to charge after 30 s,
 * and a fresh Faults. The tests check the single answer line of each command, that the switches
 * set and clear their matching fields, and that a rejected switch keeps its old setting. They also
 * check the get readout with pinned and released values, charging, and that transport commands
 * only return an action.
 */
#include "commands.hpp"

#include <gtest/gtest.h>

namespace crema::sim {
namespace {

using Lines = std::vector<std::string>;
using std::chrono::milliseconds;

class CommandsTest : public ::testing::Test {
 protected:
  CommandOutcome run(std::string_view line) { return run_command(line, faults_, model_); }

  ManualClock clock_;
  // The manual clock stays at 0 unless a test moves it, so the model's readings depend only on the
  // test's set and advance calls.
  RoastModel model_{clock_, {.charge_after_s = 30}};
  Faults faults_;
};

TEST_F(CommandsTest, AnswersOkOrErrWithAReason) {
  struct Case {
    const char* line;
    const char* answer;
  };
  // Each line must yield exactly one answer and no transport action, so the table leaves out get
  // and the transport commands.
  const Case cases[] = {
      {"silence on", "OK"},
      {"silence", "ERR usage: silence on|off"},
      {"silence maybe", "ERR usage: silence on|off"},
      {"badcrc off", "OK"},
      {"exception on 2", "OK"},
      {"exception on 0", "ERR usage: exception on <1-255>|exception off"},
      {"exception on", "ERR usage: exception on <1-255>|exception off"},
      {"split 40", "OK"},
      {"split -1", "ERR usage: split <0-60000>|off"},
      {"truncate 3", "OK"},
      {"truncate three", "ERR usage: truncate <0-256>|off"},
      {"trailing 2", "OK"},
      {"trailing 0", "ERR usage: trailing <1-256>|off"},
      {"delay 300", "OK"},
      {"delay 60001", "ERR usage: delay <0-60000>|off"},
      {"drop 2", "OK"},
      {"drop", "ERR usage: drop <0-65535>"},
      {"wrongid on", "OK"},
      {"bytecount 4", "OK"},
      {"bytecount 256", "ERR usage: bytecount <0-255>|off"},
      {"nan on", "OK"},
      {"set bt 180.5", "OK"},
      {"set  et\t-3 ", "OK"},
      {"set bt nan", "ERR not a number: nan"},
      {"set bt 12x", "ERR not a number: 12x"},
      {"set gas 10", "ERR usage: set bt|et <value>"},
      {"release", "OK"},
      {"charge", "OK"},
      {"quit now", "ERR quit takes no argument"},
      {"dance", "ERR unknown command: dance"},
      {"", "ERR empty command"},
  };
  for (const Case& c : cases) {
    CommandOutcome outcome = run(c.line);
    ASSERT_EQ(outcome.lines.size(), 1u) << c.line;
    EXPECT_EQ(outcome.lines[0], c.answer) << c.line;
    EXPECT_EQ(outcome.action, TransportAction::none) << c.line;
  }
}

TEST_F(CommandsTest, SwitchesSetAndClearTheFaults) {
  for (const char* line : {"silence on", "exception on 4", "split 25", "truncate 3", "badcrc on",
                           "trailing 2", "delay 250", "drop 3", "wrongid on", "bytecount 4", "nan on"}) {
    run(line);
  }
  EXPECT_EQ(faults_.delay, milliseconds(250));
  EXPECT_EQ(faults_.drop_next, 3u);
  EXPECT_TRUE(faults_.wrong_id);
  EXPECT_EQ(faults_.byte_count, 4);
  EXPECT_TRUE(faults_.nan);
  EXPECT_TRUE(faults_.silence);
  EXPECT_EQ(faults_.exception, 4);
  EXPECT_EQ(faults_.split_gap, milliseconds(25));
  EXPECT_EQ(faults_.truncate, 3u);
  EXPECT_TRUE(faults_.bad_crc);
  EXPECT_EQ(faults_.trailing, 2u);

  // Because drop has no "off", "drop 0" is the clearing line; every clearing line must answer just
  // "OK".
  for (const char* line :
       {"silence off", "exception off", "split off", "truncate off", "badcrc off", "trailing off",
        "delay off", "drop 0", "wrongid off", "bytecount off", "nan off"}) {
    EXPECT_EQ(run(line).lines, Lines{"OK"}) << line;
  }
  EXPECT_FALSE(faults_.delay);
  EXPECT_EQ(faults_.drop_next, 0u);
  EXPECT_FALSE(faults_.wrong_id);
  EXPECT_FALSE(faults_.byte_count);
  EXPECT_FALSE(faults_.nan);
  EXPECT_FALSE(faults_.silence);
  EXPECT_FALSE(faults_.exception);
  EXPECT_FALSE(faults_.split_gap);
  EXPECT_FALSE(faults_.truncate);
  EXPECT_FALSE(faults_.bad_crc);
  EXPECT_FALSE(faults_.trailing);
}

// "truncate lots" is rejected, so the earlier setting of 3 must survive it.
TEST_F(CommandsTest, RejectedSwitchLeavesTheFaultAsItWas) {
  run("truncate 3");
  run("truncate lots");
  EXPECT_EQ(faults_.truncate, 3u);
}

TEST_F(CommandsTest, GetShowsPinnedAndModelledValues) {
  // At time 0 the model reads BT 200.0 and ET 230.0. Pinned values show rounded to one decimal
  // place, and release returns the readout to the modelled values.
  EXPECT_EQ(run("get").lines, (Lines{"BT 200.0 ET 230.0", "OK"}));
  run("set bt 123.46");
  run("set et -20");
  EXPECT_EQ(run("get").lines, (Lines{"BT 123.5 ET -20.0", "OK"}));
  run("release");
  EXPECT_EQ(run("get").lines, (Lines{"BT 200.0 ET 230.0", "OK"}));
}

// Charging at 5 s means that by 25 s, still before the 30 s charge_after_s, BT must already be
// below 150; so the command does not wait for the automatic charge.
TEST_F(CommandsTest, ChargeStartsTheDropAtOnce) {
  clock_.set(5);
  run("charge");
  clock_.set(25);
  EXPECT_LT(model_.temperatures().bt, 150);
}

TEST_F(CommandsTest, TransportCommandsAreLeftToTheServer) {
  EXPECT_EQ(run("unplug").action, TransportAction::unplug);
  EXPECT_EQ(run("replug").action, TransportAction::replug);
  EXPECT_EQ(run("quit").action, TransportAction::quit);
  // quit prints nothing itself; the server answers transport commands.
  EXPECT_TRUE(run("quit").lines.empty());
}

}  // namespace
}  // namespace crema::sim
