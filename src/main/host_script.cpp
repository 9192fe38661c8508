#include "host_script.hpp"

#include <nlohmann/json.hpp>

namespace crema::host {

std::string host_bridge_script(const AppInfo& info) {
  using nlohmann::json;
  // Rejections always carry plain text, whatever shape WebKit gives the error; the object is frozen so page
  // script cannot swap `invoke` under other modules.
  return R"JS((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.)JS" +
         std::string(kMessageHandlerName) + R"JS(;
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  function asText(error) {
    return error && typeof error.message === 'string' ? error.message : String(error);
  }
  function invoke(cmd, args) {
    try {
      return post({ cmd: String(cmd), args: args === undefined ? {} : args }).catch(function (error) {
        throw asText(error);
      });
    } catch (error) {
      return Promise.reject(asText(error));
    }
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

}  // namespace crema::host
