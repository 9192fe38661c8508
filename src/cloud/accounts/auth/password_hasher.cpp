/*
 * Wraps libsodium's Argon2id string API with the header's limits. Each stored string carries its
 * own salt and parameters, so verify and needs_rehash read them from the hash itself.
 */
#include "password_hasher.hpp"

#include <sodium.h>

#include <array>

namespace crema::cloud {

Result<std::string> hash_password(std::string_view password) {
  if (sodium_init() < 0) return Error{"libsodium failed to initialise"};
  std::array<char, crypto_pwhash_STRBYTES> out{};
  if (crypto_pwhash_str(out.data(), password.data(), password.size(), kPasswordOpsLimit, kPasswordMemLimit) !=
      0)
    return Error{"password hashing ran out of memory"};
  // The buffer starts zero-filled and receives a NUL-terminated string, so construction stops at
  // the terminator.
  return std::string(out.data());
}

bool verify_password(std::string_view stored_hash, std::string_view password) {
  if (sodium_init() < 0) return false;
  std::string hash(stored_hash);  // libsodium wants it NUL-terminated
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool password_needs_rehash(std::string_view stored_hash) {
  std::string hash(stored_hash);
  return crypto_pwhash_str_needs_rehash(hash.c_str(), kPasswordOpsLimit, kPasswordMemLimit) != 0;
}

}  // namespace crema::cloud
