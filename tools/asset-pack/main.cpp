// asset-pack: the build step that packs the built web site into the host's asset table.
// Usage: crema-asset-pack --site DIR --out DIR [--depfile FILE] [--quality 0-11]
// Writes OUT/asset_blob.bin, OUT/asset_index.bin and OUT/asset_embed.c (the file the host compiles).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "site_pack.hpp"

namespace {

namespace fs = std::filesystem;

// The file is truncated first. Success is judged by the flush after the write, so a file that
// failed to open or to write returns false.
bool write_file(const fs::path& file, const std::string& data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out.flush());
}

// Prints the message on standard error and returns the exit status 1, so main can return the call
// directly.
int fail(const std::string& message) {
  std::fprintf(stderr, "asset-pack: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options = {{"--quality", "11"}};
  // Arguments are read as flag/value pairs. Any flag is stored, a repeated flag keeps its last
  // value, and --quality stays "11" unless given.
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  // An even argc means an odd count of arguments after the program name, so some flag has no
  // value.
  if (argc % 2 == 0 || !options.count("--site") || !options.count("--out")) {
    return fail("usage: crema-asset-pack --site DIR --out DIR [--depfile FILE] [--quality 0-11]");
  }
  const fs::path site = fs::absolute(options["--site"]);
  const fs::path out = fs::absolute(options["--out"]);
  const int quality = std::atoi(options["--quality"].c_str());

  auto packed = crema::asset_pack::pack_site(site, quality);
  if (!packed) return fail(packed.error().message + " (build the web site first, or set CREMA_SITE_DIR)");

  std::error_code ec;
  // The error is ignored here. A folder that cannot be made shows up as the first write below
  // failing.
  fs::create_directories(out, ec);
  const fs::path blob = out / "asset_blob.bin", index = out / "asset_index.bin",
                 embed = out / "asset_embed.c";
  // The three writes stop at the first failure. The embed source is given the blob and index
  // paths, not their contents.
  if (!write_file(blob, packed.value().blob) ||
      !write_file(index, crema::encode_asset_index(packed.value().entries)) ||
      !write_file(embed, crema::asset_pack::embed_source(blob, index))) {
    return fail("cannot write into " + out.string());
  }
  if (options.count("--depfile") &&
      !write_file(options["--depfile"], crema::asset_pack::depfile_text(embed, packed.value().watched))) {
    return fail("cannot write " + options["--depfile"]);
  }
  std::printf("asset-pack: %zu files, %zu bytes compressed\n", packed.value().entries.size(),
              packed.value().blob.size());
  return 0;
}
