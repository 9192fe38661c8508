/*
 * Opens a pty pair already in raw mode and marks both ends close-on-exec, so programs a test
 * starts do not inherit them.
 */
#include "pty_pair.hpp"

#include <fcntl.h>
#include <pty.h>

#include <stdexcept>

namespace crema::testing {

PtyPair::PtyPair() {
  int master = -1;
  int slave = -1;
  char name[128] = {};
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&master, &slave, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
  master_.reset(master);
  slave_.reset(slave);
  path_ = name;
  // openpty takes no flag for close-on-exec, so it is set afterwards.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
}

termios PtyPair::line() const {
  termios tio{};
  tcgetattr(master_.get(), &tio);
  return tio;
}

}  // namespace crema::testing
