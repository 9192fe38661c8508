// The host services as named commands beside the serial and backup ones: application info, dialogs, confined
// file access, default handlers and process control. Reference: docs/host-commands.md.
#pragma once

#include <string>

#include "command_registry.hpp"
#include "desktop_services.hpp"
#include "file_access.hpp"

namespace crema::host {

struct AppInfo {
  std::string name;
  std::string version;
  std::string identifier;
};

// `desktop` and `files` must outlive the registry's use.
void add_host_commands(CommandRegistry& registry, const AppInfo& info, DesktopServices& desktop,
                       FileAccess& files);

// Only https:// addresses with a host part and no blanks or control characters.
bool is_openable_url(const std::string& url);

}  // namespace crema::host
