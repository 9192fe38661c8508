/*
 * Checks that check_args validates JSON arguments against a command's declared signature and
 * reports the exact error text, without running any command. The SerialSignatures fixture
 * registers the serial commands into a fresh registry. Each table case names a command, an
 * argument value and the expected error, where an empty string means accepted. connect_args builds
 * a valid connect_serial object and changes one key, so each case tests one thing. A second test
 * builds a Command by hand to show how an optional argument with a default is treated.
 */
#include "command_registry.hpp"

#include <gtest/gtest.h>

#include "serial_commands.hpp"

namespace crema::host {
namespace {

using nlohmann::json;

// The serial commands' real signatures; nothing here runs a command.
class SerialSignatures : public ::testing::Test {
 protected:
  // Both members are constructed before the body runs, so add_serial_commands can bind the
  // commands it adds to registry_ to the already built serial_.
  SerialSignatures() : serial_(std::make_shared<serial::FixedPortLister>()) {
    add_serial_commands(registry_, serial_);
  }

  // Returns an empty string when the arguments are accepted, the check's error message when they
  // are rejected, and a fixed marker when the command is not registered, so a misspelled command
  // in a case shows up as a mismatch instead of a null dereference.
  std::string check(const std::string& command, const json& args) {
    const Command* c = registry_.find(command);
    if (c == nullptr) return "no such command";
    auto checked = check_args(*c, args);
    return checked ? "" : checked.error().message;
  }

  serial::SerialService serial_;
  CommandRegistry registry_;
};

// Starts from a complete, valid connect_serial object and changes one key: a discarded json value
// removes the key, any other value replaces it. For example connect_args("baudRate", missing)
// yields the object without baudRate, which must fail with "missing required key".
json connect_args(const char* key, json value) {
  json args = {{"port", "/dev/ttyUSB0 (CH340)"},
               {"baudRate", 9600},
               {"parity", "none"},
               {"stopBits", 1},
               {"dataBits", 8}};
  if (value.is_discarded()) {
    args.erase(key);
  } else {
    args[key] = value;
  }
  return args;
}

TEST_F(SerialSignatures, ArgumentsAreCheckedAgainstTheSignature) {
  // A discarded value marks "leave the key out" because null is itself an input under test: the
  // port case expects null to be rejected.
  const json missing = json(json::value_t::discarded);
  struct Case {
    const char* command;
    json args;
    std::string error;  // empty: accepted
  };
  // The cases pin each integer width at its edge: 4294967295 fits u32 but 4294967296 does not,
  // 65535 fits u16 but 65536 does not, 256 overflows u8, and -1 fails any unsigned field. A
  // fractional float or a numeric string is a type error, not a value error. The message names a
  // key only when one key is at fault; a non-object argument gets the keyless form. is_connected
  // accepts null and extra keys.
  const Case cases[] = {
      {"connect_serial", connect_args("port", "/dev/pts/3"), ""},
      {"connect_serial", connect_args("baudRate", 4294967295u), ""},
      {"connect_serial", connect_args("baudRate", missing),
       "invalid args `baudRate` for command `connect_serial`: missing required key baudRate"},
      {"connect_serial", connect_args("baudRate", "9600"),
       "invalid args `baudRate` for command `connect_serial`: invalid type: string \"9600\", expected u32"},
      {"connect_serial", connect_args("baudRate", 9600.5),
       "invalid args `baudRate` for command `connect_serial`: invalid type: floating point `9600.5`, "
       "expected u32"},
      {"connect_serial", connect_args("baudRate", 4294967296u),
       "invalid args `baudRate` for command `connect_serial`: invalid value: integer `4294967296`, expected "
       "u32"},
      {"connect_serial", connect_args("stopBits", 256),
       "invalid args `stopBits` for command `connect_serial`: invalid value: integer `256`, expected u8"},
      {"connect_serial", connect_args("dataBits", -1),
       "invalid args `dataBits` for command `connect_serial`: invalid value: integer `-1`, expected u8"},
      {"connect_serial", connect_args("port", nullptr),
       "invalid args `port` for command `connect_serial`: invalid type: null, expected a string"},
      {"connect_serial", connect_args("parity", true),
       "invalid args `parity` for command `connect_serial`: invalid type: boolean `true`, expected a string"},
      {"connect_serial", json::array(),
       "invalid args for command `connect_serial`: invalid type: sequence, expected a map"},
      {"serial_transfer",
       {{"request", {1, 3, 0, 0, 0, 1, 132, 10}}, {"expectedLen", 7}, {"timeoutMs", 0}},
       ""},
      {"serial_transfer",
       {{"request", {1, 256}}, {"expectedLen", 7}, {"timeoutMs", 100}},
       "invalid args `request` for command `serial_transfer`: invalid value: integer `256`, expected u8"},
      {"serial_transfer",
       {{"request", "0103"}, {"expectedLen", 7}, {"timeoutMs", 100}},
       "invalid args `request` for command `serial_transfer`: invalid type: string \"0103\", expected a "
       "sequence"},
      {"serial_transfer",
       {{"request", json::array()}, {"expectedLen", -5}, {"timeoutMs", 100}},
       "invalid args `expectedLen` for command `serial_transfer`: invalid value: integer `-5`, expected u64"},
      {"serial_transfer",
       {{"request", json::array()}, {"expectedLen", 1}},
       "invalid args `timeoutMs` for command `serial_transfer`: missing required key timeoutMs"},
      {"auto_detect_roaster",
       {{"baudRate", 9600},
        {"parity", "none"},
        {"stopBits", 1},
        {"slaveId", 1},
        {"functionCode", 3},
        {"address", 65535}},
       ""},
      {"auto_detect_roaster",
       {{"baudRate", 9600},
        {"parity", "none"},
        {"stopBits", 1},
        {"slaveId", 1},
        {"functionCode", 3},
        {"address", 65536}},
       "invalid args `address` for command `auto_detect_roaster`: invalid value: integer `65536`, expected "
       "u16"},
      {"is_connected", json(), ""},
      {"is_connected", json::object({{"unused", 1}}), ""},
  };
  // Streaming the command and the dumped arguments identifies which table row failed.
  for (const Case& c : cases)
    EXPECT_EQ(check(c.command, c.args), c.error) << c.command << " " << c.args.dump();
}

// append is declared with a default of false, so it may be left out or given as null, but a
// present value of the wrong type is still rejected in the same message format the registry cases
// use.
TEST(CheckArgs, OptionalArgumentsMayBeAbsentOrNullButNotMistyped) {
  const Command command{"host_write_text_file",
                        {{"path", ArgType::text}, {"append", ArgType::boolean, false}},
                        Lane::command_thread,
                        nullptr};
  EXPECT_TRUE(check_args(command, {{"path", "/a"}}).ok());
  EXPECT_TRUE(check_args(command, {{"path", "/a"}, {"append", nullptr}}).ok());
  EXPECT_TRUE(check_args(command, {{"path", "/a"}, {"append", true}}).ok());
  auto wrong = check_args(command, {{"path", "/a"}, {"append", "yes"}});
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(
      wrong.error().message,
      "invalid args `append` for command `host_write_text_file`: invalid type: string \"yes\", expected a "
      "boolean");
}

}  // namespace
}  // namespace crema::host
