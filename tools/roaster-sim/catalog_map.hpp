// A catalogue model as the simulator shows it: its register map and line defaults, read from the page's own
// catalogue file (web/roaster/catalog-data.json), so both sides always agree on where a roaster keeps BT and
// ET. BT and ET follow the thermal model (in °F on °F controllers), other temperature channels follow ET,
// and every other channel reads a steady 50 in its own unit.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "register_map.hpp"
#include "responder.hpp"
#include "result.hpp"
#include "wire_timing.hpp"

namespace crema::sim {

inline constexpr double kSteadyChannelValue = 50;

struct CatalogModelView {
  std::string label;
  RegisterMap map;
  LineSettings line;
  Framing framing = Framing::rtu;
};

// The model of that brand and key in the catalogue (a list of brands), or null.
const nlohmann::json* find_catalog_model(const nlohmann::json& catalog, std::string_view brand,
                                         std::string_view model);
// Channels shown as temperatures, which follow ET.
bool is_temperature_channel(std::string_view key);
// The simulator multiplies, the reader scales back: a reader's ×0.1 is ×10 here.
double simulator_scale(double reader_scale);

// The whole catalogue file as text.
Result<std::string> read_catalog_file(const std::string& path);

// The model's `protocol`, or an error when the file or the model cannot be found.
Result<std::string> catalog_model_protocol(const std::string& path, std::string_view brand,
                                           std::string_view model);

// word_order replaces the order of every two-register value; else a register's own `byteOrder` holds
// (ABCD when it names none).
Result<CatalogModelView> catalog_model_view(std::string_view catalog_json, std::string_view brand,
                                            std::string_view model,
                                            std::optional<WordOrder> word_order = std::nullopt);
Result<CatalogModelView> load_catalog_model(const std::string& path, std::string_view brand,
                                            std::string_view model,
                                            std::optional<WordOrder> word_order = std::nullopt);

}  // namespace crema::sim
