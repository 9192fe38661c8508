/*
 * Sets and reads a port's baud rate through the TCGETS2/TCSETS2 ioctls. The current termios2 is
 * fetched, its speed fields are replaced, and it is written back whole, so the other flags stay as
 * they were. A rate found in the standard table is stored as its B-code; any other rate is stored
 * as BOTHER, with the number in the speed fields.
 */
#include "line_speed.hpp"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <system_error>

namespace crema::serial {
namespace {

struct StandardRate {
  uint32_t baud;
  unsigned int code;
};

// Drivers know these codes best; any other rate goes through BOTHER.
constexpr StandardRate kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Must run straight after the failing ioctl, before anything else can change errno.
Error system_error_now() {
  return Error{std::system_category().message(errno)};
}

}  // namespace

Result<Unit> set_line_speed(int fd, uint32_t baud_rate) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return system_error_now();
  unsigned int code = BOTHER;
  for (const auto& rate : kStandardRates) {
    if (rate.baud == baud_rate) code = rate.code;
  }
  // Clears both the output speed field and the input field above IBSHIFT. For example, 250000 is
  // not in the table, so BOTHER goes in and the speed fields carry 250000.
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= code;  // input speed follows output speed when its field is zero
  tio.c_ispeed = baud_rate;
  tio.c_ospeed = baud_rate;
  if (ioctl(fd, TCSETS2, &tio) != 0) return system_error_now();
  return Unit{};
}

Result<uint32_t> get_line_speed(int fd) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return system_error_now();
  return static_cast<uint32_t>(tio.c_ospeed);
}

}  // namespace crema::serial
