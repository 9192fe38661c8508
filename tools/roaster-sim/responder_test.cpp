/*
 * Table-driven tests of respond and shape_reply against hand-built frames. Each case builds a
 * request the way a receiver would, runs it through the standard register map with BT 200 and ET
 * 230, and compares the exact reply bytes, or their absence. Expected frames take their CRC from
 * append_modbus_crc, so only the payload is written out by hand, except where a fault is meant to
 * break the check.
 */
#include "responder.hpp"

#include <gtest/gtest.h>

#include "ascii_frame.hpp"
#include "modbus_crc.hpp"

namespace crema::sim {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes with_crc(Bytes frame) {
  append_modbus_crc(frame);
  return frame;
}

// Fills the decoded fields and the raw CRC-checked bytes together, with address and count
// big-endian, so respond sees the same request a receiver would produce.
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
  // BT 200 reads back as 0x07D0 (2000, tenths of a degree) and ET 230 as 0x08FC (2300); as a float
  // at address 4, 230 is 0x43660000.
  const Temperatures values{.bt = 200, .et = 230};
  // The map refuses a count of 126 with code 3 and a range running past address 65535 with code 2;
  // a forced exception still reaches only a slave the map serves.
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
      {"bad crc",
       read_request(1, 3, 0, 1),
       {.bad_crc = true},
       Bytes{0x01, 0x03, 0x02, 0x07, 0xD0, 0xBB, 0x17}},
      {"wrong id, valid crc",
       read_request(1, 3, 0, 1),
       {.wrong_id = true},
       with_crc({0x02, 0x03, 0x02, 0x07, 0xD0})},
      {"byte count, valid crc",
       read_request(1, 3, 0, 1),
       {.byte_count = 4},
       with_crc({0x01, 0x03, 0x04, 0x07, 0xD0})},
      {"nan as int", read_request(1, 3, 0, 1), {.nan = true}, with_crc({0x01, 0x03, 0x02, 0x00, 0x00})},
      {"nan as float",
       read_request(1, 3, 2, 2),
       {.nan = true},
       with_crc({0x01, 0x03, 0x04, 0x7F, 0xC0, 0x00, 0x00})},
  };
  RegisterMap map = RegisterMap::standard();
  for (const Case& c : cases) {
    // respond mutates the Faults it is given, so each case works on its own copy of the table's
    // const entry.
    Faults faults = c.faults;
    auto reply = respond(c.request, map, values, faults);
    ASSERT_EQ(reply.has_value(), c.reply.has_value()) << c.what;
    if (reply) {
      EXPECT_EQ(reply->bytes, *c.reply) << c.what;
    }
  }
}

TEST(ShapeReplyTest, FaultsReshapeTheReply) {
  const Bytes reply = with_crc({0x01, 0x03, 0x02, 0x07, 0xD0});  // 7 bytes
  Bytes with_trailing = reply;
  with_trailing.insert(with_trailing.end(), {0, 0});
  struct Case {
    const char* what;
    Faults faults;
    Bytes bytes;
    size_t split_at;
  };
  using std::chrono::milliseconds;
  // Trailing bytes are added before truncation, so truncate 8 keeps 8 of the 9 bytes. A truncation
  // longer than the frame changes nothing, truncate 0 sends nothing, and splitting a single byte
  // reports split_at 0.
  const Case cases[] = {
      {"none", {}, reply, 0},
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
}

TEST(RespondTest, DropsTheNextRequestsThenAnswersAgain) {
  RegisterMap map = RegisterMap::standard();
  Faults faults{.drop_next = 2};
  const Temperatures values{.bt = 200, .et = 230};
  EXPECT_FALSE(respond(read_request(2, 3, 0, 1), map, values, faults));  // not ours: not counted
  EXPECT_FALSE(respond(read_request(1, 3, 0, 1), map, values, faults));
  EXPECT_FALSE(respond(read_request(1, 3, 0, 1), map, values, faults));
  EXPECT_TRUE(respond(read_request(1, 3, 0, 1), map, values, faults));
  // The counter ends at zero rather than wrapping, since respond only decrements it while it is
  // positive.
  EXPECT_EQ(faults.drop_next, 0u);
}

TEST(RespondTest, DelaysTheWholeReply) {
  RegisterMap map = RegisterMap::standard();
  Faults faults{.delay = std::chrono::milliseconds(250)};
  auto reply = respond(read_request(1, 3, 0, 1), map, {.bt = 200, .et = 230}, faults);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->delay, std::chrono::milliseconds(250));
}

TEST(RespondTest, SpeaksAsciiWithItsLrc) {
  RegisterMap map = RegisterMap::standard();
  auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  const Temperatures values{.bt = 200, .et = 230};
  Faults none;
  Faults bad{.bad_crc = true};
  Faults cut{.truncate = 5};
  auto reply = respond(read_request(1, 3, 0, 1), map, values, none, Framing::ascii);
  ASSERT_TRUE(reply);
  // Same PDU as the RTU case, written as hex text between ':' and CRLF, with a one-byte LRC (23)
  // in place of the two-byte CRC.
  EXPECT_EQ(reply->bytes, text(":01030207D023\r\n"));
  // The bad-check fault inverts every bit of the LRC: 0x23 becomes 0xDC.
  EXPECT_EQ(respond(read_request(1, 3, 0, 1), map, values, bad, Framing::ascii)->bytes,
            text(":01030207D0DC\r\n"));
  // Truncation runs on the framed text, so five bytes leave just the colon and four hex digits.
  EXPECT_EQ(respond(read_request(1, 3, 0, 1), map, values, cut, Framing::ascii)->bytes, text(":0103"));
}

}  // namespace
}  // namespace crema::sim
