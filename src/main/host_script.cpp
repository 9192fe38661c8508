#include "host_script.hpp"

#include <nlohmann/json.hpp>

namespace crema::host {
namespace {

// Names of the DOM events between the page's world and the bridge world. Their details are JSON text: plain
// strings cross between worlds where objects would not.
constexpr char kInvokeEvent[] = "crema-host-invoke";
constexpr char kReplyEvent[] = "crema-host-reply";

}  // namespace

std::string host_bridge_script(const AppInfo& info) {
  using nlohmann::json;
  // Rejections always carry plain text; the object is frozen so page script cannot swap `invoke` under other
  // modules.
  return R"JS((function () {
  var pending = new Map();
  var last = 0;
  document.addEventListener(')JS" +
         std::string(kReplyEvent) + R"JS(', function (event) {
    var answer;
    try {
      answer = JSON.parse(event.detail);
    } catch (error) {
      return;
    }
    var waiting = answer && pending.get(answer.id);
    if (!waiting) return;
    pending.delete(answer.id);
    if (answer.ok) waiting.resolve(answer.value);
    else waiting.reject(String(answer.error));
  });
  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var id = ++last;
      var detail;
      try {
        detail = JSON.stringify({ id: id, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (error) {
        reject(error && typeof error.message === 'string' ? error.message : String(error));
        return;
      }
      pending.set(id, { resolve: resolve, reject: reject });
      document.dispatchEvent(new CustomEvent(')JS" +
         std::string(kInvokeEvent) + R"JS(', { detail: detail }));
    });
  }
  Object.defineProperty(window, '__DESKTOP_HOST__', {
    value: Object.freeze({ name: )JS" +
         json(info.name).dump() + ", version: " + json(info.version).dump() +
         ", identifier: " + json(info.identifier).dump() + R"JS(, invoke: invoke }),
    writable: false,
    enumerable: false,
    configurable: false
  });
})();
)JS";
}

std::string host_relay_script() {
  return R"JS((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.)JS" +
         std::string(kMessageHandlerName) + R"JS(;
  if (!channel) return;
  function answer(id, ok, value) {
    var detail = JSON.stringify(ok ? { id: id, ok: true, value: value === undefined ? null : value }
                                   : { id: id, ok: false, error: value });
    document.dispatchEvent(new CustomEvent(')JS" +
         std::string(kReplyEvent) + R"JS(', { detail: detail }));
  }
  function asText(error) {
    return error && typeof error.message === 'string' ? error.message : String(error);
  }
  document.addEventListener(')JS" +
         std::string(kInvokeEvent) + R"JS(', function (event) {
    var call;
    try {
      call = JSON.parse(event.detail);
    } catch (error) {
      return;
    }
    if (!call || typeof call !== 'object') return;
    try {
      channel.postMessage({ cmd: call.cmd, args: call.args }).then(function (value) {
        answer(call.id, true, value);
      }, function (error) {
        answer(call.id, false, asText(error));
      });
    } catch (error) {
      answer(call.id, false, asText(error));
    }
  });
})();
)JS";
}

bool is_app_page(std::string_view uri) {
  constexpr std::string_view origin = kSchemeOrigin;
  if (!uri.starts_with(origin)) return false;
  return uri.size() == origin.size() || uri[origin.size()] == '/' || uri[origin.size()] == '?' ||
         uri[origin.size()] == '#';
}

}  // namespace crema::host
