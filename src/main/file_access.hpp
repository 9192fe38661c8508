// File access for page script, confined to the application's data folder, the user's Downloads folder and
// files the user picked in a dialog. Every path is resolved (`..`, symbolic links) before it is checked.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "result.hpp"

namespace crema::host {

struct DirEntry {
  std::string name;
  bool is_directory = false;
  bool is_file = false;
  bool is_symlink = false;
};

class FileAccess {
 public:
  using FolderResolver = std::function<std::optional<std::filesystem::path>()>;

  FileAccess(FolderResolver data_folder, FolderResolver downloads_folder);

  // A path the user chose in an open or save dialog becomes usable by itself (not its folder).
  void allow_picked(const std::filesystem::path& file);

  // `base` is "data" or "downloads" for a path relative to that folder; without it the path must be absolute.
  Result<std::filesystem::path> resolve(const std::string& path,
                                        const std::optional<std::string>& base) const;

  Result<std::filesystem::path> folder(const std::string& base) const;

  Result<std::string> read_bytes(const std::filesystem::path& file) const;
  Result<std::string> read_text(const std::filesystem::path& file) const;  // must be UTF-8
  Result<Unit> write(const std::filesystem::path& file, const std::string& data, bool append) const;
  Result<std::vector<DirEntry>> list_dir(const std::filesystem::path& dir) const;
  Result<Unit> create_dir(const std::filesystem::path& dir, bool recursive) const;

 private:
  bool is_picked(const std::filesystem::path& resolved) const;

  FolderResolver data_folder_;
  FolderResolver downloads_folder_;
  mutable std::mutex picked_mutex_;
  std::set<std::filesystem::path> picked_;
};

// Lines without their "\n" or "\r\n"; a final newline does not make an empty last line.
std::vector<std::string> split_lines(const std::string& text);

}  // namespace crema::host
