// A stable name for the current pty slave (--link): a symlink replaced atomically on replug, removed on
// unplug and at exit.
#pragma once

#include <string>

#include "result.hpp"

namespace crema::sim {

class PtyLink {
 public:
  explicit PtyLink(std::string path) : path_(std::move(path)) {}
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;
  ~PtyLink() { remove(); }

  Result<Unit> point_to(const std::string& target);
  void remove();

 private:
  std::string path_;
  bool placed_ = false;
};

}  // namespace crema::sim
