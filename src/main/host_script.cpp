#include "host_script.hpp"

#include <nlohmann/json.hpp>

#include "page_scripts.hpp"

namespace crema::host {
namespace {

using nlohmann::json;

// Names of the DOM events between the page's world and the bridge world.
constexpr char kInvokeEvent[] = "crema-host-invoke";
constexpr char kReplyEvent[] = "crema-host-reply";

// Every page script is a function expression taking its settings; JSON is a JavaScript literal.
std::string call_with(const char* script, const json& settings) {
  return std::string(script) + "(" + settings.dump() + ");\n";
}

}  // namespace

std::string host_bridge_script(const AppInfo& info) {
  return call_with(page_scripts::host_bridge, {{"invokeEvent", kInvokeEvent},
                                               {"replyEvent", kReplyEvent},
                                               {"name", info.name},
                                               {"version", info.version},
                                               {"identifier", info.identifier}});
}

std::string host_relay_script() {
  return call_with(
      page_scripts::host_relay,
      {{"invokeEvent", kInvokeEvent}, {"replyEvent", kReplyEvent}, {"handler", kMessageHandlerName}});
}

std::string dom_ready_script(std::string_view handler) {
  return call_with(page_scripts::dom_ready, {{"handler", handler}});
}

bool is_app_page(std::string_view uri) {
  constexpr std::string_view origin = kSchemeOrigin;
  if (!uri.starts_with(origin)) return false;
  return uri.size() == origin.size() || uri[origin.size()] == '/' || uri[origin.size()] == '?' ||
         uri[origin.size()] == '#';
}

}  // namespace crema::host
