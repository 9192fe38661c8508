/*
 * Checks that an encoded index decodes back to the same entries, including a non-ASCII key, and
 * that decode_asset_index refuses each kind of damage it checks for.
 */
#include "asset_index.hpp"

#include <gtest/gtest.h>

namespace crema {
namespace {

TEST(AssetIndex, RoundTripsSortedEntries) {
  // The two entries tile a 5-byte blob exactly, bytes 0 to 3 and 3 to 5, and the keys are in byte
  // order.
  const std::vector<AssetEntry> entries = {{"/a.js", 0, 3, 10}, {"/ko/로그인.html", 3, 2, 4}};
  auto decoded = decode_asset_index(encode_asset_index(entries), 5);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  ASSERT_EQ(decoded.value().size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(decoded.value()[i].key, entries[i].key);
    EXPECT_EQ(decoded.value()[i].offset, entries[i].offset);
    EXPECT_EQ(decoded.value()[i].size, entries[i].size);
    EXPECT_EQ(decoded.value()[i].raw_size, entries[i].raw_size);
  }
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
  // Each case breaks one rule: a changed first magic byte, the last 3 bytes cut, one extra byte, a
  // blob one byte too short for the second entry, reversed keys, a repeated key, and a key without
  // a leading slash.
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

}  // namespace
}  // namespace crema
