// Standard base64 (RFC 4648 alphabet, '=' padding): how file bytes travel between the page and the host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace crema::host {

std::string base64_encode(std::string_view bytes);

// Nothing when the text is not base64: a character outside the alphabet, or a length that is not a multiple
// of 4.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace crema::host
