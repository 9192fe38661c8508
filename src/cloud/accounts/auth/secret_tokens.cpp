/*
 * Generates random tokens and UUIDs from libsodium's generator. It also turns token text into the
 * SHA-256 bytea literal that tokens are stored under. digest_param chains sha256, to_hex and
 * bytea_param, so a stored digest matches only the exact same token bytes. Each generator calls
 * require_sodium first and throws if initialisation fails.
 */
#include "secret_tokens.hpp"

#include <sodium.h>

#include <array>
#include <cctype>
#include <stdexcept>

#include "base64url.hpp"

namespace crema::cloud {
namespace {

void require_sodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

}  // namespace

std::string random_token() {
  require_sodium();
  std::array<unsigned char, 32> bytes;
  randombytes_buf(bytes.data(), bytes.size());
  return base64url_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string random_uuid() {
  require_sodium();
  std::array<unsigned char, 16> b;
  randombytes_buf(b.data(), b.size());
  // Sets the version nibble to 4 and the top two bits of byte 8 to 10 (the variant), leaving 122
  // random bits.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  std::string hex = to_hex(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

bool looks_like_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Dashes sit at 8, 13, 18 and 23, matching the 8-4-4-4-12 groups; every other position must be
    // a hex digit of either case.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

std::string sha256(std::string_view bytes) {
  require_sodium();
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest;
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string to_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // High nibble first, so byte 0xab becomes "ab".
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0x0f]);
  }
  return out;
}

std::string bytea_param(std::string_view bytes) {
  return "\\x" + to_hex(bytes);
}

std::string digest_param(std::string_view token) {
  return bytea_param(sha256(token));
}

}  // namespace crema::cloud
