// Decoding of %XX escapes in URL paths and query strings, shared by every server that reads a URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace crema {

struct PercentDecoding {
  bool plus_is_space = false;   // query strings (form encoding) write a space as '+'
  bool keep_malformed = false;  // a '%' without two hex digits after it stays as written instead of refusing
};

// The decoded text, or nullopt for a malformed escape (never with keep_malformed).
std::optional<std::string> percent_decode(std::string_view text, PercentDecoding how = {});

}  // namespace crema
