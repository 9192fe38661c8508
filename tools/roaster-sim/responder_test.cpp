#include "responder.hpp"

#include <gtest/gtest.h>

#include "modbus_crc.hpp"

namespace crema::sim {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes with_crc(Bytes frame) {
  append_modbus_crc(frame);
  return frame;
}

Request read_request(uint8_t slave, uint8_t fc, uint16_t address, uint16_t count) {
  Request r;
  r.slave = slave;
  r.function_code = fc;
  r.address = address;
  r.count = count;
  r.bytes =
      with_crc({slave, fc, uint8_t(address >> 8), uint8_t(address), uint8_t(count >> 8), uint8_t(count)});
  return r;
}

TEST(RespondTest, AnswersItsOwnSlaveOnly) {
  struct Case {
    const char* what;
    Request request;
    Faults faults;
    std::optional<Bytes> reply;
  };
  const Temperatures values{.bt = 200, .et = 230};
  const Case cases[] = {
      {"BT as int", read_request(1, 3, 0, 1), {}, with_crc({0x01, 0x03, 0x02, 0x07, 0xD0})},
      {"BT and ET, fc 4", read_request(1, 4, 0, 2), {}, with_crc({0x01, 0x04, 0x04, 0x07, 0xD0, 0x08, 0xFC})},
      {"ET as float", read_request(1, 3, 4, 2), {}, with_crc({0x01, 0x03, 0x04, 0x43, 0x66, 0x00, 0x00})},
      {"other slave", read_request(2, 3, 0, 1), {}, std::nullopt},
      {"broadcast", read_request(0, 3, 0, 1), {}, std::nullopt},
      {"write function", read_request(1, 6, 0, 1), {}, with_crc({0x01, 0x86, 0x01})},
      {"past the end", read_request(1, 3, 65535, 2), {}, with_crc({0x01, 0x83, 0x02})},
      {"too many", read_request(1, 3, 0, 126), {}, with_crc({0x01, 0x83, 0x03})},
      {"silenced", read_request(1, 3, 0, 1), {.silence = true}, std::nullopt},
      {"forced exception", read_request(1, 4, 0, 1), {.exception = 4}, with_crc({0x01, 0x84, 0x04})},
      {"forced exception, other slave", read_request(3, 4, 0, 1), {.exception = 4}, std::nullopt},
  };
  RegisterMap map = RegisterMap::standard();
  for (const Case& c : cases) {
    auto reply = respond(c.request, map, values, c.faults);
    ASSERT_EQ(reply.has_value(), c.reply.has_value()) << c.what;
    if (reply) {
      EXPECT_EQ(reply->bytes, *c.reply) << c.what;
    }
  }
}

TEST(ShapeReplyTest, FaultsReshapeTheReply) {
  const Bytes reply = with_crc({0x01, 0x03, 0x02, 0x07, 0xD0});  // 7 bytes
  Bytes bad_crc = reply;
  bad_crc[6] ^= 0xFF;
  Bytes with_trailing = reply;
  with_trailing.insert(with_trailing.end(), {0, 0});
  struct Case {
    const char* what;
    Faults faults;
    Bytes bytes;
    size_t split_at;
  };
  using std::chrono::milliseconds;
  const Case cases[] = {
      {"none", {}, reply, 0},
      {"bad crc", {.bad_crc = true}, bad_crc, 0},
      {"trailing", {.trailing = 2}, with_trailing, 0},
      {"truncate", {.truncate = 3}, Bytes(reply.begin(), reply.begin() + 3), 0},
      {"truncate past the end", {.truncate = 100}, reply, 0},
      {"truncate to nothing", {.truncate = 0}, {}, 0},
      {"trailing then truncate",
       {.truncate = 8, .trailing = 2},
       Bytes(with_trailing.begin(), with_trailing.begin() + 8),
       0},
      {"split", {.split_gap = milliseconds(40)}, reply, 3},
      {"split of one byte", {.split_gap = milliseconds(40), .truncate = 1}, Bytes{0x01}, 0},
  };
  for (const Case& c : cases) {
    Transmission out = shape_reply(reply, c.faults);
    EXPECT_EQ(out.bytes, c.bytes) << c.what;
    EXPECT_EQ(out.split_at, c.split_at) << c.what;
    if (c.split_at != 0) {
      EXPECT_EQ(out.gap, milliseconds(40)) << c.what;
    }
  }
  EXPECT_FALSE(modbus_crc_ok(bad_crc));
}

}  // namespace
}  // namespace crema::sim
