// What every route reads from a request and how it answers in JSON: header lookup, the bearer token, the
// query string's parameters, the apikey, a JSON or empty answer. Shared by the REST gateway, realtime and
// accounts.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http_types.hpp"

namespace crema::cloud {

inline constexpr std::string_view kJsonUtf8 = "application/json; charset=utf-8";

std::optional<std::string_view> header(const Request& request, http::field name);
std::optional<std::string_view> header(const Request& request, std::string_view name);

// The token of an `Authorization: Bearer <token>` value (the scheme in any case); empty for another scheme or
// no token.
std::optional<std::string_view> bearer_token(std::string_view authorization);

// Splits a raw query string into decoded key/value pairs, in order ('+' is a space, as browsers send it).
std::vector<std::pair<std::string, std::string>> decode_query(std::string_view query);

// The first value of parameter `name` in a raw query string.
std::optional<std::string> query_value(std::string_view query, std::string_view name);

// The apikey from its header, else from the query string (as realtime and plain links send it).
std::optional<std::string> request_apikey(const Request& request, std::string_view query);

// An answer to `request` (its version and keep-alive) with no body; `status` defaults to 204.
Response empty_answer(const Request& request, unsigned status = 204);

// A JSON answer; invalid UTF-8 in strings is replaced rather than thrown on.
Response json_answer(const Request& request, unsigned status, const nlohmann::json& body,
                     std::string_view content_type = kJsonUtf8);

}  // namespace crema::cloud
