/*
 * Reads headers, the bearer token, query parameters and the apikey from a request, and builds
 * empty or JSON answers that copy the request's HTTP version and keep-alive. decode_query splits
 * and percent-decodes the whole query each time, and query_value and request_apikey search its
 * result. json_answer builds on empty_answer, then sets the type and body.
 */
#include "request_fields.hpp"

#include <cctype>

#include "bounded_json.hpp"
#include "percent_decode.hpp"

namespace crema::cloud {
namespace {

// Query strings as clients send them: a stray '%' is kept rather than refused.
std::string decode_component(std::string_view text) {
  return crema::percent_decode(text, {.plus_is_space = true, .keep_malformed = true}).value();
}

}  // namespace

std::optional<std::string_view> header(const Request& request, http::field name) {
  auto it = request.find(name);
  if (it == request.end()) return std::nullopt;
  return sv(it->value());
}

std::optional<std::string_view> header(const Request& request, std::string_view name) {
  // Beast's field lookup ignores case, so "apikey" also finds "ApiKey".
  auto it = request.find(boost::beast::string_view(name.data(), name.size()));
  if (it == request.end()) return std::nullopt;
  return sv(it->value());
}

std::optional<std::string_view> bearer_token(std::string_view authorization) {
  constexpr std::string_view kPrefix = "bearer ";
  // A value no longer than "bearer " has no token, so "Bearer " alone gives nothing.
  if (authorization.size() <= kPrefix.size()) return std::nullopt;
  for (size_t i = 0; i < kPrefix.size(); ++i) {
    // Only the first seven characters are lowered and compared; the space must be a plain space,
    // and the rest is returned untouched, so "Bearer  x" gives " x".
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != kPrefix[i]) return std::nullopt;
  }
  return authorization.substr(kPrefix.size());
}

std::vector<std::pair<std::string, std::string>> decode_query(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view part = query.substr(0, amp);
    // With no '&' left this is the last part and the loop ends after it.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty parts from "a=1&&b=2" or a trailing '&' are skipped.
    if (part.empty()) continue;
    auto eq = part.find('=');
    std::string key = decode_component(part.substr(0, eq));
    // A part without '=' gets an empty value; only the first '=' splits, so "a=b=c" gives key "a"
    // and value "b=c".
    std::string value = eq == std::string_view::npos ? std::string() : decode_component(part.substr(eq + 1));
    pairs.emplace_back(std::move(key), std::move(value));
  }
  return pairs;
}

std::optional<std::string> query_value(std::string_view query, std::string_view name) {
  for (auto& [key, value] : decode_query(query)) {
    // Returns the first match; a bare "apikey" parameter yields an empty string, not nothing.
    if (key == name) return value;
  }
  return std::nullopt;
}

std::optional<std::string> request_apikey(const Request& request, std::string_view query) {
  // A present header wins even when empty; the query is read only when the header is absent.
  if (auto key = header(request, "apikey")) return std::string(*key);
  return query_value(query, "apikey");
}

Response empty_answer(const Request& request, unsigned status) {
  Response response{static_cast<http::status>(status), request.version()};
  response.keep_alive(request.keep_alive());
  return response;
}

Response json_answer(const Request& request, unsigned status, const nlohmann::json& body,
                     std::string_view content_type) {
  Response response = empty_answer(request, status);
  response.set(http::field::content_type,
               boost::beast::string_view(content_type.data(), content_type.size()));
  response.body() = dump_json(body);
  // Sets Content-Length from the body just assigned.
  response.prepare_payload();
  return response;
}

}  // namespace crema::cloud
