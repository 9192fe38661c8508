/*
 * Finds the home, data and download folders from environment variables, the account record and the
 * XDG user-dirs file. It also keeps a path inside a folder by comparing the resolved paths
 * component by component.
 */
#include "app_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace crema::host {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so HOME="" falls through to the account record.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Reads XDG_DOWNLOAD_DIR="$HOME/…" from user-dirs.dirs; the file allows only $HOME as a variable.
std::optional<fs::path> xdg_download_dir(const fs::path& home) {
  fs::path config = env("XDG_CONFIG_HOME").value_or((home / ".config").string());
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOWNLOAD_DIR=\"";
  while (std::getline(in, line)) {
    // The rfind test runs first, so back() is reached only on lines that start with the key. The
    // first line whose value is $HOME-relative or absolute wins, and a missing file yields
    // nullopt.
    if (line.rfind(key, 0) != 0 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // "$HOME/Downloads" gives home / "Downloads": relative_path drops the leading '/', so the rest
    // does not replace home.
    if (value.rfind("$HOME", 0) == 0) return home / fs::path(value.substr(5)).relative_path();
    if (fs::path(value).is_absolute()) return fs::path(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> home_folder() {
  if (auto home = env("HOME")) return fs::path(*home);
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir != '\0')
    return fs::path(pw->pw_dir);
  return std::nullopt;
}

std::optional<fs::path> local_data_folder() {
  if (auto xdg = env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) return fs::path(*xdg) / "CremaLog";
  auto home = home_folder();
  if (!home) return std::nullopt;
  return *home / ".local" / "share" / "CremaLog";
}

std::optional<fs::path> downloads_folder() {
  auto home = home_folder();
  if (!home) return std::nullopt;
  return xdg_download_dir(*home).value_or(*home / "Downloads");
}

std::optional<fs::path> confine_path(const fs::path& base, const fs::path& candidate) {
  std::error_code ec;
  fs::path root = fs::weakly_canonical(base, ec);
  if (ec) return std::nullopt;
  fs::path target = fs::weakly_canonical(candidate.is_absolute() ? candidate : root / candidate, ec);
  if (ec) return std::nullopt;
  // The comparison is by component, so /x/base2 does not count as inside /x/base even though its
  // text starts the same. The target also needs at least one component past the root.
  auto [root_end, target_it] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  if (root_end != root.end() || target_it == target.end()) return std::nullopt;
  // A trailing empty component ("dir/") is the folder itself, not something inside it.
  if (target_it->empty() && std::next(target_it) == target.end()) return std::nullopt;
  return target;
}

}  // namespace crema::host
