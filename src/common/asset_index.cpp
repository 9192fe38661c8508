/*
 * Binary codec for the asset index: an 8-byte magic, a 32-bit entry count, then for each entry a
 * length-prefixed key and three 64-bit numbers, all little-endian. encode writes the entries in
 * the order given. decode reads them back through Reader, which turns any overrun into one failed
 * flag. It refuses relative, unsorted or duplicate keys and ranges that fall outside the blob.
 */
#include "asset_index.hpp"

#include <cstring>

namespace crema {
namespace {

constexpr std::string_view kMagic = "CRASSET1";

void put_u32(std::string& out, std::uint32_t v) {
  // Little-endian: 0x01020304 is written as the bytes 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void put_u64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Reads little-endian fields from the front of a byte range; any read past the end marks the reader failed.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  std::uint64_t uint(int width) {
    if (!take(width)) return 0;
    std::uint64_t v = 0;
    // Builds the value from the last taken byte down, so bytes 04 03 02 01 give 0x01020304;
    // returns 0 once the reader has failed.
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(taken_[i]);
    return v;
  }

  // The view points into the constructor's input and is valid only as long as that input.
  std::string_view bytes(std::uint64_t n) { return take(n) ? taken_ : std::string_view{}; }
  bool failed() const { return failed_; }
  bool at_end() const { return rest_.empty(); }

 private:
  bool take(std::uint64_t n) {
    // Failure is sticky: after one short read every later take fails, so callers can check once
    // after a batch of reads.
    if (failed_ || n > rest_.size()) {
      failed_ = true;
      return false;
    }
    taken_ = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return true;
  }

  std::string_view rest_;
  std::string_view taken_;
  bool failed_ = false;
};

Error corrupt(const std::string& why) {
  return Error{"asset index is corrupt: " + why};
}

}  // namespace

std::string encode_asset_index(const std::vector<AssetEntry>& entries) {
  std::string out(kMagic);
  // The count and each key length take 32 bits; offset, size and raw size take 64 each.
  put_u32(out, static_cast<std::uint32_t>(entries.size()));
  for (const AssetEntry& e : entries) {
    put_u32(out, static_cast<std::uint32_t>(e.key.size()));
    out += e.key;
    put_u64(out, e.offset);
    put_u64(out, e.size);
    put_u64(out, e.raw_size);
  }
  return out;
}

Result<std::vector<AssetEntry>> decode_asset_index(std::string_view bytes, std::uint64_t blob_size) {
  Reader in(bytes);
  if (in.bytes(kMagic.size()) != kMagic) return corrupt("bad magic");
  const std::uint64_t count = in.uint(4);
  std::vector<AssetEntry> entries;
  // The loop also stops on failure, so a huge count in a short index ends at the first overrun
  // instead of running count times.
  for (std::uint64_t i = 0; i < count && !in.failed(); ++i) {
    AssetEntry e;
    e.key = std::string(in.bytes(in.uint(4)));
    e.offset = in.uint(8);
    e.size = in.uint(8);
    e.raw_size = in.uint(8);
    // The checks below need complete fields, so a partial entry goes straight to the truncation
    // error.
    if (in.failed()) break;
    if (e.key.empty() || e.key.front() != '/') return corrupt("key without leading '/': " + e.key);
    // Checking offset first lets size be compared with blob_size - offset, which cannot overflow:
    // offset 3 and size 2 fit a 5-byte blob but not a 4-byte one.
    if (e.offset > blob_size || e.size > blob_size - e.offset)
      return corrupt("entry outside the blob: " + e.key);
    // Keys must strictly increase, so a repeated key is refused as well as a reversed pair, which
    // keeps the order binary search needs.
    if (!entries.empty() && !(entries.back().key < e.key)) return corrupt("keys out of order at " + e.key);
    entries.push_back(std::move(e));
  }
  if (in.failed()) return corrupt("truncated");
  // Bytes after the last entry are refused, so the count must describe the whole index.
  if (!in.at_end()) return corrupt("trailing bytes");
  return entries;
}

}  // namespace crema
