/*
 * Decodes the index against the blob's size to build the table, then serves lookups by binary
 * search over the entries and decompresses an entry's slice of the blob on each read. Nothing
 * decoded is cached.
 */
#include "asset_table.hpp"

#include <algorithm>

#include "brotli.hpp"

namespace crema::host {

AssetTable::AssetTable(std::vector<AssetEntry> entries, std::string_view blob)
    : entries_(std::move(entries)), blob_(blob) {}

Result<AssetTable> AssetTable::open(std::string_view index, std::string_view blob) {
  auto entries = decode_asset_index(index, blob.size());
  if (!entries) return entries.error();
  return AssetTable(std::move(entries.value()), blob);
}

const AssetEntry* AssetTable::find(std::string_view key) const {
  // lower_bound needs entries_ sorted ascending by key. It yields the first entry not less than
  // key, so an exact match must still be checked before returning it.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  return it != entries_.end() && it->key == key ? &*it : nullptr;
}

Result<std::string> AssetTable::read(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (entry == nullptr) return Error{"no asset " + std::string(key)};
  // The compressed bytes are the blob from offset for size bytes. The entry's raw_size goes along
  // to the decompressor.
  auto data = brotli_decompress(blob_.substr(entry->offset, entry->size), entry->raw_size);
  if (!data) return Error{"asset " + entry->key + " does not decode"};
  return data;
}

}  // namespace crema::host
