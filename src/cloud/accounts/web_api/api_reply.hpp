// Answers of /api: JSON bodies, failures as {error: text} — the text the page shows as it is.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "http_types.hpp"

namespace crema::cloud {

namespace api_texts {
inline constexpr std::string_view kTooMany = "요청이 너무 많습니다. 잠시 후 다시 시도해주세요.";
inline constexpr std::string_view kBadRequest = "요청 형식이 올바르지 않습니다.";
inline constexpr std::string_view kNotFound = "요청한 기능을 찾을 수 없습니다.";
}  // namespace api_texts

Response api_json(const Request& request, unsigned status, const nlohmann::json& body);
Response api_error(const Request& request, unsigned status, std::string_view text);
Response api_no_content(const Request& request);

}  // namespace crema::cloud
