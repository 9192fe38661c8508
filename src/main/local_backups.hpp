// The per-roast backup files: one JSON file per saved roast in CremaLog/backups, written, listed, read and deleted
// on the page's request. Nothing here is read back by the application itself.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "result.hpp"

namespace crema::host {

class LocalBackups {
 public:
  using FolderResolver = std::function<std::optional<std::filesystem::path>()>;

  // The resolver answers the application's local data folder (CremaLog); backups live in its `backups` folder.
  explicit LocalBackups(FolderResolver data_folder);
  LocalBackups();

  Result<std::string> save_local_backup(const std::string& log_id, const std::string& log_data);
  Result<std::string> read_local_backup(const std::string& filepath);
  Result<Unit> delete_local_backup(const std::string& filepath);
  Result<std::vector<std::string>> list_local_backups();
  Result<std::string> get_backup_directory();

 private:
  Result<std::filesystem::path> backup_folder();

  FolderResolver data_folder_;
};

// "<logId>_YYYYmmdd_HHMMSS.json" in local time.
std::string backup_file_name(const std::string& log_id, std::time_t when);

bool is_valid_utf8(const std::string& text);

}  // namespace crema::host
