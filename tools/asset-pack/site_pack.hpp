// Turns a built web site folder into the asset table's two parts (Brotli blob + index) and the files that
// embed them into the host. Knows nothing about serving: that is the host's asset table.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "asset_index.hpp"
#include "result.hpp"

namespace crema::asset_pack {

struct PackedSite {
  std::string blob;
  std::vector<AssetEntry> entries;             // sorted by key
  std::vector<std::filesystem::path> watched;  // every file and folder read, for the build's dependency file
};

// Every regular file below `site` becomes one entry keyed "/" + its path relative to `site`.
Result<PackedSite> pack_site(const std::filesystem::path& site, int quality);

// A C file whose top-level assembly .incbin's the two files, exporting crema_asset_{blob,index}[_end].
std::string embed_source(const std::filesystem::path& blob_file, const std::filesystem::path& index_file);

// A Make-style dependency line: `target` depends on every watched path (folders too, so added files count).
std::string depfile_text(const std::filesystem::path& target,
                         const std::vector<std::filesystem::path>& watched);

}  // namespace crema::asset_pack
