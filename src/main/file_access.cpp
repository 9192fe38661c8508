/*
 * Resolves page-supplied paths to files the host may touch and performs the reads, writes,
 * listings and folder creation on them. resolve is the gate. A path relative to a named base must
 * stay inside that folder. An absolute path must fall inside the data or downloads folder or be a
 * file the user picked. Any other path is refused. The I/O methods take an already resolved path
 * and turn failures into errors with a fixed prefix. The picked set sits under a mutex, so
 * allow_picked and resolve may run on different threads.
 */
#include "file_access.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app_folders.hpp"
#include "local_backups.hpp"

namespace crema::host {
namespace fs = std::filesystem;

namespace {

// These are user-facing message prefixes; each error appends the path or the system's message.
const char kNotAllowed[] = "허용되지 않은 경로입니다: ";
const char kNoFolder[] = "폴더를 찾을 수 없습니다: ";
const char kReadFailed[] = "파일 읽기 실패: ";
const char kWriteFailed[] = "파일 쓰기 실패: ";
const char kListFailed[] = "폴더 읽기 실패: ";
const char kCreateFailed[] = "폴더 생성 실패: ";

// Like confine_path, but the folder itself counts as inside (it can be listed).
std::optional<fs::path> inside_or_equal(const fs::path& base, const fs::path& candidate) {
  // A base that cannot be canonicalized matches nothing. The folder itself is accepted both bare
  // and with a trailing separator; anything else is left to confine_path.
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(base, ec);
  if (ec) return std::nullopt;
  const fs::path target = fs::weakly_canonical(candidate, ec);
  if (!ec && (target == root || target == root / "")) return root;
  return confine_path(base, candidate);
}

}  // namespace

FileAccess::FileAccess(FolderResolver data_folder, FolderResolver downloads_folder)
    : data_folder_(std::move(data_folder)), downloads_folder_(std::move(downloads_folder)) {}

// A path that cannot be canonicalized is silently not added. Storing the canonical form lets later
// lookups match the same file spelled another way.
void FileAccess::allow_picked(const fs::path& file) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(file, ec);
  if (ec) return;
  std::lock_guard lock(picked_mutex_);
  picked_.insert(std::move(resolved));
}

bool FileAccess::is_picked(const fs::path& resolved) const {
  std::lock_guard lock(picked_mutex_);
  return picked_.count(resolved) > 0;
}

Result<fs::path> FileAccess::folder(const std::string& base) const {
  std::optional<fs::path> folder;
  if (base == "data") {
    folder = data_folder_();
  } else if (base == "downloads") {
    folder = downloads_folder_();
  } else {
    return Error{kNoFolder + base};
  }
  if (!folder) return Error{kNoFolder + base};
  return *folder;
}

Result<fs::path> FileAccess::resolve(const std::string& path, const std::optional<std::string>& base) const {
  // An embedded NUL would cut the path short at the system call, so it is refused outright.
  if (path.find('\0') != std::string::npos) return Error{kNotAllowed + path};
  if (base) {
    auto root = folder(*base);
    if (!root) return root.error();
    // An absolute path is refused here because appending it with / would replace the base.
    if (fs::path(path).is_absolute()) return Error{kNotAllowed + path};
    if (auto inside = inside_or_equal(root.value(), root.value() / path)) return *inside;
    return Error{kNotAllowed + path};
  }
  if (!fs::path(path).is_absolute()) return Error{kNotAllowed + path};
  // Without a base, the data folder is tried before downloads, and a folder whose resolver yields
  // nothing is skipped.
  for (const FolderResolver* resolver : {&data_folder_, &downloads_folder_}) {
    if (auto root = (*resolver)()) {
      if (auto inside = inside_or_equal(*root, path)) return *inside;
    }
  }
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  // The last check is an exact canonical match with a picked file; picking a file does not open
  // its folder.
  if (!ec && is_picked(resolved)) return resolved;
  return Error{kNotAllowed + path};
}

Result<std::string> FileAccess::read_bytes(const fs::path& file) const {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error{kReadFailed + std::string(std::strerror(errno))};
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching end of file is expected, so only bad(), a hard read error, fails the read.
  if (in.bad()) return Error{kReadFailed + std::string(std::strerror(errno))};
  return data;
}

Result<std::string> FileAccess::read_text(const fs::path& file) const {
  auto data = read_bytes(file);
  // A read error passes through unchanged; only data that was read is checked for UTF-8.
  if (data && !is_valid_utf8(data.value()))
    return Error{std::string(kReadFailed) + "UTF-8 텍스트가 아닙니다"};
  return data;
}

Result<Unit> FileAccess::write(const fs::path& file, const std::string& data, bool append) const {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return Error{kWriteFailed + ec.message()};
  // With append the data goes after the existing content; otherwise the file is truncated first.
  std::ofstream out(file, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (!out) return Error{kWriteFailed + std::string(std::strerror(errno))};
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // The flush brings write errors to the surface before the stream is closed.
  if (!out.flush()) return Error{kWriteFailed + std::string(std::strerror(errno))};
  return Unit{};
}

Result<std::vector<DirEntry>> FileAccess::list_dir(const fs::path& dir) const {
  std::error_code ec;
  std::vector<DirEntry> entries;
  // The iterator's error code ends the loop and is reported. The per-entry type queries use a
  // separate code, so a failed query just reads as false.
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    entries.push_back({it->path().filename().string(), it->is_directory(ignored),
                       it->is_regular_file(ignored), it->is_symlink(ignored)});
  }
  if (ec) return Error{kListFailed + ec.message()};
  // Sorting by name gives a stable order whatever order the directory yields.
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

Result<Unit> FileAccess::create_dir(const fs::path& dir, bool recursive) const {
  std::error_code ec;
  // Non-recursive creation fails when the parent is missing; an existing folder is not an error in
  // either mode.
  if (recursive) {
    fs::create_directories(dir, ec);
  } else {
    fs::create_directory(dir, ec);
  }
  if (ec) return Error{kCreateFailed + ec.message()};
  return Unit{};
}

// Splits on \n and strips one trailing \r per line, so CRLF text gives the same lines. A final
// newline adds no empty last line: "a\nb\n" gives {"a","b"}, "a\n\nb" keeps the empty middle line,
// and empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace crema::host
