/*
 * Keeps one JSON file per roast in a backups folder under the data folder that a resolver returns,
 * and reads, deletes and lists those files by path. Every public method first calls backup_folder,
 * which creates the folder if it is missing, so even a directory query leaves it on disk. A save
 * names its file from the log id and the local time. Read and delete pass the caller's path
 * through confine_path and refuse it when that yields nothing. Failures return an Error whose
 * message is a fixed prefix plus the reason.
 */
#include "local_backups.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app_folders.hpp"

namespace crema::host {
namespace fs = std::filesystem;

namespace {

// Error message prefixes; callers and the tests match the leading text, so changing one changes
// what the page sees.
const char kNoDataFolder[] = "로컬 데이터 디렉토리를 찾을 수 없습니다";
const char kCreateFolderFailed[] = "백업 디렉토리 생성 실패: ";
const char kCreateFileFailed[] = "백업 파일 생성 실패: ";
const char kWriteFailed[] = "백업 데이터 쓰기 실패: ";
const char kOpenFailed[] = "백업 파일 열기 실패: ";
const char kReadFailed[] = "백업 파일 읽기 실패: ";
const char kDeleteFailed[] = "백업 파일 삭제 실패: ";
const char kListFailed[] = "백업 디렉토리 읽기 실패: ";
const char kOutsideFolder[] = "the path is outside the backup folder";

Error with_reason(const char* prefix, const std::string& reason) { return Error{prefix + reason}; }

// The log id becomes part of a file name, so it must not be able to name another folder.
bool is_safe_log_id(const std::string& log_id) {
  // Any id containing '..' is refused, not only the exact '..', so "a..b" fails too; an empty id
  // is refused as well.
  return !log_id.empty() && log_id.find('/') == std::string::npos && log_id.find('\\') == std::string::npos &&
         log_id.find("..") == std::string::npos;
}

Result<Unit> write_all(int fd, const std::string& data) {
  const char* p = data.data();
  size_t left = data.size();
  // write may accept fewer bytes than asked, so the loop advances by n and retries after EINTR
  // until every byte is out.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return with_reason(kWriteFailed, std::strerror(errno));
    p += n;
    left -= static_cast<size_t>(n);
  }
  return Unit{};
}

}  // namespace

LocalBackups::LocalBackups(FolderResolver data_folder) : data_folder_(std::move(data_folder)) {}
LocalBackups::LocalBackups() : LocalBackups(local_data_folder) {}

Result<fs::path> LocalBackups::backup_folder() {
  auto data = data_folder_();
  if (!data) return Error{kNoDataFolder};
  fs::path folder = *data / "backups";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return with_reason(kCreateFolderFailed, ec.message());
  return folder;
}

std::string backup_file_name(const std::string& log_id, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  // The stamp is 15 characters, e.g. 20250301_142530, well inside the 32-byte buffer.
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
  return log_id + "_" + stamp + ".json";
}

Result<std::string> LocalBackups::save_local_backup(const std::string& log_id, const std::string& log_data) {
  auto folder = backup_folder();
  if (!folder) return folder.error();
  // The id is checked after backup_folder, so a refused id still leaves the folder created.
  if (!is_safe_log_id(log_id)) return with_reason(kCreateFileFailed, "the log id must not contain '/', '\\' or '..'");
  fs::path path = folder.value() / backup_file_name(log_id, std::time(nullptr));
  // O_TRUNC means a second save of the same id within the same second replaces the first file;
  // mode 0666 is reduced by the umask.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return with_reason(kCreateFileFailed, std::strerror(errno));
  auto written = write_all(fd, log_data);
  ::close(fd);
  if (!written) return written.error();
  return path.string();
}

Result<std::string> LocalBackups::read_local_backup(const std::string& filepath) {
  auto folder = backup_folder();
  if (!folder) return folder.error();
  auto path = confine_path(folder.value(), filepath);
  if (!path) return with_reason(kOpenFailed, kOutsideFolder);
  std::ifstream in(*path, std::ios::binary);
  if (!in) return with_reason(kOpenFailed, std::strerror(errno));
  std::ostringstream content;
  content << in.rdbuf();
  // An empty file passes this check and yields an empty string.
  if (in.bad()) return with_reason(kReadFailed, std::strerror(errno));
  std::string text = content.str();
  if (!is_valid_utf8(text)) return with_reason(kReadFailed, "stream did not contain valid UTF-8");
  return text;
}

Result<Unit> LocalBackups::delete_local_backup(const std::string& filepath) {
  auto folder = backup_folder();
  if (!folder) return folder.error();
  auto path = confine_path(folder.value(), filepath);
  if (!path) return with_reason(kDeleteFailed, kOutsideFolder);
  if (::unlink(path->c_str()) != 0) return with_reason(kDeleteFailed, std::strerror(errno));
  return Unit{};
}

Result<std::vector<std::string>> LocalBackups::list_local_backups() {
  auto folder = backup_folder();
  if (!folder) return folder.error();
  std::error_code ec;
  fs::directory_iterator it(folder.value(), ec);
  if (ec) return with_reason(kListFailed, ec.message());
  std::vector<std::string> paths;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;  // an unreadable entry ends nothing but itself; the iterator cannot go on past an error
    // Only an exact lower-case ".json" extension counts; "x.JSON" and "x.json.bak" are skipped.
    if (it->path().extension() == ".json") paths.push_back(it->path().string());
  }
  // Sorted descending by full path; within one log id the timestamp puts newer files first, e.g.
  // a_20250102 before a_20250101.
  std::sort(paths.begin(), paths.end(), std::greater<>());
  return paths;
}

Result<std::string> LocalBackups::get_backup_directory() {
  auto folder = backup_folder();
  if (!folder) return folder.error();
  return folder.value().string();
}

bool is_valid_utf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size(), i = 0;
  while (i < n) {
    unsigned char c = s[i];
    size_t len;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    // A lead byte whose sequence would run past the end is rejected, e.g. E2 82 at the end of the
    // text.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by sequence length: C0 AF decodes to 0x2F, below 0x80, so it is overlong; ED
    // A0 80 decodes to 0xD800, a surrogate.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace crema::host
