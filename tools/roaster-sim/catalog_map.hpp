// A catalogue model as the simulator shows it: its register map and line defaults, read from the page's own
// catalogue file (web/roaster/catalog-data.json), so both sides always agree on where a roaster keeps BT and
// ET. BT and ET follow the thermal model (in °F on °F controllers), other temperature channels follow ET,
// and every other channel reads a steady 50 in its own unit.
#pragma once

#include <cstdint>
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

// word_order replaces the order of every two-register value (the catalogue itself names none).
Result<CatalogModelView> catalog_model_view(std::string_view catalog_json, std::string_view brand,
                                            std::string_view model,
                                            std::optional<WordOrder> word_order = std::nullopt);
Result<CatalogModelView> load_catalog_model(const std::string& path, std::string_view brand,
                                            std::string_view model,
                                            std::optional<WordOrder> word_order = std::nullopt);

}  // namespace crema::sim
