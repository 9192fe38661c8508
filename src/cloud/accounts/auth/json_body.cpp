/*
 * Reads a request body as a JSON object whatever its content type, and pulls typed string members
 * out of it.
 */
#include "json_body.hpp"

#include "bounded_json.hpp"

namespace crema::cloud {

std::optional<nlohmann::json> json_object_body(const Request& request) {
  if (request.body().empty()) return nlohmann::json::object();
  auto body = parse_bounded_json(request.body());
  // Valid JSON that is not an object, such as an array, is refused too.
  if (!body || !body.value.is_object()) return std::nullopt;
  return std::move(body.value);
}

std::optional<std::string> string_member(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace crema::cloud
