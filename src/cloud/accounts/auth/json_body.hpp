// Request bodies of /auth/v1 and /api: one JSON object, whatever Content-Type says (beacons send text/plain).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "http_types.hpp"

namespace crema::cloud {

// Empty when the body is not a JSON object or is nested too deeply; an empty body reads as {}.
std::optional<nlohmann::json> json_object_body(const Request& request);

// The member as a string, or empty when absent or of another type.
std::optional<std::string> string_member(const nlohmann::json& object, const char* name);

}  // namespace crema::cloud
