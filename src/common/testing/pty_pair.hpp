// Test support: a raw pty pair. The test holds the master side as the "device"; the code under test opens the
// slave by its path, exactly as it would open a USB adapter.
#pragma once

#include <termios.h>

#include <string>

#include "unique_fd.hpp"

namespace crema::testing {

class PtyPair {
 public:
  PtyPair();  // throws std::runtime_error when no pty can be made

  const std::string& path() const { return path_; }
  int master() const { return master_.get(); }

  // The slave's line settings as the last opener left them (a pty keeps PARODD and CSTOPB, drops PARENB and
  // CSIZE).
  termios line() const;

  // The device vanishes: the slave side hangs up.
  void unplug() { master_.reset(); }

 private:
  UniqueFd master_;
  UniqueFd slave_;  // held so the master never sees the last slave close between two connections
  std::string path_;
};

}  // namespace crema::testing
