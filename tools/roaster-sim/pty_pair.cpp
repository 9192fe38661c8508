/*
 * Opens a pseudo-terminal pair and stores both descriptors and the slave's path. It makes both
 * ends raw, and the slave also gets the requested baud and parity. Both descriptors are set
 * close-on-exec, and only the master is made non-blocking.
 */
#include "pty_pair.hpp"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

namespace crema::sim {
namespace {

// Any unlisted rate falls back to B9600.
speed_t speed_for(uint32_t baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B9600;
  }
}

void make_raw(int fd, const LineSettings* line) {
  termios t{};
  // If tcgetattr fails, the terminal is left unchanged and no error is reported.
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  if (line) {
    cfsetspeed(&t, speed_for(line->baud));
    // Both parity bits are cleared first so that none leaves parity off. Even parity sets PARENB
    // alone; odd parity sets PARENB and PARODD.
    t.c_cflag &= ~(PARENB | PARODD);
    if (line->parity != Parity::none) t.c_cflag |= PARENB;
    if (line->parity == Parity::odd) t.c_cflag |= PARODD;
  }
  tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

Result<PtyPair> PtyPair::open(const LineSettings& line) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    return Error{std::string("openpty failed: ") + std::strerror(errno)};
  }
  PtyPair pair;
  // Both descriptors are handed to pair before ptsname_r, so pair already owns them when the error
  // return after it is taken.
  pair.master_.reset(master);
  pair.slave_.reset(slave);
  char path[128];
  if (ptsname_r(master, path, sizeof path) != 0)
    return Error{std::string("ptsname failed: ") + std::strerror(errno)};
  pair.slave_path_ = path;
  make_raw(master, nullptr);
  make_raw(slave, &line);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  return pair;
}

}  // namespace crema::sim
