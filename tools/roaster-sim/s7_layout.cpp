/*
 * Builds S7 layouts: the fixed Giesen map, or one gathered from a catalogue model's bt, et and
 * extraChannels entries. Each entry with an s7 object becomes a variable at its db and address,
 * REAL for "float" and INT otherwise. The collector keeps the first of any overlapping variables,
 * so BT, then ET, then the extras in catalogue order claim space. JSON errors raised while reading
 * a row become an Error that names the model.
 */
#include "s7_layout.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "catalog_map.hpp"

namespace crema::sim {
namespace {

using nlohmann::json;

// Settings are INTs with a fixed starting value.
S7Variable int_setting(S7Location at, double value) {
  return {.at = at, .type = S7Type::int16, .source = Source::constant, .constant = value};
}

bool overlaps(const S7Variable& a, const S7Variable& b) {
  // The byte ranges [start, start + size) in the same block intersect. A REAL at 8 covers 8 to 11,
  // so an INT at 10 overlaps it and one at 12 does not.
  return a.at.db == b.at.db && a.at.start < b.at.start + b.size() && b.at.start < a.at.start + a.size();
}

class VariableCollector {
 public:
  void add(const json& reg, Source source) {
    // Entries without an s7 object have no S7 location and are skipped without error.
    if (!reg.is_object() || !reg.contains("s7") || !reg.at("s7").is_object()) return;
    // at() and get<int>() throw json exceptions when db or address is missing or not a number;
    // s7_catalog_layout turns those into errors.
    S7Variable v{.at = {.db = static_cast<uint16_t>(reg.at("s7").at("db").get<int>()),
                        .start = static_cast<uint16_t>(reg.at("address").get<int>())},
                 .type = reg.value("dataType", "int") == "float" ? S7Type::real : S7Type::int16,
                 .source = source,
                 .constant = source == Source::constant ? kSteadyChannelValue : 0,
                 .scale = simulator_scale(reg.value("scaleFactor", 1.0))};
    if (std::any_of(variables_.begin(), variables_.end(),
                    [&](const S7Variable& o) { return overlaps(o, v); })) {
      return;
    }
    variables_.push_back(v);
  }
  std::vector<S7Variable>& variables() { return variables_; }

 private:
  std::vector<S7Variable> variables_;
};

Result<S7Layout> layout_of(const json& m, const std::string& name) {
  VariableCollector collector;
  collector.add(m.value("bt", json()), Source::bt);
  collector.add(m.value("et", json()), Source::et);
  for (const json& extra : m.value("extraChannels", json::array())) {
    // Temperature extras show ET's value; all other extras read the steady constant.
    collector.add(extra, is_temperature_channel(extra.value("key", "")) ? Source::et : Source::constant);
  }
  // An error when neither BT, ET nor any extra has an s7 location.
  if (collector.variables().empty()) return Error{name + " has no S7 location in the catalogue"};
  return S7Layout{.label = m.value("label", name),
                  .variables = std::move(collector.variables()),
                  .unit = m.value("temperatureUnit", "C") == "F" ? TemperatureUnit::fahrenheit
                                                                 : TemperatureUnit::celsius};
}

}  // namespace

S7Layout S7Layout::giesen() {
  constexpr S7Location burner{2, 14};
  constexpr S7Location pressure{2, 16};
  constexpr S7Location drum_speed{2, 18};
  S7Variable burner_reading = int_setting({4, 18}, 0);
  // The readings start at 0 but show whatever the settings they follow hold.
  burner_reading.follows = burner;
  S7Variable pressure_reading = int_setting({4, 20}, 0);
  pressure_reading.follows = pressure;
  return {.label = "Giesen",
          .variables = {{.at = {4, 10}, .type = S7Type::real, .source = Source::bt},
                        {.at = {4, 6}, .type = S7Type::real, .source = Source::et},
                        burner_reading,
                        pressure_reading,
                        int_setting(burner, kGiesenBurner),
                        int_setting(pressure, kGiesenPressure),
                        int_setting(drum_speed, kGiesenDrumSpeed)}};
}

std::map<uint16_t, size_t> S7Layout::block_sizes() const {
  std::map<uint16_t, size_t> sizes;
  for (const S7Variable& v : variables) {
    size_t& size = sizes[v.at.db];
    // For Giesen, DB4 is 22 bytes (pressure reading at 20 + 2) and DB2 is 20 bytes (drum speed at
    // 18 + 2).
    size = std::max(size, size_t{v.at.start} + v.size());
  }
  return sizes;
}

Result<S7Layout> s7_catalog_layout(std::string_view catalog_json, std::string_view brand,
                                   std::string_view model) {
  // Parsed without exceptions, so malformed text comes back marked discarded.
  json catalog = json::parse(catalog_json, nullptr, false);
  if (catalog.is_discarded() || !catalog.is_array()) return Error{"catalogue: not a list of brands"};
  std::string name = std::string(brand) + " / " + std::string(model);
  try {
    const json* m = find_catalog_model(catalog, brand, model);
    if (!m) return Error{"catalogue has no model " + name};
    std::string protocol = m->value("protocol", "");
    // A missing protocol compares as empty and is refused as well.
    if (protocol != "s7") return Error{name + " speaks " + protocol + ", not S7"};
    return layout_of(*m, name);
  } catch (const json::exception& e) {
    return Error{name + ": " + e.what()};
  }
}

Result<S7Layout> load_s7_catalog_layout(const std::string& path, std::string_view brand,
                                        std::string_view model) {
  auto text = read_catalog_file(path);
  // A file read error is passed back unchanged.
  if (!text) return text.error();
  return s7_catalog_layout(text.value(), brand, model);
}

}  // namespace crema::sim
