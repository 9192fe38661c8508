// The page-side half of the script bridge: the script injected at document start that defines
// window.__DESKTOP_HOST__ = { name, version, identifier, invoke(cmd, args) → Promise }.
#pragma once

#include <string>

#include "host_commands.hpp"

namespace crema::host {

// Name of the script message handler `invoke` posts to.
inline constexpr char kMessageHandlerName[] = "host";

std::string host_bridge_script(const AppInfo& info);

}  // namespace crema::host
