/*
 * Builds a simulator register map from one model of a JSON roaster catalogue. catalog_model_view
 * parses the text without exceptions, finds the brand and model, and refuses other protocols and
 * models lacking bt or et. map_of then passes each channel's register description to
 * EntryCollector, which makes a RegisterEntry and skips registers already claimed. The kept
 * entries, the first entry's slave and the temperature unit go to RegisterMap::from_entries, while
 * line_of and serialType give the line settings. A json::exception from a missing or mistyped
 * field is returned as an Error.
 */
#include "catalog_map.hpp"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

namespace crema::sim {
namespace {

using nlohmann::json;

// An encoding of "int32" or "bcd" wins over dataType. Otherwise "float" gives float32 and anything
// else, or nothing, gives int16.
ValueType value_type(const json& reg) {
  std::string encoding = reg.value("encoding", "");
  if (encoding == "int32") return ValueType::int32;
  if (encoding == "bcd") return ValueType::bcd16;
  return reg.value("dataType", "int") == "float" ? ValueType::float32 : ValueType::int16;
}

class EntryCollector {
 public:
  explicit EntryCollector(std::optional<WordOrder> word_order) : word_order_(word_order) {}

  // Slave 0 stands for a value the roaster does not offer on the bus; a register already shown (two
  // channels reading the same one) keeps its first meaning.
  void add(const json& reg, Source source) {
    // at() throws json::exception when slaveId, functionCode or address is missing.
    // catalog_model_view turns that into an Error.
    if (!reg.is_object() || reg.value("slaveId", 0) == 0) return;
    RegisterEntry e{.slave = static_cast<uint8_t>(reg.at("slaveId").get<int>()),
                    .function_code = static_cast<uint8_t>(reg.at("functionCode").get<int>()),
                    .address = static_cast<uint16_t>(reg.at("address").get<int>()),
                    .source = source,
                    .constant = source == Source::constant ? kSteadyChannelValue : 0,
                    .type = value_type(reg),
                    .scale = simulator_scale(reg.value("scaleFactor", 1.0))};
    // The operator's order wins over the one the catalogue names for the register.
    if (e.words() == 2) {
      // A byteOrder that is missing or unknown to word_order_named falls back to ABCD.
      e.word_order =
          word_order_.value_or(word_order_named(reg.value("byteOrder", "")).value_or(WordOrder::abcd));
    }
    // If any word overlaps a word already claimed for the same slave and function code, the whole
    // value is skipped. Word addresses are widened to uint32_t, so address + 1 at 65535 does not
    // wrap.
    for (uint32_t w = 0; w < e.words(); ++w) {
      if (used_.contains({e.slave, e.function_code, e.address + w})) return;
    }
    for (uint32_t w = 0; w < e.words(); ++w) used_.insert({e.slave, e.function_code, e.address + w});
    entries_.push_back(e);
  }

  std::vector<RegisterEntry>& entries() { return entries_; }

