/*
 * Builds and runs the app's single WebKitGTK window. build creates the web context with its data
 * manager, asset scheme and script bridge; watch_dom_content_loaded adds a page hook;
 * open_main_window creates the view and loads the start page; run spins the main loop until quit.
 * build must come first, because the other two use the context and content manager it creates. The
 * view's handlers hand new windows and off-app top-level loads to open_external, and they track in
 * app_page_committed_ whether the last committed page is an app page. Every handler is recorded
 * through own.
 */
#include "desktop_shell.hpp"

#include <glib-unix.h>

#include "host_script.hpp"
#include "webkit_scheme.hpp"
#include "webkit_script_bridge.hpp"

namespace crema::host {
namespace {

// The handler name that the injected script posts to; it forms both the signal detail and the
// registered name, so the two always match.
constexpr char kDomReadyHandler[] = "domReady";

// Without a data folder nothing is kept on disk. With one, the cache defaults to its cache
// subfolder, e.g. /home/u/.crema gives /home/u/.crema/cache unless cache_dir is set.
WebKitWebsiteDataManager* new_data_manager(const ShellConfig& config) {
  if (!config.data_dir) return webkit_website_data_manager_new_ephemeral();
  const std::string cache = config.cache_dir.value_or(*config.data_dir / "cache").string();
  return webkit_website_data_manager_new("base-data-directory", config.data_dir->c_str(),
                                         "base-cache-directory", cache.c_str(), nullptr);
}

// Does nothing for a null uri or when open_external is unset.
void hand_off(const ShellConfig& config, const char* uri) {
  if (uri != nullptr && config.open_external) config.open_external(uri);
}

// New windows open in the user's browser; a response that would replace the app's page with another site's is
// dropped, which fails that load (frames inside the page, such as the human check, load as they like). Only
// the response says whether a load is the main frame's; the view's uri does not reliably name a load in
// progress.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  const auto* config = static_cast<const ShellConfig*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    auto* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    hand_off(*config, webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    // Ignoring the decision means WebKit never creates a second window, and returning TRUE ends
    // the decision here.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    // Only a main-frame main resource is checked; subresources and inner frames fall through to
    // WebKit's default decision.
    if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
        !is_app_page(uri != nullptr ? uri : "")) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

DesktopShell::DesktopShell(ShellConfig config)
    : config_(std::move(config)), loop_(g_main_loop_new(nullptr, FALSE)) {}

// Signal sources go first. The window is then destroyed while its destroy handler is still
// connected; that handler clears window_ and web_view_ and calls quit on the still-live loop. Only
// after that are the handlers disconnected, and the loop is released last.
DesktopShell::~DesktopShell() {
  signal_sources_.clear();
  if (window_ != nullptr) gtk_widget_destroy(window_);
  connections_.clear();
  g_main_loop_unref(loop_);
}

// Records the handler so the destructor disconnects it; instance must be the object the handler
// was connected on.
void DesktopShell::own(gpointer instance, gulong handler) {
  connections_.emplace_back(instance, handler);
}

Result<Unit> DesktopShell::build(const AssetServer& assets, const CommandDispatcher& dispatcher) {
  auto data_manager = adopt_gobject(new_data_manager(config_));
  context_ = adopt_gobject(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  // A null context fails build before the scheme, bridge or automation hooks are set up.
  if (!context_) return Error{"cannot create the web context"};
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_asset_scheme(context_.get(), assets);

  content_manager_ = adopt_gobject(webkit_user_content_manager_new());
  // The bridge reads app_page_committed_ through this lambda at call time, so it sees the latest
  // committed page; because the lambda captures this, the bridge must not outlive the shell that
  // holds it.
  bridge_ = std::make_unique<ScriptBridge>(
      content_manager_.get(), dispatcher, [this] { return app_page_committed_; }, config_.info);

  // When enabled, each WebDriver session is given the app's name and a version, and its request
  // for a web view is answered with the shell's one view.
  if (config_.automation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    own(context_.get(),
        g_signal_connect(context_.get(), "automation-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                           auto* shell = static_cast<DesktopShell*>(data);
                           WebKitApplicationInfo* info = webkit_application_info_new();
                           webkit_application_info_set_name(info, shell->config_.info.name.c_str());
                           webkit_application_info_set_version(info, 3, 8, 0);
                           webkit_automation_session_set_application_info(session, info);
                           webkit_application_info_unref(info);
                           // The session drives the one window there is.
                           shell->own(session, g_signal_connect(
                                                   session, "create-web-view",
                                                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer shell) {
                                                     // Returns web_view_ as it stands, which is null
                                                     // before open_main_window and after the window is
                                                     // destroyed.
                                                     return static_cast<DesktopShell*>(shell)->web_view_;
                                                   }),
                                                   shell));
                         }),
                         this));
  }
  return Unit{};
}

