#include "modbus_crc.hpp"

#include <gtest/gtest.h>

namespace crema {
namespace {

TEST(ModbusCrc, KnownFrames) {
  struct Case {
    std::vector<uint8_t> body;
    uint8_t lo, hi;
  };
  // Read holding registers 0x0000 x1 from slave 1, and read input register 0x0001 x2 from slave 17.
  const Case cases[] = {{{0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, 0x84, 0x0A},
                        {{0x11, 0x04, 0x00, 0x01, 0x00, 0x02}, 0x22, 0x9B}};
  for (const auto& c : cases) {
    std::vector<uint8_t> frame = c.body;
    append_modbus_crc(frame);
    ASSERT_EQ(frame.size(), c.body.size() + 2);
    EXPECT_EQ(frame[frame.size() - 2], c.lo);
    EXPECT_EQ(frame[frame.size() - 1], c.hi);
    EXPECT_TRUE(modbus_crc_ok(frame));
    frame.back() ^= 0x01;
    EXPECT_FALSE(modbus_crc_ok(frame));
  }
}

}  // namespace
}  // namespace crema