 private:
  std::optional<WordOrder> word_order_;
  // Holds the (slave, function code, word address) triples already claimed.
  std::set<std::tuple<uint8_t, uint8_t, uint32_t>> used_;
  std::vector<RegisterEntry> entries_;
};

Parity parity_of(const json& model) {
  std::string p = model.value("parity", "None");
  // The match is case-sensitive. Any value other than "Even" or "Odd" means no parity.
  return p == "Even" ? Parity::even : p == "Odd" ? Parity::odd : Parity::none;
}

LineSettings line_of(const json& model) {
  LineSettings line;
  // Missing fields default to 9600 baud and 8 data bits.
  line.baud = model.value("baudRate", 9600u);
  line.parity = parity_of(model);
  line.data_bits = static_cast<uint8_t>(model.value("dataBits", 8));
  return line;
}

Result<RegisterMap> map_of(const json& model, std::optional<WordOrder> word_order, const std::string& name) {
  EntryCollector collector(word_order);
  // The order of the add calls sets precedence on shared registers: bt, then et, then gas, air and
  // drum, then the extra channels.
  collector.add(model.value("bt", json()), Source::bt);
  collector.add(model.value("et", json()), Source::et);
  for (const char* role : {"gas", "air", "drum"}) collector.add(model.value(role, json()), Source::constant);
  for (const json& extra : model.value("extraChannels", json::array())) {
    collector.add(extra, is_temperature_channel(extra.value("key", "")) ? Source::et : Source::constant);
  }
  if (collector.entries().empty()) return Error{name + " has no register on the bus"};
  // The map's slave is that of the first entry kept, which is BT's unless BT is off the bus.
  uint8_t slave = collector.entries().front().slave;
  auto unit =
      model.value("temperatureUnit", "C") == "F" ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius;
  // The entries are moved out of the collector, which is not used afterwards.
  return RegisterMap::from_entries(std::move(collector.entries()), slave, 65536, unit);
}

}  // namespace

// Returns the first match, with brand and model compared exactly. A brand without "models" throws
// from at().
const json* find_catalog_model(const json& catalog, std::string_view brand, std::string_view model) {
  for (const json& b : catalog) {
    if (b.value("brand", "") != brand) continue;
    for (const json& m : b.at("models")) {
      if (m.value("model", "") == model) return &m;
    }
  }
  return nullptr;
}

bool is_temperature_channel(std::string_view key) {
  return key == "inletTemp" || key == "exhaustTemp" || key == "drumTemp";
}

double simulator_scale(double reader_scale) {
  if (reader_scale == 0) return 1;
  double inverse = 1 / reader_scale;
  return std::abs(inverse - std::round(inverse)) < 1e-9 ? std::round(inverse) : inverse;
}

Result<CatalogModelView> catalog_model_view(std::string_view catalog_json, std::string_view brand,
                                            std::string_view model, std::optional<WordOrder> word_order) {
  // Parsing with exceptions off yields a discarded value on malformed text instead of throwing.
  json catalog = json::parse(catalog_json, nullptr, false);
  if (catalog.is_discarded() || !catalog.is_array()) return Error{"catalogue: not a list of brands"};
  std::string name = std::string(brand) + " / " + std::string(model);
  const json* m = nullptr;
  try {
    m = find_catalog_model(catalog, brand, model);
  } catch (const json::exception& e) {
    return Error{std::string("catalogue: ") + e.what()};
  }
  if (!m) return Error{"catalogue has no model " + name};
  std::string protocol = m->value("protocol", "");
  // rfind at position 0 tests for a "modbus" prefix, so "modbus-tcp" passes. A missing protocol is
  // the empty string and is refused.
  if (protocol.rfind("modbus", 0) != 0) return Error{name + " speaks " + protocol + ", not Modbus"};
  // Only the presence of bt and et is checked here. A slave of 0 is accepted, and map_of fails
  // only when no register at all is on the bus.
  if (!m->contains("bt") || !m->contains("et")) return Error{name + " has no register map in the catalogue"};
  try {
    auto map = map_of(*m, word_order, name);
    if (!map) return map.error();
    return CatalogModelView{
        .label = m->value("label", name),
        .map = std::move(map.value()),
        .line = line_of(*m),
        .framing = m->value("serialType", "RTU") == "ASCII" ? Framing::ascii : Framing::rtu};
  } catch (const json::exception& e) {
    return Error{name + ": " + e.what()};
  }
}

Result<std::string> read_catalog_file(const std::string& path) {
  std::ifstream in(path);
  // The whole file is read through rdbuf into one string.
  if (!in) return Error{"cannot read catalogue file " + path};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Result<CatalogModelView> load_catalog_model(const std::string& path, std::string_view brand,
                                            std::string_view model, std::optional<WordOrder> word_order) {
  auto text = read_catalog_file(path);
  if (!text) return text.error();
  return catalog_model_view(text.value(), brand, model, word_order);
}

// Returns the protocol text without checking it, unlike catalog_model_view, which refuses anything
// that is not Modbus.
Result<std::string> catalog_model_protocol(const std::string& path, std::string_view brand,
                                           std::string_view model) {
  auto text = read_catalog_file(path);
  if (!text) return text.error();
  json catalog = json::parse(text.value(), nullptr, false);
  if (catalog.is_discarded() || !catalog.is_array()) return Error{"catalogue: not a list of brands"};
  try {
    const json* m = find_catalog_model(catalog, brand, model);
    if (!m) return Error{"catalogue has no model " + std::string(brand) + " / " + std::string(model)};
    return m->value("protocol", "");
  } catch (const json::exception& e) {
    return Error{std::string("catalogue: ") + e.what()};
  }
}

}  // namespace crema::sim
