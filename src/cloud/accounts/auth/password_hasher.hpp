// Argon2id password hashes (libsodium's crypto_pwhash_str). The parameters travel inside each stored hash, so
// a later change of limits still verifies old hashes, and sign-in re-hashes them when they fall behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "result.hpp"

namespace crema::cloud {

// Two passes over 19 MiB, one lane: OWASP's baseline for Argon2id. About 0.1 s here, which keeps a sign-in
// quick while making every offline guess cost as much; the per-account failure limit bounds online guessing.
inline constexpr unsigned long long kPasswordOpsLimit = 2;
inline constexpr size_t kPasswordMemLimit = 19 * 1024 * 1024;

// Longer passwords are refused before hashing: Argon2 would take them, but nobody types 1 KiB.
inline constexpr size_t kPasswordMaxBytes = 1024;

Result<std::string> hash_password(std::string_view password);

bool verify_password(std::string_view stored_hash, std::string_view password);

bool password_needs_rehash(std::string_view stored_hash);

}  // namespace crema::cloud
