// Where the application keeps its data and where downloads go, and the one check that keeps a path inside a folder.
#pragma once

#include <filesystem>
#include <optional>

namespace crema::host {

// $HOME when set and non-empty, else the home folder of the account record.
std::optional<std::filesystem::path> home_folder();

// $XDG_DATA_HOME (when absolute), else ~/.local/share; then /CremaLog.
std::optional<std::filesystem::path> local_data_folder();

// The XDG download folder (user-dirs.dirs), else ~/Downloads.
std::optional<std::filesystem::path> downloads_folder();

// The resolved candidate (`..` and symbolic links followed) when it lies strictly inside the resolved base.
std::optional<std::filesystem::path> confine_path(const std::filesystem::path& base,
                                                  const std::filesystem::path& candidate);

}  // namespace crema::host
