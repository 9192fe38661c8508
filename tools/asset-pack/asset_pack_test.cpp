#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "site_pack.hpp"

namespace crema::host {
namespace {
namespace fs = std::filesystem;

class SiteFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/crema-site-XXXXXX";
    root_ = mkdtemp(templ);
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& rel, const std::string& data) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << data;
  }

  fs::path root_;
};

std::string brotli_decode(std::string_view data, size_t raw_size) {
  std::string out(raw_size, '\0');
  size_t size = out.size();
  if (BrotliDecoderDecompress(data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS) {
    return "<decode failed>";
  }
  out.resize(size);
  return out;
}

TEST_F(SiteFolder, PacksEveryFileUnderItsSitePathAndDecodesBack) {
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
    unpacked[e.key] =
        brotli_decode(std::string_view(packed.value().blob).substr(e.offset, e.size), e.raw_size);
  }
  std::map<std::string, std::string> expected;
  for (const auto& [rel, data] : files) expected["/" + rel] = data;
  EXPECT_EQ(unpacked, expected);
  EXPECT_TRUE(std::is_sorted(entries.value().begin(), entries.value().end(),
                             [](const AssetEntry& a, const AssetEntry& b) { return a.key < b.key; }));

  // Folders are watched too, so adding a file to one reruns the pack.
  const auto& watched = packed.value().watched;
  for (const fs::path& folder : {root_, root_ / "ko" / "login", root_ / "guide pages"}) {
    EXPECT_NE(std::find(watched.begin(), watched.end(), folder), watched.end()) << folder;
  }
}

TEST_F(SiteFolder, MissingSiteIsAnError) {
  auto packed = pack_site(root_ / "not-built", 5);
  ASSERT_FALSE(packed.ok());
  EXPECT_NE(packed.error().message.find("does not exist"), std::string::npos);
}

TEST(AssetIndex, RefusesCorruptIndexes) {
  const std::vector<AssetEntry> good = {{"/a.js", 0, 3, 10}, {"/b.js", 3, 2, 4}};
  const std::string bytes = encode_asset_index(good);
  ASSERT_TRUE(decode_asset_index(bytes, 5).ok());

  struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t blob_size;
  };
  const Case cases[] = {
      {"bad magic", "XRASSET1" + bytes.substr(8), 5},
      {"truncated", bytes.substr(0, bytes.size() - 3), 5},
      {"trailing bytes", bytes + "x", 5},
      {"entry past the blob end", bytes, 4},
      {"unsorted", encode_asset_index({good[1], good[0]}), 5},
      {"duplicate key", encode_asset_index({good[0], good[0]}), 5},
      {"relative key", encode_asset_index({{"a.js", 0, 1, 1}}), 5},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode_asset_index(c.bytes, c.blob_size).ok()) << c.name;
}

TEST(Depfile, EscapesSpacesAndDollars) {
  EXPECT_EQ(depfile_text("/b/asset_embed.c", {"/site/my page.html", "/site/$x"}),
            "/b/asset_embed.c: \\\n  /site/my\\ page.html \\\n  /site/$$x\n");
}

}  // namespace
}  // namespace crema::host
