// Under the desktop host (CREMA_BRIDGE_EMBEDDED=1) the bridge must not outlive it: the kernel signals us when
// the parent dies, and a periodic check covers a parent that died before the request took effect.
#pragma once

#include <boost/asio/io_context.hpp>
#include <functional>
#include <utility>  // before Boost with C++20

namespace crema::bridge {

bool embedded_mode();

// Calls `on_parent_gone` on the I/O thread once the process that started us is gone.
void watch_parent(boost::asio::io_context& io, std::function<void()> on_parent_gone);

}  // namespace crema::bridge
