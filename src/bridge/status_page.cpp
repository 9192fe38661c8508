/*
 * Turns a BridgeStatus snapshot into an HTTP answer. render_status strips any query string and
 * picks the route. status_json and status_html both pass the last values through values_json, so
 * the JSON and the HTML show the same fields. The HTML page refreshes itself every two seconds and
 * escapes each value and error it prints.
 */
#include "status_page.hpp"

#include "protocol.hpp"

namespace crema::bridge {
namespace {

using nlohmann::json;

// Replaces the four characters that could end a tag, an entity or a double-quoted attribute; every
// other character passes through as-is.
std::string escape_html(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

json status_json(const BridgeStatus& status, const std::string& ws_url) {
  json out{{"protocolVersion", kProtocolVersion},
           {"socket", ws_url},
           {"state", status.state},
           {"target", status.target.empty() ? json() : json(status.target)},
           {"clients", status.clients},
           {"errors", status.recent_errors}};
  out["last"] = status.last_values ? values_json(*status.last_values) : json();
  // The timestamp goes inside the values object, and only when there are values.
  if (status.last_values) out["last"]["timestamp"] = status.last_values_at_ms;
  return out;
}

std::string status_html(const BridgeStatus& status, const std::string& ws_url) {
  std::string rows;
  auto row = [&rows](const std::string& name, const std::string& value) {
    // The value is escaped here; the name is inserted as given.
    rows += "<tr><th>" + name + "</th><td>" + escape_html(value) + "</td></tr>\n";
  };
  row("WebSocket", ws_url);
  row("상태", status.state);
  row("로스터", status.target.empty() ? "-" : status.target);
  row("연결된 페이지", std::to_string(status.clients));
  if (status.last_values) {
    const json values = values_json(*status.last_values);
    // dump() prints JSON text, so a string value keeps its quotes.
    row("BT", values["bt"].dump());
    row("ET", values["et"].dump());
    for (const char* key : {"burner", "airPressure", "drumSpeed"}) {
      if (values.contains(key)) row(key, values[key].dump());
    }
    for (const json& extra : values["extras"]) row(extra["key"].get<std::string>(), extra["value"].dump());
  }
  std::string errors;
  for (const std::string& error : status.recent_errors) errors += "<li>" + escape_html(error) + "</li>\n";
  return "<!doctype html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" "
         "content=\"2\"><title>Crema Bridge</title></head>\n<body><h1>Crema Bridge</h1>\n<table>\n" +
         rows + "</table>\n<h2>최근 오류</h2>\n<ul>\n" + errors + "</ul>\n</body></html>\n";
}

}  // namespace

StatusResponse render_status(const std::string& path, const BridgeStatus& status, const std::string& ws_url) {
  // Without a '?', find returns npos and substr keeps the whole path.
  const std::string route = path.substr(0, path.find('?'));
  if (route == "/status.json") {
    return {200, "application/json",
            status_json(status, ws_url).dump(-1, ' ', false, json::error_handler_t::replace)};
  }
  if (route == "/" || route == "/index.html")
    return {200, "text/html; charset=utf-8", status_html(status, ws_url)};
  return {404, "text/plain; charset=utf-8", "not found\n"};
}

}  // namespace crema::bridge
