/*
 * Stops the bridge when the process that started it goes away. The kernel is asked to send SIGTERM
 * on parent death, and a once-a-second timer compares getppid with the parent recorded at start.
 * The Watch stays alive through the shared pointer its pending timer handler holds.
 */
#include "parent_watch.hpp"

#include <sys/prctl.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace crema::bridge {
namespace {

constexpr std::chrono::seconds kCheckEvery{1};

struct Watch : std::enable_shared_from_this<Watch> {
  Watch(boost::asio::io_context& io, pid_t parent, std::function<void()> gone)
      : timer(io), parent(parent), on_gone(std::move(gone)) {}

  void arm() {
    timer.expires_after(kCheckEvery);
    timer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
      if (ec) return;
      // A changed parent id means the original parent exited and we were re-parented; on_gone runs
      // once, and the timer is not re-armed.
      if (getppid() != self->parent) return self->on_gone();
      self->arm();
    });
  }

  boost::asio::steady_timer timer;
  pid_t parent;
  std::function<void()> on_gone;
};

}  // namespace

bool embedded_mode() {
  const char* value = std::getenv("CREMA_BRIDGE_EMBEDDED");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

void watch_parent(boost::asio::io_context& io, std::function<void()> on_parent_gone) {
  const pid_t parent = getppid();
  // The parent is read before the death signal is requested, so a parent that dies in between is
  // caught by the check that follows.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  auto watch = std::make_shared<Watch>(io, parent, std::move(on_parent_gone));
  // A parent id of 1 is treated as already gone, as is one that changed since it was read.
  if (getppid() != parent || parent == 1) {
    // on_gone is posted rather than called, so it runs on the I/O thread.
    boost::asio::post(io, watch->on_gone);
    return;
  }
  watch->arm();
}

}  // namespace crema::bridge
