// The asset table's index: which site path sits where in the compressed blob. The build step that packs the
// site writes it and the desktop host reads it at start-up, so both share this one codec.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace crema {

struct AssetEntry {
  std::string key;  // absolute path inside the site, e.g. /ko/login/index.html
  std::uint64_t offset = 0;
  std::uint64_t size = 0;      // Brotli bytes in the blob
  std::uint64_t raw_size = 0;  // bytes after decoding
};

// Entries must be sorted by key; the host looks keys up by binary search.
std::string encode_asset_index(const std::vector<AssetEntry>& entries);

// Refuses an index that is truncated, unsorted, or points outside a blob of `blob_size` bytes.
Result<std::vector<AssetEntry>> decode_asset_index(std::string_view bytes, std::uint64_t blob_size);

}  // namespace crema
