// Baud rates through the kernel's termios2 interface, so any rate a driver accepts can be set, not only the
// classic B-constants. Kept apart because <asm/termbits.h> cannot share a file with <termios.h>.
#pragma once

#include <cstdint>

#include "result.hpp"

namespace crema::serial {

// Sets input and output speed; the error is the system's reason.
Result<Unit> set_line_speed(int fd, uint32_t baud_rate);

// The output speed the port has now.
Result<uint32_t> get_line_speed(int fd);

}  // namespace crema::serial
