/*
 * Carries page messages from the bridge world's relay to the CommandDispatcher and returns each
 * result to the page. on_message refuses messages unless an app page is shown. Otherwise it
 * serializes the message to JSON, dispatches it, and posts the answer to the main loop. Each
 * answer is wrapped in a PendingReply whose WebKit and JS objects are released on the main thread.
 * The constructor connects the signal, registers the handler in kBridgeWorld, and injects the
 * relay there and the bridge script in the page world.
 */
#include "webkit_script_bridge.hpp"

#include <atomic>
#include <memory>
#include <string>

#include "glib_ptr.hpp"
#include "host_script.hpp"
#include "main_loop.hpp"

namespace crema::host {
namespace {

// The WebKit reply and the JS context its value is made in. Both are released on the main thread, wherever
// the last copy of the command's Reply happens to die.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // An error result is returned to the page as an error message; a value is rebuilt as a JS value
  // in the original context.
  void send(const Result<nlohmann::json>& result) {
    if (!result) {
      webkit_script_message_reply_return_error_message(reply_, result.error().message.c_str());
      return;
    }
    // The replace handler substitutes invalid UTF-8 instead of throwing, so a bad string cannot
    // stop the reply.
    const std::string text = result.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto value = adopt_gobject(jsc_value_new_from_json(context_, text.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

std::shared_ptr<PendingReply> make_pending(WebKitScriptMessageReply* reply, JSCContext* context) {
  // The deleter posts the delete to the main loop, so the unrefs in the destructor run there even
  // when the last copy dies on a worker thread.
  return std::shared_ptr<PendingReply>(new PendingReply(reply, context),
                                       [](PendingReply* p) { run_on_main([p] { delete p; }); });
}

constexpr char kRefusedPage[] = "invoke is only served to the app's own pages";

void add_top_frame_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
  WebKitUserScript* script =
      world == nullptr ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
                       : webkit_user_script_new_for_world(
                             source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

gboolean ScriptBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data) {
  const auto* bridge = static_cast<const ScriptBridge*>(data);
  if (!bridge->app_page_shown_()) {
    webkit_script_message_reply_return_error_message(reply, kRefusedPage);
    return TRUE;
  }
  GCharPtr text(jsc_value_to_json(value, 0));
  auto pending = make_pending(reply, jsc_value_get_context(value));
  // Only the first answer is delivered: if dispatch has already answered and then throws, the
  // error answer is dropped.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto answer = [pending, answered](Result<nlohmann::json> result) {
    if (answered->exchange(true)) return;
    // The send itself is posted to the main loop, whatever thread called answer.
    run_on_main([pending, result = std::move(result)] { pending->send(result); });
  };
  // A C signal handler: nothing may escape it, and the page must still get its answer.
  try {
    bridge->dispatcher_.dispatch(text ? text.get() : "", answer);
  } catch (const std::exception& e) {
    // An exception from dispatch becomes an error answer, so the page is still answered.
    answer(Error{std::string("invoke failed: ") + e.what()});
  }
  return TRUE;
}

ScriptBridge::ScriptBridge(WebKitUserContentManager* manager, const CommandDispatcher& dispatcher,
                           std::function<bool()> app_page_shown, const AppInfo& info)
    : dispatcher_(dispatcher), app_page_shown_(std::move(app_page_shown)) {
  // The detail suffix limits the connection to messages for kMessageHandlerName.
  const std::string signal = std::string("script-message-with-reply-received::") + kMessageHandlerName;
  message_handler_ =
      SignalConnection(manager, g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this));
  // In its own world the handler is invisible to page script, and frames get no relay to reach it through.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandlerName,
                                                                         kBridgeWorld);
  add_top_frame_script(manager, host_relay_script(), kBridgeWorld);
  // A null world injects into the page's own world, where window.__DESKTOP_HOST__ must be visible.
  add_top_frame_script(manager, host_bridge_script(info), nullptr);
}

}  // namespace crema::host
