// Secrets the account service hands out (refresh tokens, mail links, invitation tokens) and the digests they
// are stored under. The tokens carry 256 (or 122) random bits, so a plain SHA-256 is as good as a slow hash
// here.
#pragma once

#include <string>
#include <string_view>

namespace crema::cloud {

// 32 bytes from the operating system's CSPRNG, base64url without padding (43 characters).
std::string random_token();

// A version-4 UUID (122 random bits) in lower case: the invitation token, which the landing page checks for
// shape.
std::string random_uuid();

// 8-4-4-4-12 hexadecimal digits, either case.
bool looks_like_uuid(std::string_view text);

// Raw 32-byte SHA-256 digest.
std::string sha256(std::string_view bytes);

std::string to_hex(std::string_view bytes);

// Bytes as PostgreSQL's bytea input text ("\x…"), for binding to a bytea parameter.
std::string bytea_param(std::string_view bytes);

// The token's SHA-256 digest as PostgreSQL's bytea input text ("\x…"), for binding to a bytea parameter.
std::string digest_param(std::string_view token);

}  // namespace crema::cloud
