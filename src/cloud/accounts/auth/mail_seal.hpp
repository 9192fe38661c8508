// Mail bodies in the outbox carry links that sign a user in, so they are sealed (ChaCha20-Poly1305, IETF
// variant) under a key derived from the service secret; the outside mail relay derives the same key to open
// them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace crema::cloud {

// HMAC-SHA256(secret, "crema mail outbox v1"): 32 bytes.
std::string mail_key(std::string_view secret);

// nonce (12 random bytes) || ciphertext || tag (16 bytes).
std::string seal_mail(std::string_view key, std::string_view body);

// Empty when the key is wrong or the sealed bytes were altered.
std::optional<std::string> open_mail(std::string_view key, std::string_view sealed);

}  // namespace crema::cloud
