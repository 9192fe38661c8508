/*
 * Tests PortSlot's poisoning, which outlives a throwing exchange and a later replacement. Also
 * tests that replacing or clearing the slot closes the port it held, checked on the file
 * descriptor through fcntl.
 */
#include "port_slot.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "pty_pair.hpp"

namespace crema::serial {
namespace {

TEST(PortSlot, AnExchangeThatThrowsPoisonsLaterExchangesButNotReplacement) {
  PortSlot slot;
  // An empty slot still runs the exchange: the outer optional is engaged and holds false.
  auto empty = slot.with_port([](std::optional<SerialPort>& port) { return port.has_value(); });
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(*empty);

  // The exception reaches the caller as well as poisoning the slot.
  EXPECT_THROW(slot.with_port([](std::optional<SerialPort>&) -> bool { throw std::runtime_error("broken"); }),
               std::runtime_error);
  EXPECT_FALSE(slot.with_port([](std::optional<SerialPort>&) { return true; }).has_value());

  crema::testing::PtyPair pty;
  auto port = SerialPort::open(pty.path(), {});
  ASSERT_TRUE(port);
  slot.replace(std::move(port.value()));
  // Putting a fresh port in does not lift the poison.
  EXPECT_FALSE(slot.with_port([](std::optional<SerialPort>&) { return true; }).has_value());
}

bool fd_open(int fd) {
  // F_GETFD returns -1 for a descriptor that is not open.
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(PortSlot, ReplacingClosesThePortThatWasThere) {
  crema::testing::PtyPair first_line, second_line;
  PortSlot slot;
  auto first = SerialPort::open(first_line.path(), {});
  auto second = SerialPort::open(second_line.path(), {});
  ASSERT_TRUE(first && second);
  const int first_fd = first.value().fd();
  const int second_fd = second.value().fd();

  slot.replace(std::move(first.value()));
  EXPECT_TRUE(fd_open(first_fd));
  slot.replace(std::move(second.value()));
  EXPECT_FALSE(fd_open(first_fd));
  EXPECT_TRUE(fd_open(second_fd));
  slot.replace(std::nullopt);
  EXPECT_FALSE(fd_open(second_fd));
}

}  // namespace
}  // namespace crema::serial
