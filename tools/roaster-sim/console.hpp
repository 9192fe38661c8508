// The simulator's two output streams: protocol lines on stdout (unbuffered, so a reader waiting for "OK"
// never waits on a flush) and tagged log lines on stderr.
#pragma once

#include <string_view>

namespace crema::sim {

// False when stdout is gone.
bool say(std::string_view line);
// printf-style; the line is tagged "[roaster-sim]".
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace crema::sim
