/*
 * Parses request bodies leniently: an empty body is an empty object, and invalid JSON or a
 * non-object becomes nullopt, as does a member that is missing or not a string.
 */
#include "json_body.hpp"

namespace crema::cloud {

std::optional<nlohmann::json> json_object_body(const Request& request) {
  if (request.body().empty()) return nlohmann::json::object();
  auto body = nlohmann::json::parse(request.body(), nullptr, false);
  if (body.is_discarded() || !body.is_object()) return std::nullopt;
  return body;
}

std::optional<std::string> string_member(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace crema::cloud
