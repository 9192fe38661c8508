/*
 * Turns one operator line from stdin into changes to the fault switches or the roast model, plus
 * an outcome for the caller to print. run_command splits the line into words and dispatches on the
 * first word to a handler. Each handler checks its arguments before touching any state, so a
 * rejected command leaves faults and model as they were. Transport commands change nothing here;
 * they only return an action for the server to carry out.
 */
#include "commands.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace crema::sim {
namespace {

// Splits on runs of spaces, tabs and carriage returns, so "set  et\t-3 " gives three words, and a
// line ending in \r parses like one without it; a blank line gives no words. The views point into
// line, so line must outlive the result.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Accepts only a whole decimal number in [low, high] with nothing after it: "12x" fails, and so
// does "-1" when low is 0, as does any value that from_chars cannot fit in a long.
std::optional<long> whole_number(std::string_view text, long low, long high) {
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// from_chars accepts "nan" and "inf", so the isfinite test is what rejects them; "set bt nan"
// therefore answers "ERR not a number: nan".
std::optional<double> finite_number(std::string_view text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

CommandOutcome ok() {
  return {{"OK"}};
}
CommandOutcome err(std::string why) {
  return {{"ERR " + why}};
}

using Words = std::vector<std::string_view>;

// Only a single argument of exactly "on" or "off" is taken; a missing argument or any other word
// gives the usage line built from the command name.
CommandOutcome on_off(const Words& w, bool& flag) {
  if (w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
    flag = w[1] == "on";
    return ok();
  }
  return err("usage: " + std::string(w[0]) + " on|off");
}

// "<name> <n>|<name> off" for a count limited to [low, high].
template <typename T>
CommandOutcome number_or_off(const Words& w, std::optional<T>& setting, long low, long high) {
  // "off" clears the switch. Otherwise T(*n) converts the checked count, so "delay 250" stores
  // milliseconds(250) and "truncate 3" stores 3. An out-of-range value, such as "trailing 0" with
  // low 1, falls through to a usage error built from low and high.
  if (w.size() == 2 && w[1] == "off") {
    setting.reset();
    return ok();
  }
  if (w.size() == 2) {
    if (auto n = whole_number(w[1], low, high)) {
      setting = T(*n);
      return ok();
    }
  }
  return err("usage: " + std::string(w[0]) + " <" + std::to_string(low) + "-" + std::to_string(high) +
             ">|off");
}

// Only "exception on <code>" with a code from 1 to 255 sets the switch, so code 0 is rejected;
// "off" clears it.
CommandOutcome exception_command(const Words& w, Faults& faults) {
  if (w.size() == 2 && w[1] == "off") {
    faults.exception.reset();
    return ok();
  }
  if (w.size() == 3 && w[1] == "on") {
    if (auto code = whole_number(w[2], 1, 255)) {
      faults.exception = static_cast<uint8_t>(*code);
      return ok();
    }
  }
  return err("usage: exception on <1-255>|exception off");
}

// drop has no "off" form: "drop 0" is how the pending count is cleared.
CommandOutcome drop_command(const Words& w, Faults& faults) {
  if (w.size() == 2) {
    if (auto n = whole_number(w[1], 0, 65535)) {
      faults.drop_next = static_cast<size_t>(*n);
      return ok();
    }
  }
  return err("usage: drop <0-65535>");
}

// The value is checked before bt or et is chosen, so a malformed or non-finite value never reaches
// the model.
CommandOutcome set_command(const Words& w, RoastModel& model) {
  if (w.size() != 3 || (w[1] != "bt" && w[1] != "et")) return err("usage: set bt|et <value>");
  auto value = finite_number(w[2]);
  if (!value) return err("not a number: " + std::string(w[2]));
  if (w[1] == "bt") {
    model.pin_bt(*value);
  } else {
    model.pin_et(*value);
  }
  return ok();
}

// Prints one decimal place, so a pinned 123.46 reads back as 123.5; the reading comes before the
// "OK" line.
CommandOutcome get_command(const RoastModel& model) {
  Temperatures t = model.temperatures();
  char line[64];
  std::snprintf(line, sizeof line, "BT %.1f ET %.1f", t.bt, t.et);
  return {{line, "OK"}};
}

// Commands that take no argument.
struct BareCommand {
  std::string_view name;
  CommandOutcome (*run)(RoastModel&);
};

// Searched only after every command that takes arguments. Each entry receives the model even if it
// ignores it, and the comma expressions run release or charge and then return "OK". The transport
// entries return no lines, because the server answers those itself.
constexpr BareCommand kBareCommands[] = {
    {"get", [](RoastModel& m) { return get_command(m); }},
    {"release", [](RoastModel& m) { return (m.release(), ok()); }},
    {"charge", [](RoastModel& m) { return (m.charge(), ok()); }},
    {"unplug",
     [](RoastModel&) {
       return CommandOutcome{{}, TransportAction::unplug};
     }},
    {"replug",
     [](RoastModel&) {
       return CommandOutcome{{}, TransportAction::replug};
     }},
    {"quit",
     [](RoastModel&) {
       return CommandOutcome{{}, TransportAction::quit};
     }},
};

}  // namespace

CommandOutcome run_command(std::string_view line, Faults& faults, RoastModel& model) {
  Words w = words_of(line);
  if (w.empty()) return err("empty command");
  std::string_view name = w[0];
  if (name == "silence") return on_off(w, faults.silence);
  if (name == "badcrc") return on_off(w, faults.bad_crc);
  if (name == "exception") return exception_command(w, faults);
  if (name == "split") return number_or_off(w, faults.split_gap, 0, 60000);
  if (name == "truncate") return number_or_off(w, faults.truncate, 0, 256);
  if (name == "trailing") return number_or_off(w, faults.trailing, 1, 256);
  if (name == "delay") return number_or_off(w, faults.delay, 0, 60000);
  if (name == "drop") return drop_command(w, faults);
  if (name == "wrongid") return on_off(w, faults.wrong_id);
  if (name == "bytecount") return number_or_off(w, faults.byte_count, 0, 255);
  if (name == "nan") return on_off(w, faults.nan);
  if (name == "set") return set_command(w, model);
  for (const BareCommand& bare : kBareCommands) {
    if (name != bare.name) continue;
    // A bare command given any argument is an error and its entry is not run, so "quit now" does
    // not quit.
    return w.size() == 1 ? bare.run(model) : err(std::string(name) + " takes no argument");
  }
  // Reached only when neither a named handler nor a table entry matched the first word.
  return err("unknown command: " + std::string(name));
}

}  // namespace crema::sim
