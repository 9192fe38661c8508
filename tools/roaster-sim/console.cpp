/*
 * Writes protocol lines to stdout directly with write(2) and sends "[roaster-sim]"-tagged
 * diagnostics to stderr.
 */
#include "console.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace crema::sim {

bool say(std::string_view line) {
  std::string out(line);
  out += '\n';
  size_t done = 0;
  // Loops because write may send only part of the buffer. EINTR retries, and any other error or a
  // zero-byte write returns false.
  while (done < out.size()) {
    ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void log_line(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts longer text to 511 characters and always terminates the buffer.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "[roaster-sim] %s\n", text);
}

}  // namespace crema::sim
