// JSON read from clients: parsed with a nesting limit, so a hostile document cannot exhaust the stack of the
// code that later copies or writes it (both recurse), and written back without throwing on invalid UTF-8.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace crema {

inline constexpr size_t kMaxJsonDepth = 64;

enum class JsonStatus { ok, invalid, too_deep };

struct ParsedJson {
  JsonStatus status = JsonStatus::invalid;
  // Discarded when invalid; when too deep, what was read before the limit (so a refusal can name the request).
  nlohmann::json value;

  explicit operator bool() const { return status == JsonStatus::ok; }
};

// Parses `text`; a document nested deeper than `max_depth` arrays and objects stops the parse at once.
ParsedJson parse_bounded_json(std::string_view text, size_t max_depth = kMaxJsonDepth);

// Checks `text` the same way without building anything.
JsonStatus check_bounded_json(std::string_view text, size_t max_depth = kMaxJsonDepth);

// Serialises without throwing: invalid UTF-8 in strings is written as U+FFFD.
std::string dump_json(const nlohmann::json& value);

}  // namespace crema
