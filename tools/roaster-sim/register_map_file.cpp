// Reading a register map from JSON; the format is described in README.md.
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

#include "register_map.hpp"

namespace crema::sim {
namespace {

using nlohmann::json;

// The key scan is linear, and the first key not listed is rejected, with where and the key in the
// message.
Result<Unit> only_known_keys(const json& object, std::initializer_list<std::string_view> known,
                             const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    bool found = false;
    for (auto k : known) found = found || key == k;
    if (!found) return Error{where + ": unknown key \"" + key + "\""};
  }
  return Unit{};
}

// Callers check contains first, because at() throws on a missing key. JSON floats such as 3.0 fail
// is_number_integer. The bounds low and high are both inclusive.
Result<long> integer_in(const json& object, const char* key, long low, long high, const std::string& where) {
  const json& v = object.at(key);
  if (!v.is_number_integer() || v.get<long>() < low || v.get<long>() > high) {
    return Error{where + ": \"" + key + "\" must be an integer from " + std::to_string(low) + " to " +
                 std::to_string(high)};
  }
  return v.get<long>();
}

// Accepts both integer and floating JSON numbers.
Result<double> finite_number(const json& object, const char* key, const std::string& where) {
  const json& v = object.at(key);
  if (!v.is_number() || !std::isfinite(v.get<double>()))
    return Error{where + ": \"" + key + "\" must be a number"};
  return v.get<double>();
}

Result<std::string> text(const json& object, const char* key, const std::string& where) {
  const json& v = object.at(key);
  if (!v.is_string()) return Error{where + ": \"" + key + "\" must be a string"};
  return v.get<std::string>();
}

Result<Source> parse_source(const json& entry, const std::string& where) {
  auto name = text(entry, "source", where);
  if (!name) return name.error();
  if (name.value() == "bt") return Source::bt;
  if (name.value() == "et") return Source::et;
  if (name.value() == "const") return Source::constant;
  return Error{where + ": \"source\" must be \"bt\", \"et\" or \"const\""};
}

Result<WordOrder> parse_word_order(const json& entry, const std::string& where) {
  auto name = text(entry, "wordOrder", where);
  if (!name) return name.error();
  if (auto order = word_order_named(name.value())) return *order;
  return Error{where + ": \"wordOrder\" must be ABCD, CDAB, BADC or DCBA"};
}

// type is parsed before wordOrder, so words() already reflects the new type. A wordOrder on an int
// or bcd entry is rejected. Negative scales are allowed; only 0 is refused.
Result<Unit> parse_type(const json& entry, RegisterEntry& out, const std::string& where) {
  if (entry.contains("type")) {
    auto type = text(entry, "type", where);
    if (!type) return type.error();
    if (type.value() == "int") {
      out.type = ValueType::int16;
    } else if (type.value() == "float") {
      out.type = ValueType::float32;
    } else if (type.value() == "int32") {
      out.type = ValueType::int32;
    } else if (type.value() == "bcd") {
      out.type = ValueType::bcd16;
    } else {
      return Error{where + ": \"type\" must be int, float, int32 or bcd"};
    }
  }
  if (entry.contains("wordOrder")) {
    if (out.words() != 2) return Error{where + ": \"wordOrder\" applies to float and int32 registers only"};
    auto order = parse_word_order(entry, where);
    if (!order) return order.error();
    out.word_order = order.value();
  }
  if (entry.contains("scale")) {
    auto scale = finite_number(entry, "scale", where);
    if (!scale) return scale.error();
    if (scale.value() == 0) return Error{where + ": \"scale\" must not be 0"};
    out.scale = scale.value();
  }
  return Unit{};
}

Result<Unit> parse_value_source(const json& entry, RegisterEntry& out, const std::string& where) {
  auto source = parse_source(entry, where);
  if (!source) return source.error();
  out.source = source.value();
  bool constant = out.source == Source::constant;
  // value must be present exactly when source is "const"; the != acts as an exclusive or.
  if (constant != entry.contains("value"))
    return Error{where + ": \"value\" goes with source \"const\" only"};
  if (constant) {
    auto value = finite_number(entry, "value", where);
    if (!value) return value.error();
    out.constant = value.value();
  }
  return Unit{};
}

// Unknown keys are reported before missing ones. slave starts from the map's slave, after any
// override, and an entry's own "slave" replaces it.
Result<RegisterEntry> parse_entry(const json& entry, uint8_t slave, const std::string& where) {
  if (!entry.is_object()) return Error{where + ": must be an object"};
  auto known = only_known_keys(
      entry, {"fc", "address", "source", "value", "type", "scale", "wordOrder", "slave"}, where);
  if (!known) return known.error();
  for (const char* key : {"fc", "address", "source"}) {
    if (!entry.contains(key)) return Error{where + ": \"" + key + "\" is missing"};
  }
  RegisterEntry out;
  out.slave = slave;
  auto fc = integer_in(entry, "fc", 3, 4, where);
  if (!fc) return fc.error();
  out.function_code = static_cast<uint8_t>(fc.value());
  auto address = integer_in(entry, "address", 0, 65535, where);
  if (!address) return address.error();
  out.address = static_cast<uint16_t>(address.value());
  if (entry.contains("slave")) {
    auto own = integer_in(entry, "slave", 1, 255, where);
    if (!own) return own.error();
    out.slave = static_cast<uint8_t>(own.value());
  }
  // The source is parsed before the type, so a bad source is reported even when the type is also
  // bad.
  if (auto r = parse_value_source(entry, out, where); !r) return r.error();
  if (auto r = parse_type(entry, out, where); !r) return r.error();
  return out;
}

}  // namespace

