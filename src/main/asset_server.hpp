// Answers a request on the host's URL scheme from the asset table: the lookup order, the content type and the
// security policy on HTML. Pure: the web view glue turns an AssetAnswer into its own response.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "asset_table.hpp"

namespace crema::host {

struct AssetAnswer {
  int status = 200;  // 404 only when not even the root page exists, 500 when an entry does not decode
  std::string key;   // the entry that answered
  std::string content_type;
  std::string body;
  std::optional<std::string> content_security_policy;  // HTML answers only
};

// The table path a request path stands for before any fallback: query and fragment dropped, percent-escapes
// decoded, one trailing '/' stripped; "" and "/" become "/index.html".
std::string normalize_request_path(std::string_view request_path);

class AssetServer {
 public:
  AssetServer(AssetTable table, std::string content_security_policy);

  // path, path + ".html", path + "/index.html", else the root "/index.html".
  std::string resolve(std::string_view request_path) const;
  AssetAnswer answer(std::string_view request_path) const;

 private:
  AssetTable table_;
  std::string csp_;
};

}  // namespace crema::host
