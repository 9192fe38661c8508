// Base64url without padding, the encoding of every JWT segment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace crema::cloud {

std::string base64url_encode(std::string_view bytes);

// Empty optional for characters outside the alphabet, padding, or an impossible length.
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace crema::cloud
