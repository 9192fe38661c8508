// The immutable asset table: site paths mapped to Brotli-compressed file bytes, decoded on each read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "asset_index.hpp"
#include "result.hpp"

namespace crema::host {

class AssetTable {
 public:
  // `blob` must outlive the table (it is the program's read-only data, or a test's buffer).
  static Result<AssetTable> open(std::string_view index, std::string_view blob);

  bool contains(std::string_view key) const { return find(key) != nullptr; }
  Result<std::string> read(std::string_view key) const;
  size_t size() const { return entries_.size(); }

 private:
  AssetTable(std::vector<AssetEntry> entries, std::string_view blob);
  const AssetEntry* find(std::string_view key) const;

  std::vector<AssetEntry> entries_;
  std::string_view blob_;
};

// The table the build packed and linked into this program.
Result<AssetTable> embedded_asset_table();

}  // namespace crema::host