void DesktopShell::watch_dom_content_loaded(std::function<void(const std::string& path)> ready) {
  dom_ready_ = std::move(ready);
  // Connecting to the detailed signal means only messages for this handler name reach the
  // callback.
  const std::string signal = std::string("script-message-with-reply-received::") + kDomReadyHandler;
  own(content_manager_.get(),
      g_signal_connect(content_manager_.get(), signal.c_str(),
                       G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply*,
                                      gpointer data) -> gboolean {
                         // GCharPtr frees the converted string; the watcher is called only if it
                         // is set and the conversion gave a string.
                         GCharPtr path(jsc_value_to_string(value));
                         auto* shell = static_cast<DesktopShell*>(data);
                         if (shell->dom_ready_ && path) shell->dom_ready_(path.get());
                         return FALSE;
                       }),
                       this));
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_.get(),
                                                                         kDomReadyHandler, nullptr);
  // Injected at document start into the top frame only, so inner frames never report; it runs for
  // every top-level document.
  WebKitUserScript* script =
      webkit_user_script_new(dom_ready_script(kDomReadyHandler).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_manager_.get(), script);
  // The content manager keeps its own reference, so the local one is dropped at once.
  webkit_user_script_unref(script);
}

WebKitWebView* DesktopShell::create_web_view() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, config_.console_to_stdout);
  // Page script cannot open windows by itself.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager", content_manager_.get(),
      "settings", settings, "is-controlled-by-automation", config_.automation, nullptr));
  g_object_unref(settings);
  // The policy handler gets &config_ rather than this, since it only needs open_external.
  own(view, g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &config_));
  // The bridge goes by the page last committed: the view's uri may name a load in progress.
  own(view, g_signal_connect(view, "load-changed",
                             G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                               // Only the commit event counts: at that point the view's uri names
                               // the page now shown.
                               if (event != WEBKIT_LOAD_COMMITTED) return;
                               const char* uri = webkit_web_view_get_uri(view);
                               static_cast<DesktopShell*>(data)->app_page_committed_ =
                                   uri != nullptr && is_app_page(uri);
                             }),
                             this));
  // A top-level load that left the app failed (dropped above, or unreachable): its address goes to the user's
  // browser, and no error page takes the view's place.
  own(view, g_signal_connect(view, "load-failed",
                             G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char* uri, GError*,
                                            gpointer data) -> gboolean {
                               // For app pages, returning FALSE keeps WebKit's normal failure
                               // handling; for other addresses, returning TRUE after the hand-off
                               // keeps the error page from replacing the app.
                               if (uri == nullptr || is_app_page(uri)) return FALSE;
                               hand_off(*static_cast<const ShellConfig*>(data), uri);
                               return TRUE;
                             }),
                             &config_));
  return view;
}

GtkWindow* DesktopShell::open_main_window() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window_, "main");
  gtk_window_set_title(GTK_WINDOW(window_), config_.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), config_.width, config_.height);
  gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
  gtk_window_set_decorated(GTK_WINDOW(window_), TRUE);
  gtk_window_set_deletable(GTK_WINDOW(window_), TRUE);
  // Closing the window by any means ends the main loop, so run returns; both pointers are cleared
  // so nothing touches the dead widgets.
  own(window_, g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                                  auto* shell = static_cast<DesktopShell*>(data);
                                  shell->window_ = nullptr;
                                  shell->web_view_ = nullptr;
                                  shell->quit();
                                }),
                                this));
  web_view_ = create_web_view();
  // WebDriver ends a session by closing its browsing context; the page can ask the same with window.close().
  own(web_view_, g_signal_connect_swapped(web_view_, "close", G_CALLBACK(gtk_widget_destroy), window_));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  webkit_web_view_load_uri(web_view_, config_.start_uri.c_str());
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  return GTK_WINDOW(window_);
}

// Each signal becomes a GLib source, so quit runs from the main loop rather than inside a raw
// signal handler; the destructor removes the kept sources.
void DesktopShell::quit_on_signals(std::initializer_list<int> signals) {
  for (int signal : signals) {
    signal_sources_.emplace_back(g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          static_cast<DesktopShell*>(data)->quit();
          // Returning G_SOURCE_CONTINUE keeps the source installed, so a repeated signal calls
          // quit again.
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

// Blocks until quit is called from a signal source, a command handler or the window's destroy
// handler.
void DesktopShell::run() {
  g_main_loop_run(loop_);
}

void DesktopShell::quit() {
  g_main_loop_quit(loop_);
}

}  // namespace crema::host
