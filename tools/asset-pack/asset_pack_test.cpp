/*
 * Tests the site packer on a temporary folder. pack_site compresses each file, the index goes
 * through encode_asset_index and decode_asset_index as the host reads it, and each entry's slice
 * of the blob is Brotli-decompressed and compared with its source. Further cases check that a
 * missing site reports an error and that depfile_text escapes characters that make treats
 * specially.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "brotli.hpp"
#include "site_pack.hpp"

namespace crema::asset_pack {
namespace {
namespace fs = std::filesystem;

class SiteFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array, not a string
    // literal.
    char templ[] = "/tmp/crema-site-XXXXXX";
    root_ = mkdtemp(templ);
  }
  // Removes everything the test wrote, so runs do not affect each other.
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& rel, const std::string& data) {
    // Nested paths need their parent folders created first.
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << data;
  }

  fs::path root_;
};

TEST_F(SiteFolder, PacksEveryFileUnderItsSitePathAndDecodesBack) {
  // Covers nested folders, non-ASCII names, a space in a folder name, binary data with NUL bytes,
  // an empty file and a large repetitive file.
  const std::map<std::string, std::string> files = {
      {"index.html", "<!doctype html><title>root</title>"},
      {"ko/login/index.html", "<p>로그인</p>"},
      {"_next/static/chunk-1.js", std::string(5000, 'x') + "console.log(1)"},
      {"img/logo.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
      {"empty.txt", ""},
      {"guide pages/시작하기.html", "<h1>guide</h1>"},
  };
  for (const auto& [rel, data] : files) write(rel, data);

  auto packed = pack_site(root_, 5);
  ASSERT_TRUE(packed.ok()) << packed.error().message;
  ASSERT_EQ(packed.value().entries.size(), files.size());

  // Round trip through the index codec as the host reads it.
  auto entries = decode_asset_index(encode_asset_index(packed.value().entries), packed.value().blob.size());
  ASSERT_TRUE(entries.ok()) << entries.error().message;
  std::map<std::string, std::string> unpacked;
  for (const AssetEntry& e : entries.value()) {
    // Each entry's compressed bytes are the blob's range from offset to offset + size, and
    // raw_size gives the decoded length.
    auto data = brotli_decompress(std::string_view(packed.value().blob).substr(e.offset, e.size), e.raw_size);
    unpacked[e.key] = data ? data.value() : "<decode failed>";
  }
  std::map<std::string, std::string> expected;
  // Site keys are the relative paths with a leading slash.
  for (const auto& [rel, data] : files) expected["/" + rel] = data;
  EXPECT_EQ(unpacked, expected);
  EXPECT_TRUE(std::is_sorted(entries.value().begin(), entries.value().end(),
                             [](const AssetEntry& a, const AssetEntry& b) { return a.key < b.key; }));

  // Folders are watched too, so adding a file to one reruns the pack.
  const auto& watched = packed.value().watched;
  // The root, a nested folder and a folder with a space must all be in the watched list.
  for (const fs::path& folder : {root_, root_ / "ko" / "login", root_ / "guide pages"}) {
    EXPECT_NE(std::find(watched.begin(), watched.end(), folder), watched.end()) << folder;
  }
}

TEST_F(SiteFolder, MissingSiteIsAnError) {
  auto packed = pack_site(root_ / "not-built", 5);
  ASSERT_FALSE(packed.ok());
  EXPECT_NE(packed.error().message.find("does not exist"), std::string::npos);
}

TEST(Depfile, EscapesSpacesAndDollars) {
  // In make's depfile syntax a space is escaped with a backslash, $ is doubled, and every line but
  // the last ends in a backslash.
  EXPECT_EQ(depfile_text("/b/asset_embed.c", {"/site/my page.html", "/site/$x"}),
            "/b/asset_embed.c: \\\n  /site/my\\ page.html \\\n  /site/$$x\n");
}

}  // namespace
}  // namespace crema::asset_pack
