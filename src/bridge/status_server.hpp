// The HTTP side of the status page: one request per connection, answered from the hub's status.
#pragma once

#include <functional>
#include <string>

#include "hub.hpp"
#include "listener.hpp"

namespace crema::bridge {

void start_status_session(tcp::socket socket, const Hub& hub, std::string ws_url);

}  // namespace crema::bridge
