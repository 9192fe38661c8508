/*
 * Keeps commands in a name-ordered map and checks a call's JSON arguments against a command's
 * ArgSpec list. The first problem found becomes the text the page receives. mismatch chooses the
 * check by ArgType, using describe and expected to word type errors and max_of to bound unsigned
 * integers. check_args walks the specs in order and stops at the first failure. sync_handler lets
 * a handler return its result instead of answering through a Reply.
 */
#include "command_registry.hpp"

#include <limits>

namespace crema::host {
namespace {

using nlohmann::json;

// Names the JSON kind for error text and adds the value for scalars, e.g. integer `300`. Strings
// keep the quotes from dump, while arrays and objects give only their kind.
std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case json::value_t::string:
      return "string " + value.dump();
    case json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

// bytes and list both require an array, so they share one wording.
const char* expected(ArgType type) {
  switch (type) {
    case ArgType::text:
      return "a string";
    case ArgType::boolean:
      return "a boolean";
    case ArgType::u8:
      return "u8";
    case ArgType::u16:
      return "u16";
    case ArgType::u32:
      return "u32";
    case ArgType::u64:
      return "u64";
    case ArgType::bytes:
    case ArgType::list:
      return "a sequence";
    case ArgType::object:
      return "a map";
  }
  return "?";
}

// u64, and any type passed that is not a fixed-width integer, get the uint64 maximum, so u64 is
// bounded only by the sign check.
std::uint64_t max_of(ArgType type) {
  switch (type) {
    case ArgType::u8:
      return std::numeric_limits<std::uint8_t>::max();
    case ArgType::u16:
      return std::numeric_limits<std::uint16_t>::max();
    case ArgType::u32:
      return std::numeric_limits<std::uint32_t>::max();
    default:
      return std::numeric_limits<std::uint64_t>::max();
  }
}

// Empty when the value fits the type, else what is wrong with it.
std::string mismatch(const json& value, ArgType type) {
  const std::string wrong_type = "invalid type: " + describe(value) + ", expected " + expected(type);
  switch (type) {
    case ArgType::text:
      return value.is_string() ? "" : wrong_type;
    case ArgType::boolean:
      return value.is_boolean() ? "" : wrong_type;
    case ArgType::list:
      return value.is_array() ? "" : wrong_type;
    case ArgType::object:
      return value.is_object() ? "" : wrong_type;
    case ArgType::bytes:
      if (!value.is_array()) return wrong_type;
      // Every element must pass as u8, and the first failure is returned, e.g. [1, 256] gives
      // "invalid value: integer `256`, expected u8".
      for (const json& byte : value) {
        if (std::string why = mismatch(byte, ArgType::u8); !why.empty()) return why;
      }
      return "";
    case ArgType::u8:
    case ArgType::u16:
    case ArgType::u32:
    case ArgType::u64:
      if (!value.is_number_integer()) return wrong_type;  // floats and everything else
      // Unsigned values compare directly. Signed values must be non-negative before the cast, so
      // -1 is an invalid value rather than wrapping to a huge number. E.g. 70000 for u16 exceeds
      // 65535 and fails.
      if (value.is_number_unsigned()
              ? value.get<std::uint64_t>() <= max_of(type)
              : value.get<std::int64_t>() >= 0 &&
                    static_cast<std::uint64_t>(value.get<std::int64_t>()) <= max_of(type)) {
        return "";
      }
      return "invalid value: " + describe(value) + ", expected " + expected(type);
  }
  return wrong_type;
}

}  // namespace

Handler sync_handler(std::function<Result<json>(const json& args)> body) {
  // The body runs inside the call, and its value or error is sent through the Reply right away.
  return [body = std::move(body)](const json& args, Reply reply) { reply.send(body(args)); };
}

void CommandRegistry::add(Command command) {
  // The name is copied out first because the Command itself is moved into the map. A second add
  // with the same name replaces the earlier command.
  std::string name = command.name;
  commands_.insert_or_assign(std::move(name), std::move(command));
}

const Command* CommandRegistry::find(std::string_view name) const {
  // The std::less<> comparator lets a string_view search the map without building a std::string.
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandRegistry::names() const {
  std::vector<std::string> out;
  // Names come out in ascending order, as the map keeps them.
  for (const auto& [name, command] : commands_) out.push_back(name);
  return out;
}

Result<Unit> check_args(const Command& command, const json& args) {
  const std::string command_part = " for command `" + command.name + "`: ";
  // Absent args (null) passes here and then counts every key as missing. A non-object fails as a
  // whole, e.g. an array gives "invalid type: sequence, expected a map".
  if (!args.is_null() && !args.is_object()) {
    return Error{"invalid args" + command_part + "invalid type: " + describe(args) + ", expected a map"};
  }
  for (const ArgSpec& arg : command.args) {
    const std::string prefix = "invalid args `" + arg.key + "`" + command_part;
    const bool present = args.is_object() && args.contains(arg.key);
    // null counts as absent only for optional arguments. A required key set to null passes this
    // test and then fails the type check, e.g. "invalid type: null, expected a string".
    // args[arg.key] is only read once present is true.
    if (!present || (args[arg.key].is_null() && !arg.required)) {
      if (arg.required) return Error{prefix + "missing required key " + arg.key};
      continue;
    }
    if (std::string why = mismatch(args[arg.key], arg.type); !why.empty()) return Error{prefix + why};
  }
  return Unit{};
}

}  // namespace crema::host
