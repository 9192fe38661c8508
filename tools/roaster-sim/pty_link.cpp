/*
 * Repoints the link by creating a symlink under a pid-suffixed temporary name and renaming it over
 * path_, so path_ never goes missing in between. placed_ tells remove whether there is anything to
 * unlink.
 */
#include "pty_link.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace crema::sim {

Result<Unit> PtyLink::point_to(const std::string& target) {
  std::string temporary = path_ + ".tmp" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0 ||
      std::rename(temporary.c_str(), path_.c_str()) != 0) {
    // errno is captured before the cleanup unlink can change it.
    std::string why = std::strerror(errno);
    ::unlink(temporary.c_str());
    return Error{"cannot link " + path_ + ": " + why};
  }
  placed_ = true;
  return Unit{};
}

void PtyLink::remove() {
  if (placed_) ::unlink(path_.c_str());
  placed_ = false;
}

}  // namespace crema::sim
