// The window side on GTK 3 + WebKitGTK: the web context with its data folders, the asset scheme, the script
// bridge, the one `main` window and its web view, the automation hook for WebDriver, and the main loop.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "asset_server.hpp"
#include "command_dispatcher.hpp"
#include "glib_ptr.hpp"
#include "host_commands.hpp"
#include "result.hpp"
#include "signal_connection.hpp"
#include "webkit_script_bridge.hpp"

namespace crema::host {

struct ShellConfig {
  AppInfo info;
  std::string title;
  int width = 1200;
  int height = 800;
  std::string start_uri;
  std::optional<std::filesystem::path> data_dir;  // local storage etc.; nothing means an ephemeral session
  std::optional<std::filesystem::path> cache_dir;
  bool automation = false;         // WebDriver may drive the window
  bool console_to_stdout = false;  // page console and CSP reports on stdout
  // Addresses the main view may not show (other sites, new windows): handed to the user's browser.
  std::function<void(const std::string& uri)> open_external;
};

class DesktopShell {
 public:
  explicit DesktopShell(ShellConfig config);
  ~DesktopShell();
  DesktopShell(const DesktopShell&) = delete;
  DesktopShell& operator=(const DesktopShell&) = delete;

  // `assets` and `dispatcher` must outlive the shell.
  Result<Unit> build(const AssetServer& assets, const CommandDispatcher& dispatcher);

  // Calls `ready` with location.pathname whenever a top-level document fires DOMContentLoaded.
  void watch_dom_content_loaded(std::function<void(const std::string& path)> ready);

  GtkWindow* open_main_window();
  // Each of these process signals ends the loop (so the exit steps after run() still happen).
  void quit_on_signals(std::initializer_list<int> signals);
  void run();
  void quit();  // safe from signal sources and command handlers

 private:
  WebKitWebView* create_web_view();
  // Keeps a handler whose data is this shell or one of its members; it is disconnected with the shell.
  void own(gpointer instance, gulong handler);

  ShellConfig config_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  std::unique_ptr<ScriptBridge> bridge_;
  bool app_page_committed_ = false;  // main thread only
  GtkWidget* window_ = nullptr;      // owned by GTK's toplevel list until destroyed
  WebKitWebView* web_view_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::function<void(const std::string&)> dom_ready_;
  // Last, so they go first: no handler outlives what it points to.
  std::vector<SignalConnection> connections_;
  std::vector<SourceId> signal_sources_;
};

}  // namespace crema::host
