/*
 * Maps a URL path to a file under one root folder and serves it as an HTTP response. handle calls
 * resolve, which cuts the query and fragment, percent-decodes, trims slashes and refuses any ".."
 * segment. It then tries the path, the path plus ".html", the path plus "/index.html" and finally
 * the root index.html, each through confined. confined canonicalises the joined path and accepts
 * it only when it still lies under the canonical root and names a regular file. The content type
 * comes from content_type_for, a lowercase lookup in a fixed extension table.
 */
#include "static_site.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>

#include "percent_decode.hpp"

namespace crema::cloud {
namespace {

struct TypeByExtension {
  std::string_view extension;
  std::string_view type;
};

// Extensions carry the leading dot, as std::filesystem::path::extension returns them, and are
// compared exactly, so every key here must be lowercase.
constexpr std::array<TypeByExtension, 19> kTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".map", "application/json"},
    {".webmanifest", "application/manifest+json"},
}};

std::optional<std::string> url_decode(std::string_view path) {
  auto out = percent_decode(path);
  // A decoded NUL cannot be part of a filesystem name, so it counts as a decode failure and
  // "/%00index.html" gets a 404.
  if (!out || out->find('\0') != std::string::npos) return std::nullopt;
  return out;
}

// Plain-text 404 that keeps the request's HTTP version and keep-alive choice; handle also uses it
// when a resolved file cannot be opened.
Response not_found(const Request& request) {
  Response response{http::status::not_found, request.version()};
  response.keep_alive(request.keep_alive());
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.body() = "Not Found";
  response.prepare_payload();
  return response;
}

}  // namespace

std::string_view content_type_for(const std::filesystem::path& file) {
  // Only the last dot part is taken: "a.tar.gz" gives ".gz", and "blob" gives "", which matches
  // nothing and falls through to octet-stream.
  std::string extension = file.extension().string();
  // The cast to unsigned char keeps tolower defined for bytes above 127; "app.JS" becomes ".js".
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& entry : kTypes) {
    if (entry.extension == extension) return entry.type;
  }
  return "application/octet-stream";
}

// Canonicalised once, so confined compares canonical paths on both sides.
StaticSite::StaticSite(std::filesystem::path root) : root_(std::filesystem::weakly_canonical(root)) {}

std::optional<std::filesystem::path> StaticSite::confined(const std::filesystem::path& relative) const {
  std::error_code ec;
  // weakly_canonical follows symlinks and folds "..", so a link inside the root that points
  // outside resolves outside and fails the prefix check; a filesystem error counts as no file.
  auto candidate = std::filesystem::weakly_canonical(root_ / relative, ec);
  if (ec) return std::nullopt;
  // Symlinks and ".." resolved: the file must still lie inside the root.
  auto [root_end, candidate_it] =
      std::mismatch(root_.begin(), root_.end(), candidate.begin(), candidate.end());
  // std::mismatch compares whole path components, and reaching root_.end() means every root
  // component matched, e.g. root /srv/site and candidate /srv/site/ko/login.html; /srv/site-other
  // fails at the last component.
  if (root_end != root_.end()) return std::nullopt;
  // Directories are refused here, so "ko" falls through to "ko.html" and then "ko/index.html".
  if (!std::filesystem::is_regular_file(candidate, ec)) return std::nullopt;
  return candidate;
}

std::optional<std::filesystem::path> StaticSite::resolve(std::string_view path) const {
  // The query and fragment are cut before decoding, so an encoded "%3F" stays part of the file
  // name.
  auto query = path.find_first_of("?#");
  if (query != std::string_view::npos) path = path.substr(0, query);
  auto decoded = url_decode(path);
  if (!decoded) return std::nullopt;
  // Slashes are trimmed from both ends: "/ko/login/" becomes "ko/login" and "/" becomes empty; a
  // leading slash would make the joined path absolute and replace root_.
  std::string clean = *decoded;
  while (!clean.empty() && clean.back() == '/') clean.pop_back();
  while (!clean.empty() && clean.front() == '/') clean.erase(0, 1);
  // Checked on the decoded text, so "%2e%2e" is caught as well as a literal ".."; such a path gets
  // no file at all instead of the index fallback.
  for (const auto& part : std::filesystem::path(clean)) {
    if (part == "..") return std::nullopt;
  }
  if (!clean.empty()) {
    // The first hit wins: for "ko", the directory fails the regular-file check, then "ko.html" and
    // "ko/index.html" are tried.
    for (const std::string& candidate : {clean, clean + ".html", clean + "/index.html"}) {
      if (auto file = confined(candidate)) return file;
    }
  }
  // Empty paths and unmatched ones, such as client-side routes, get the root index.html; the
  // result is nullopt only if that file is missing too.
  return confined("index.html");
}

Response StaticSite::handle(const Request& request, std::string_view path) const {
  auto file = resolve(path);
  if (!file) return not_found(request);
  std::ifstream in(*file, std::ios::binary);
  // The file can vanish or become unreadable between resolve and open; that also yields a 404.
  if (!in) return not_found(request);
  std::ostringstream content;
  content << in.rdbuf();
  Response response{http::status::ok, request.version()};
  response.keep_alive(request.keep_alive());
  response.set(http::field::content_type, std::string(content_type_for(*file)));
  response.body() = content.str();
  response.prepare_payload();
  // The payload is prepared from the full body before a HEAD response clears it, so its length
  // headers still describe the GET body.
  if (request.method() == http::verb::head) response.body().clear();
  return response;
}

}  // namespace crema::cloud
