// The script bridge on WebKitGTK: injects window.__DESKTOP_HOST__ and its relay at document start (top frame
// only) and routes the relay's messages (a handler registered with reply, in the bridge's own script world)
// to the command dispatcher; each reply is sent from the main loop. The message handler is disconnected with
// the bridge.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "command_dispatcher.hpp"
#include "host_commands.hpp"
#include "signal_connection.hpp"

namespace crema::host {

class ScriptBridge {
 public:
  // `app_page_shown` is true while the top-level page is one of the app's own; messages arriving otherwise
  // are refused. `dispatcher` must outlive the bridge.
  ScriptBridge(WebKitUserContentManager* manager, const CommandDispatcher& dispatcher,
               std::function<bool()> app_page_shown, const AppInfo& info);
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data);

  const CommandDispatcher& dispatcher_;
  std::function<bool()> app_page_shown_;
  SignalConnection message_handler_;
};

}  // namespace crema::host
