// Where a simulated S7 PLC keeps its values: which data block and byte offset holds BT, ET or another
// channel, as a big-endian REAL or 16-bit INT. The built-in Giesen layout, or one made from an S7 row of the
// page's roaster catalogue.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "register_map.hpp"
#include "result.hpp"

namespace crema::sim {

enum class S7Type { int16, real };

struct S7Location {
  uint16_t db = 0;
  uint16_t start = 0;  // byte offset
  auto operator<=>(const S7Location&) const = default;
};

struct S7Variable {
  S7Location at;
  S7Type type = S7Type::real;
  Source source = Source::bt;
  double constant = 0;  // for Source::constant
  double scale = 1;     // shown value = source value × scale
  // A reading that shows what sits at another location (a setting a client may write).
  std::optional<S7Location> follows{};

  size_t size() const { return type == S7Type::real ? 4 : 2; }
};

struct S7Layout {
  std::string label;
  std::vector<S7Variable> variables;
  TemperatureUnit unit = TemperatureUnit::celsius;

  // BT DB4.10 and ET DB4.6 as REAL; burner DB4.18 and air pressure DB4.20 as INT showing the settings
  // burner DB2.14 and pressure DB2.16; drum speed DB2.18 as INT, reading and setting in one.
  static S7Layout giesen();
  // Each data block is as long as the last variable in it reaches.
  std::map<uint16_t, size_t> block_sizes() const;
};

// Settings of the Giesen layout before any client writes them.
inline constexpr double kGiesenBurner = 50;
inline constexpr double kGiesenPressure = 100;
inline constexpr double kGiesenDrumSpeed = 45;

// An S7 catalogue row: BT, ET and the extra channels that have an S7 location. Temperature channels follow
// ET, others read a steady 50; a location two channels share shows the first.
Result<S7Layout> s7_catalog_layout(std::string_view catalog_json, std::string_view brand,
                                   std::string_view model);
Result<S7Layout> load_s7_catalog_layout(const std::string& path, std::string_view brand,
                                        std::string_view model);

}  // namespace crema::sim