Result<RegisterMap> RegisterMap::from_json(std::string_view text, std::optional<uint8_t> slave_override) {
  // The third argument turns off exceptions, so parse errors come back as a discarded value.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return Error{"map: not valid JSON"};
  if (!doc.is_object()) return Error{"map: must be a JSON object"};
  if (auto r = only_known_keys(doc, {"slave", "addressSpace", "temperatureUnit", "registers"}, "map"); !r)
    return r.error();
  TemperatureUnit unit = TemperatureUnit::celsius;
  if (doc.contains("temperatureUnit")) {
    const json& name = doc["temperatureUnit"];
    // A non-string value compares unequal to both "C" and "F", so it fails here too.
    if (name != "C" && name != "F") return Error{"map: \"temperatureUnit\" must be \"C\" or \"F\""};
    if (name == "F") unit = TemperatureUnit::fahrenheit;
  }
  uint8_t slave = default_slave;
  if (doc.contains("slave")) {
    auto s = integer_in(doc, "slave", 1, 255, "map");
    if (!s) return s.error();
    slave = static_cast<uint8_t>(s.value());
  }
  // The override applies only after the file's slave has been validated, so an out-of-range slave
  // in the file is still an error.
  if (slave_override) slave = *slave_override;
  uint32_t address_space = 65536;
  if (doc.contains("addressSpace")) {
    auto space = integer_in(doc, "addressSpace", 1, 65536, "map");
    if (!space) return space.error();
    address_space = static_cast<uint32_t>(space.value());
  }
  if (!doc.contains("registers") || !doc["registers"].is_array())
    return Error{"map: \"registers\" must be a list"};
  std::vector<RegisterEntry> entries;
  // Entries are parsed in order, and the first bad one ends the load, with its index in the
  // message.
  for (size_t i = 0; i < doc["registers"].size(); ++i) {
    auto entry = parse_entry(doc["registers"][i], slave, "map: registers[" + std::to_string(i) + "]");
    if (!entry) return entry.error();
    entries.push_back(entry.value());
  }
  // Overlaps and address-space bounds are checked in from_entries, not in the per-entry parse.
  return from_entries(std::move(entries), slave, address_space, unit);
}

// The whole file is read into a string before parsing; an unopenable file gives an error that
// names the path.
Result<RegisterMap> RegisterMap::load(const std::string& path, std::optional<uint8_t> slave_override) {
  std::ifstream in(path);
  if (!in) return Error{"cannot read map file " + path};
  std::ostringstream text;
  text << in.rdbuf();
  return from_json(text.str(), slave_override);
}

}  // namespace crema::sim
