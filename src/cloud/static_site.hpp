// Serves the built web edition from one folder, with the desktop host's lookup order: the path, path +
// ".html", path + "/index.html", else the root index.html (client-side routes). Nothing outside the folder is
// ever read.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "http_types.hpp"

namespace crema::cloud {

class StaticSite {
 public:
  explicit StaticSite(std::filesystem::path root);

  Response handle(const Request& request, std::string_view path) const;

  // The file a URL path resolves to, if any (exposed for tests).
  std::optional<std::filesystem::path> resolve(std::string_view path) const;

 private:
  std::optional<std::filesystem::path> confined(const std::filesystem::path& relative) const;

  std::filesystem::path root_;
};

std::string_view content_type_for(const std::filesystem::path& file);

}  // namespace crema::cloud
