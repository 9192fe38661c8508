/*
 * Turns a request path into an asset-table key and builds the answer. It decodes and normalizes
 * the path, tries the key and two HTML variants, and falls back to the root page for unknown
 * routes.
 */
#include "asset_server.hpp"

#include "content_type.hpp"

namespace crema::host {
namespace {

constexpr std::string_view kRootPage = "/index.html";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Unlike the shared decoder, this one never fails: a malformed escape is kept as written, and '+'
// is left alone.
std::string percent_decode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::string normalize_request_path(std::string_view request_path) {
  // Query and fragment are cut off before decoding, so an escaped '?' or '#' stays part of the
  // path.
  request_path = request_path.substr(0, request_path.find_first_of("?#"));
  std::string path = percent_decode(request_path);
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) return std::string(kRootPage);
  if (path.front() != '/') path.insert(path.begin(), '/');
  return path;
}

AssetServer::AssetServer(AssetTable table, std::string content_security_policy)
    : table_(std::move(table)), csp_(std::move(content_security_policy)) {}

std::string AssetServer::resolve(std::string_view request_path) const {
  const std::string path = normalize_request_path(request_path);
  // For "/about" the tries are "/about", "/about.html" and "/about/index.html", and the second one
  // matches.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
    if (table_.contains(candidate)) return candidate;
  }
  // Returned even when the root page is missing; answer() then reports 404.
  return std::string(kRootPage);
}

AssetAnswer AssetServer::answer(std::string_view request_path) const {
  AssetAnswer answer;
  answer.key = resolve(request_path);
  if (!table_.contains(answer.key)) {
    answer.status = 404;
    answer.content_type = "text/plain; charset=utf-8";
    answer.body = "not found";
    return answer;
  }
  auto body = table_.read(answer.key);
  // A key that is present but whose bytes cannot be read gives 500, with the table's error text as
  // the body.
  if (!body) {
    answer.status = 500;
    answer.content_type = "text/plain; charset=utf-8";
    answer.body = body.error().message;
    return answer;
  }
  answer.body = std::move(body.value());
  answer.content_type = content_type_for(answer.key);
  if (is_html_path(answer.key)) answer.content_security_policy = csp_;
  return answer;
}

}  // namespace crema::host
