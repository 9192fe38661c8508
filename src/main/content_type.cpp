/*
 * Maps a path's extension, ignoring case, to a Content-Type string, and falls back to
 * application/octet-stream; is_html_path uses the same extension rule.
 */
#include "content_type.hpp"

#include <algorithm>
#include <cctype>
#include <map>

namespace crema::host {
namespace {

// Takes the text after the last dot only if that dot lies in the last path segment: "a.b/c" has no
// extension, "/x/.hidden" gives "hidden", and "file." gives an empty one. The result is
// lowercased, so "INDEX.HTML" yields "html".
std::string extension_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

std::string content_type_for(std::string_view path) {
  // The table is built once, on the first call.
  static const std::map<std::string, std::string> types = {
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json; charset=utf-8"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"txt", "text/plain; charset=utf-8"},
      {"xml", "application/xml; charset=utf-8"},
      {"webmanifest", "application/manifest+json; charset=utf-8"},
      {"map", "application/json; charset=utf-8"},
      {"wasm", "application/wasm"},
  };
  // An empty or unknown extension misses the table and gets the generic binary type.
  auto it = types.find(extension_of(path));
  return it == types.end() ? "application/octet-stream" : it->second;
}

bool is_html_path(std::string_view path) {
  return extension_of(path) == "html";
}

}  // namespace crema::host
