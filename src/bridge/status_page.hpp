// The local status page: what the bridge is connected to, the last values and recent errors, as plain HTML
// for people and JSON for scripts.
#pragma once

#include <string>

#include "hub.hpp"

namespace crema::bridge {

struct StatusResponse {
  unsigned status = 200;
  std::string content_type;
  std::string body;
};

// `path` is the request target; "/status.json" answers JSON, "/" HTML, anything else 404.
StatusResponse render_status(const std::string& path, const BridgeStatus& status, const std::string& ws_url);

}  // namespace crema::bridge
