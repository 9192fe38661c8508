/*
 * Derives the outbox key from the service secret, then seals or opens mail bodies with it.
 * seal_mail and open_mail refuse any key that is not exactly the cipher's key size. The sealed
 * form keeps its random nonce in front, so opening needs only the key and the bytes.
 */
#include "mail_seal.hpp"

#include <sodium.h>

#include <stdexcept>

namespace crema::cloud {
namespace {

constexpr std::string_view kKeyLabel = "crema mail outbox v1";
constexpr size_t kNonce = crypto_aead_chacha20poly1305_IETF_NPUBBYTES;
constexpr size_t kTag = crypto_aead_chacha20poly1305_IETF_ABYTES;

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::string mail_key(std::string_view secret) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  // HMAC-SHA256 gives 32 bytes, the ChaCha20-Poly1305 key size that seal_mail and open_mail
  // demand.
  std::string key(crypto_auth_hmacsha256_BYTES, '\0');
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, bytes(secret), secret.size());
  crypto_auth_hmacsha256_update(&state, bytes(kKeyLabel), kKeyLabel.size());
  crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(key.data()));
  // The HMAC state is wiped because it holds key material derived from the secret.
  sodium_memzero(&state, sizeof state);
  return key;
}

std::string seal_mail(std::string_view key, std::string_view body) {
  if (key.size() != crypto_aead_chacha20poly1305_IETF_KEYBYTES) throw std::invalid_argument("mail key size");
  std::string sealed(kNonce + body.size() + kTag, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  randombytes_buf(out, kNonce);
  unsigned long long written = 0;
  // The nonce written at the front of the output is also passed as the nonce argument; no
  // additional data is bound.
  crypto_aead_chacha20poly1305_ietf_encrypt(out + kNonce, &written, bytes(body), body.size(), nullptr, 0,
                                            nullptr, out, bytes(key));
  sealed.resize(kNonce + written);
  return sealed;
}

std::optional<std::string> open_mail(std::string_view key, std::string_view sealed) {
  // Checking the length first keeps the subtraction below from wrapping on short input.
  if (key.size() != crypto_aead_chacha20poly1305_IETF_KEYBYTES || sealed.size() < kNonce + kTag)
    return std::nullopt;
  std::string body(sealed.size() - kNonce - kTag, '\0');
  unsigned long long length = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(body.data()), &length,
                                                nullptr, bytes(sealed) + kNonce, sealed.size() - kNonce,
                                                nullptr, 0, bytes(sealed), bytes(key)) != 0)
    return std::nullopt;
  body.resize(length);
  return body;
}

}  // namespace crema::cloud
