// The script bridge on WebKitGTK: injects window.__DESKTOP_HOST__ at document start and routes its messages
// (a handler registered with reply) to the command dispatcher; each reply is sent from the main loop.
#pragma once

#include <webkit2/webkit2.h>

#include "command_dispatcher.hpp"
#include "host_commands.hpp"

namespace crema::host {

// `dispatcher` must outlive the manager.
void install_script_bridge(WebKitUserContentManager* manager, const CommandDispatcher& dispatcher,
                           const AppInfo& info);

}  // namespace crema::host
