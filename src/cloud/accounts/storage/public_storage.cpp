/*
 * Serves read-only GET and HEAD for the downloads bucket. handle() checks the method, the path
 * prefix and the bucket name, splits and decodes the key through object_key_segments, then opens
 * the file with open_confined below root_/downloads. HEAD answers headers and size only; GET
 * streams the open file in a FileResponse. Content types come from download_content_type, and
 * every failure is answered by storage_error as a small JSON document.
 */
#include "public_storage.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/beast/core/file.hpp>
#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>

#include "bounded_json.hpp"
#include "email_address.hpp"
#include "percent_decode.hpp"
#include "unique_fd.hpp"

namespace crema::cloud {
namespace {

constexpr std::string_view kObjectPrefix = "/object/public/";

using crema::UniqueFd;

struct TypeByExtension {
  std::string_view extension;
  std::string_view type;
};

// Entries are checked in order and the first matching suffix wins; matching is done on the
// lowercased name.
constexpr std::array<TypeByExtension, 20> kTypes{{
    {".json", "application/json"},
    {".txt", "text/plain; charset=utf-8"},
    {".md", "text/markdown; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".sig", "text/plain; charset=utf-8"},
    {".minisig", "text/plain; charset=utf-8"},
    {".zip", "application/zip"},
    {".gz", "application/gzip"},
    {".tgz", "application/gzip"},
    {".dmg", "application/x-apple-diskimage"},
    {".pkg", "application/octet-stream"},
    {".deb", "application/vnd.debian.binary-package"},
    {".appimage", "application/x-executable"},
    {".exe", "application/vnd.microsoft.portable-executable"},
    {".msi", "application/x-msi"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".svg", "image/svg+xml"},
    {".pdf", "application/pdf"},
    {".csv", "text/csv; charset=utf-8"},
}};

// statusCode is sent as text, e.g. "404". HEAD gets the same headers with no body, and
// prepare_payload then sets Content-Length to match.
Response storage_error(const Request& request, http::status status, std::string_view error,
                       std::string_view message) {
  Response response{status, request.version()};
  response.keep_alive(request.keep_alive());
  response.set(http::field::content_type, "application/json");
  if (request.method() != http::verb::head)
    response.body() = dump_json(nlohmann::json{{"statusCode", std::to_string(static_cast<unsigned>(status))},
                                               {"error", error},
                                               {"message", message}});
  response.prepare_payload();
  return response;
}

// Opens <bucket>/<segments…> without following any symbolic link; the last segment must be a regular file.
std::optional<boost::beast::file> open_confined(const std::filesystem::path& bucket,
                                                const std::vector<std::string>& segments) {
  // Only the bucket folder is opened by path. Every segment below it is opened with openat
  // relative to the previous folder's descriptor.
  UniqueFd dir(::open(bucket.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return std::nullopt;
  // Every segment except the last must be a folder; O_DIRECTORY with O_NOFOLLOW refuses a symbolic
  // link in its place.
  for (size_t i = 0; i + 1 < segments.size(); ++i) {
    UniqueFd next(::openat(dir.get(), segments[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return std::nullopt;
    // Replacing dir closes the previous folder's descriptor, so only one folder stays open at a
    // time.
    dir = std::move(next);
  }
  // O_NONBLOCK: opening a FIFO planted in the folder must not hang the thread.
  int fd = ::openat(dir.get(), segments.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  boost::beast::file file;
  // The file now owns fd, so the early return below closes it.
  file.native_handle(fd);
  struct stat info {};
  // Folders, FIFOs and devices are refused; only regular files are returned.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return file;
}

template <typename Body>
void describe_file(http::response<Body>& response, const Request& request, std::string_view name) {
  response.keep_alive(request.keep_alive());
  response.set(http::field::content_type, std::string(download_content_type(name)));
  // Clients must revalidate each time, so an update manifest that changed is picked up.
  response.set(http::field::cache_control, "no-cache");
}

}  // namespace

Result<std::vector<std::string>> object_key_segments(std::string_view raw_key) {
  // The banned sequences are checked in the lowercased raw text before decoding, so "%2F" and
  // "%2f" are both caught, e.g. in "..%2Fsecret.txt".
  std::string folded = lower_ascii(raw_key);
  for (std::string_view banned : {"%2f", "%5c", "%00", "\\"}) {
    if (folded.find(banned) != std::string::npos) return Error{"Invalid key"};
  }
  std::vector<std::string> segments;
  size_t start = 0;
  // With "<=" the text after the last slash is also processed. An empty key or a trailing or
  // doubled slash produces an empty segment, which is refused; "mac/Crema%20Log.dmg" gives ["mac",
  // "Crema Log.dmg"].
  while (start <= raw_key.size()) {
    size_t slash = raw_key.find('/', start);
    if (slash == std::string_view::npos) slash = raw_key.size();
    auto segment = percent_decode(raw_key.substr(start, slash - start));
    // Dot segments and hidden files alike: nothing starting with "." is ever published.
    if (!segment || segment->empty() || segment->front() == '.' || segment->find('\0') != std::string::npos)
      return Error{"Invalid key"};
    segments.push_back(std::move(*segment));
    start = slash + 1;
  }
  return segments;
}

std::string_view download_content_type(std::string_view file_name) {
  std::string name = lower_ascii(file_name);
  for (const auto& entry : kTypes) {
    // The name must be longer than the extension, so a bare ".json" falls through to
    // application/octet-stream.
    if (name.size() > entry.extension.size() && name.ends_with(entry.extension)) return entry.type;
  }
  return "application/octet-stream";
}

Reply PublicStorage::handle(const Request& request, std::string_view path) const {
  if (request.method() != http::verb::get && request.method() != http::verb::head)
    return storage_error(request, http::status::method_not_allowed, "Method not allowed",
                         "Public files are read-only");
  if (!path.starts_with(kObjectPrefix))
    return storage_error(request, http::status::not_found, "not_found", "Object not found");
  std::string_view rest = path.substr(kObjectPrefix.size());
  auto slash = rest.find('/');
  // With no slash, substr(0, npos) compares the whole rest, so "/object/public/downloads" passes
  // this check and is refused as a key below.
  if (rest.substr(0, slash) != kPublicBucket)
    return storage_error(request, http::status::not_found, "Bucket not found", "Bucket not found");
  if (slash == std::string_view::npos)
    return storage_error(request, http::status::bad_request, "InvalidKey", "Invalid key");
  auto segments = object_key_segments(rest.substr(slash + 1));
  if (!segments) return storage_error(request, http::status::bad_request, "InvalidKey", "Invalid key");

  // Without a configured folder nothing is published (an empty root would mean the working directory).
  if (root_.empty()) return storage_error(request, http::status::not_found, "not_found", "Object not found");
  auto file = open_confined(root_ / kPublicBucket, segments.value());
  if (!file) return storage_error(request, http::status::not_found, "not_found", "Object not found");
  // The decoded last segment picks the content type, e.g. "Crema Log.dmg" gives
  // application/x-apple-diskimage.
  const std::string& name = segments.value().back();

  if (request.method() == http::verb::head) {
    boost::beast::error_code ec;
    uint64_t size = file->size(ec);
    if (ec) return storage_error(request, http::status::not_found, "not_found", "Object not found");
    Response response{http::status::ok, request.version()};
    describe_file(response, request, name);
    // Content-Length is set by hand because the body is empty while the header must state the
    // file's size.
    response.content_length(size);
    return response;
  }
  // Streamed from the open file in chunks as the client takes them, so an installer never sits in memory.
  FileResponse response{http::status::ok, request.version()};
  describe_file(response, request, name);
  boost::beast::error_code ec;
  // The body takes ownership of the open file, so what is sent is the very file that passed the
  // checks in open_confined.
  response.body().reset(std::move(*file), ec);
  if (ec) return storage_error(request, http::status::not_found, "not_found", "Object not found");
  // Sets Content-Length from the file's size.
  response.prepare_payload();
  return response;
}

}  // namespace crema::cloud
