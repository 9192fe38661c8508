// The yardstick for the startup benchmark: the least a WebKitGTK program does to show the built site — one
// window, the site files read uncompressed from disk through a custom scheme — and the same DOMContentLoaded
// line as crema-log.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace crema::bench {
namespace {

namespace fs = std::filesystem;

// Set once in main, before the main loop can deliver any scheme request.
fs::path site_root;

// Maps the file extension to a MIME type: "app.mjs" gives text/javascript, and unknown extensions
// give application/octet-stream.
const char* content_type(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".html") return "text/html";
  if (ext == ".js" || ext == ".mjs") return "text/javascript";
  if (ext == ".css") return "text/css";
  if (ext == ".json") return "application/json";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  if (ext == ".woff2") return "font/woff2";
  if (ext == ".txt") return "text/plain";
  return "application/octet-stream";
}

// The host's lookup order (path, path.html, path/index.html, root index.html), so both programs load the same
// files.
fs::path resolve(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  // Trailing slashes are trimmed, so "/" and "" both end up here. relative_path drops the leading
  // slash so the join lands under the site root. "/ko/login" tries ko/login, then ko/login.html,
  // then ko/login/index.html, and falls back to the root index.html.
  if (path.empty()) path = "/index.html";
  const fs::path base = site_root / fs::path(path).relative_path();
  for (const fs::path& candidate : {base, fs::path(base.string() + ".html"), base / "index.html"}) {
    if (fs::is_regular_file(candidate)) return candidate;
  }
  return site_root / "index.html";
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  // A missing file falls back to the root index, so only a failed read reaches the error branch.
  const fs::path file = resolve(webkit_uri_scheme_request_get_path(request));
  gchar* bytes = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(file.c_str(), &bytes, &length, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The stream frees bytes with g_free when it is done with them. This function's own reference is
  // dropped after the request is finished.
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(length), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), content_type(file));
  g_object_unref(stream);
}

// Prints the same line as crema-log, then quits the main loop, so the process exits right after
// the mark.
void on_dom_content_loaded(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  std::puts("[bench] DOMContentLoaded");
  std::fflush(stdout);
  gtk_main_quit();
}

// Injected at document start in the top frame, so the listener exists before DOMContentLoaded
// fires.
constexpr const char* kNotifyScript =
    "(function () { document.addEventListener('DOMContentLoaded', function () {"
    " window.webkit.messageHandlers.bench.postMessage(location.pathname); }); })();";

WebKitWebView* make_web_view() {
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bench", on_scheme_request, nullptr, nullptr);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The "::bench" signal detail matches the handler name registered next, which the script reaches
  // through messageHandlers.bench.
  g_signal_connect(manager, "script-message-received::bench", G_CALLBACK(on_dom_content_loaded), nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "bench");
  WebKitUserScript* script =
      webkit_user_script_new(kNotifyScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  // The web view takes its own reference on the manager.
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
  g_object_unref(manager);
  return WEBKIT_WEB_VIEW(view);
}

}  // namespace
}  // namespace crema::bench

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SITE_DIR\n", argv[0]);
    return 2;
  }
  crema::bench::site_root = std::filesystem::absolute(argv[1]);
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "startup baseline");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  // Closing the window also ends the run, without the benchmark line.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  WebKitWebView* view = crema::bench::make_web_view();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // The load starts before the window is shown; the DOMContentLoaded message ends the main loop.
  webkit_web_view_load_uri(view, "bench://app/ko/login");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
