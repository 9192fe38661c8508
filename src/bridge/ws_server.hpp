// The page socket: one session per connection. The upgrade request's Origin is checked before the handshake;
// text frames go to the hub, and the hub's frames go out through a bounded write queue.
#pragma once

#include "hub.hpp"
#include "listener.hpp"
#include "origin_policy.hpp"

namespace crema::bridge {

void start_ws_session(tcp::socket socket, Hub& hub, const OriginPolicy& policy);

}  // namespace crema::bridge
