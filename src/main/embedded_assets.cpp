// The byte ranges that asset-pack's generated assembly puts into the program.
#include "asset_table.hpp"

extern "C" {
extern const char crema_asset_blob[];
extern const char crema_asset_blob_end[];
extern const char crema_asset_index[];
extern const char crema_asset_index_end[];
}

namespace crema::host {

Result<AssetTable> embedded_asset_table() {
  return AssetTable::open(std::string_view(crema_asset_index, crema_asset_index_end - crema_asset_index),
                          std::string_view(crema_asset_blob, crema_asset_blob_end - crema_asset_blob));
}

}  // namespace crema::host
