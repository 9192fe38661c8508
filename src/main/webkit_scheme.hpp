// The crema:// URL scheme on WebKitGTK: hands each request to the AssetServer and turns its answer into a
// response.
#pragma once

#include <webkit2/webkit2.h>

#include "asset_server.hpp"

namespace crema::host {

inline constexpr char kSchemeName[] = "crema";
inline constexpr char kSchemeOrigin[] = "crema://app";

// `server` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetServer& server);

}  // namespace crema::host
