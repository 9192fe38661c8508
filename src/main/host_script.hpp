// The page-side half of the script bridge. Only the app's own top-level page may reach the host: the message
// handler lives in a script world of its own, into which a relay is injected in the top frame only, and page
// script (in the page's world) talks to that relay through DOM events. A frame inside the page — the human
// check, the support chat — sees neither the handler nor the relay.
#pragma once

#include <string>
#include <string_view>

#include "host_commands.hpp"

namespace crema::host {

// The origin of every page the host serves.
inline constexpr char kSchemeOrigin[] = "crema://app";

// Name of the script message handler the relay posts to, and the script world both live in.
inline constexpr char kMessageHandlerName[] = "host";
inline constexpr char kBridgeWorld[] = "crema-host";

// The scripts themselves are the .js files in page_scripts/; these add the host's settings to them.

// Page world: defines window.__DESKTOP_HOST__ = { name, version, identifier, invoke(cmd, args) → Promise }.
std::string host_bridge_script(const AppInfo& info);

// Bridge world: passes invoke events to the message handler and its answers back as events.
std::string host_relay_script();

// Posts location.pathname to the message handler `handler` at each top-level DOMContentLoaded.
std::string dom_ready_script(std::string_view handler);

// True for pages served by the host itself (crema://app), the only ones the bridge answers.
bool is_app_page(std::string_view uri);

}  // namespace crema::host
