#include "asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace crema::host {

AssetTable::AssetTable(std::vector<AssetEntry> entries, std::string_view blob)
    : entries_(std::move(entries)), blob_(blob) {}

Result<AssetTable> AssetTable::open(std::string_view index, std::string_view blob) {
  auto entries = decode_asset_index(index, blob.size());
  if (!entries) return entries.error();
  return AssetTable(std::move(entries.value()), blob);
}

const AssetEntry* AssetTable::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  return it != entries_.end() && it->key == key ? &*it : nullptr;
}

Result<std::string> AssetTable::read(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (entry == nullptr) return Error{"no asset " + std::string(key)};
  std::string out(entry->raw_size, '\0');
  size_t size = out.size();
  const auto* in = reinterpret_cast<const uint8_t*>(blob_.data() + entry->offset);
  if (BrotliDecoderDecompress(entry->size, in, &size, reinterpret_cast<uint8_t*>(out.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != entry->raw_size) {
    return Error{"asset " + entry->key + " does not decode"};
  }
  return out;
}

}  // namespace crema::host
