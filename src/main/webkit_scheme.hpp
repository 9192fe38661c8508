// The crema:// URL scheme on WebKitGTK: hands each request to the AssetServer and turns its answer into a
// response.
#pragma once

#include <webkit2/webkit2.h>

#include "asset_server.hpp"
#include "host_script.hpp"

namespace crema::host {

inline constexpr char kSchemeName[] = "crema";

// `server` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetServer& server);

}  // namespace crema::host
