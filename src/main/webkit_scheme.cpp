#include "webkit_scheme.hpp"

#include <libsoup/soup.h>

#include <string>

#include "glib_ptr.hpp"

namespace crema::host {
namespace {

// Accepts the origin only when it ends the URI or is followed by '/', '?' or '#'; a URI that
// merely begins with the origin text and then goes on with other characters is refused.
bool is_app_origin(const char* uri) {
  const std::string text = uri != nullptr ? uri : "";
  const std::string origin = kSchemeOrigin;
  return text.rfind(origin, 0) == 0 && (text.size() == origin.size() || text[origin.size()] == '/' ||
                                        text[origin.size()] == '?' || text[origin.size()] == '#');
}

void finish(WebKitURISchemeRequest* request, const AssetAnswer& answer) {
  // g_bytes_new copies the body, and the stream keeps its own reference, so dropping ours right
  // away is fine.
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  auto stream = adopt_gobject(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  auto response =
      adopt_gobject(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  if (answer.content_security_policy) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", answer.content_security_policy->c_str());
    // Ownership of the headers passes to the response, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  }
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
  // The server pointer is the one passed at registration and is only read here.
  const auto* server = static_cast<const AssetServer*>(user_data);
  if (!is_app_origin(webkit_uri_scheme_request_get_uri(request))) {
    finish(request, AssetAnswer{404, "", "text/plain; charset=utf-8", "unknown origin", std::nullopt});
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  finish(request, server->answer(path != nullptr ? path : ""));
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetServer& server) {
  webkit_web_context_register_uri_scheme(context, kSchemeName, on_request, const_cast<AssetServer*>(&server),
                                         nullptr);
}

}  // namespace crema::host
