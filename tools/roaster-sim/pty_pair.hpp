// One pseudo-terminal pair standing in for the roaster's serial port: the simulator works the master side,
// the client opens the slave path. Both sides raw.
#pragma once

#include <string>

#include "result.hpp"
#include "unique_fd.hpp"
#include "wire_timing.hpp"

namespace crema::sim {

class PtyPair {
 public:
  // The slave side's line settings mirror the simulator's, for clients that look at them.
  static Result<PtyPair> open(const LineSettings& line);

  int master() const { return master_.get(); }
  const std::string& slave_path() const { return slave_path_; }

 private:
  UniqueFd master_;
  // Held open so the master never sees a hang-up between clients and the slave keeps its settings.
  UniqueFd slave_;
  std::string slave_path_;
};

}  // namespace crema::sim
