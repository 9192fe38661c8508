/*
 * Looks things up by name and returns null when a name is absent: columns by a linear scan in
 * declared order, tables through the map.
 */
#include "catalog.hpp"

namespace crema::cloud {

const Column* Table::column(const std::string& column_name) const {
  for (const auto& c : columns) {
    if (c.name == column_name) return &c;
  }
  return nullptr;
}

const Table* Catalog::table(const std::string& name) const {
  auto it = tables.find(name);
  return it == tables.end() ? nullptr : &it->second;
}

}  // namespace crema::cloud
