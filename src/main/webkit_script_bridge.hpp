// The script bridge on WebKitGTK: injects window.__DESKTOP_HOST__ and its relay at document start (top frame
// only) and routes the relay's messages (a handler registered with reply, in the bridge's own script world)
// to the command dispatcher; each reply is sent from the main loop.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "command_dispatcher.hpp"
#include "host_commands.hpp"

namespace crema::host {

struct ScriptBridge {
  const CommandDispatcher& dispatcher;
  // True while the top-level page is one of the app's own; messages arriving otherwise are refused.
  std::function<bool()> app_page_shown;
};

// `bridge` must outlive the manager.
void install_script_bridge(WebKitUserContentManager* manager, const ScriptBridge& bridge,
                           const AppInfo& info);

}  // namespace crema::host
