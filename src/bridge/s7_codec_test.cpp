/*
 * Unit tests for the S7 codec. The request builders are compared byte for byte against whole
 * frames, and the reply parsers are fed frames built by ack. Value encoding is checked in both
 * directions. The read-reply cases run as a table, each naming the expected bytes or a fragment of
 * the error text.
 */
#include "s7_codec.hpp"

#include <gtest/gtest.h>

namespace crema::bridge::s7 {
namespace {

// A reply frame as a PLC sends it: TPKT, COTP data, S7 ack-data header, parameters, data.
Bytes ack(const Bytes& params, const Bytes& data, uint8_t error_class = 0, uint8_t error_code = 0) {
  // Puts the given parameter and data lengths and error pair into the ack header with the
  // reference fixed at 7. It then wraps the body in a TPKT header whose length includes its own
  // four bytes.
  Bytes body{0x02,
             0xF0,
             0x80,
             0x32,
             0x03,
             0x00,
             0x00,
             0x00,
             0x07,
             static_cast<uint8_t>(params.size() >> 8),
             static_cast<uint8_t>(params.size()),
             static_cast<uint8_t>(data.size() >> 8),
             static_cast<uint8_t>(data.size()),
             error_class,
             error_code};
  body.insert(body.end(), params.begin(), params.end());
  body.insert(body.end(), data.begin(), data.end());
  Bytes frame{0x03, 0x00, static_cast<uint8_t>((body.size() + 4) >> 8),
              static_cast<uint8_t>(body.size() + 4)};
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

TEST(S7Requests, ConnectNamesRackAndSlotInTheRemoteTsap) {
  EXPECT_EQ(connect_request(0, 2), (Bytes{0x03, 0x00, 0x00, 0x16, 0x11, 0xE0, 0x00, 0x00, 0x00, 0x01, 0x00,
                                          0xC0, 0x01, 0x0A, 0xC1, 0x02, 0x01, 0x00, 0xC2, 0x02, 0x01, 0x02}));
  // Rack 1, slot 3 must end the frame with 1*0x20+3 = 0x23.
  EXPECT_EQ(connect_request(1, 3).back(), 0x23);
}

TEST(S7Requests, SetupAsksForThePduSize) {
  EXPECT_EQ(setup_request(1, 480),
            (Bytes{0x03, 0x00, 0x00, 0x19, 0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00, 0x00, 0x01,
                   0x00, 0x08, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0xE0}));
}

TEST(S7Requests, ReadAddressesTheDataBlockInBits) {
  EXPECT_EQ(
      read_request(5, 4, 10, 4),
      (Bytes{0x03, 0x00, 0x00, 0x1F, 0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x0E, 0x00,
             0x00, 0x04, 0x01, 0x12, 0x0A, 0x10, 0x02, 0x00, 0x04, 0x00, 0x04, 0x84, 0x00, 0x00, 0x50}));
  // A byte offset past 8191 needs the third address byte.
  const Bytes far = read_request(1, 1630, 9000, 2);
  // Db 1630 is 0x065E. Byte 9000 is bit 72000 = 0x011940, so the three address bytes after the
  // area byte are 0x01, 0x19, 0x40.
  EXPECT_EQ((Bytes{far.end() - 6, far.end()}), (Bytes{0x06, 0x5E, 0x84, 0x01, 0x19, 0x40}));
}

TEST(S7Requests, WriteCarriesTheBytesWithTheirLengthInBits) {
  const Bytes value{0x00, 0x2A};
  EXPECT_EQ(write_request(6, 2, 14, value),
            (Bytes{0x03, 0x00, 0x00, 0x25, 0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00, 0x00, 0x06,
                   0x00, 0x0E, 0x00, 0x06, 0x05, 0x01, 0x12, 0x0A, 0x10, 0x02, 0x00, 0x02, 0x00,
                   0x02, 0x84, 0x00, 0x00, 0x70, 0x00, 0x04, 0x00, 0x10, 0x00, 0x2A}));
}

TEST(S7Replies, ReadReplies) {
  struct Case {
    const char* name;
    Bytes frame;
    size_t expected;
    std::optional<Bytes> value;
    const char* error;
  };
  // In "fewer bytes than asked", 0x10 bits round to 2 bytes against the 4 expected. "cut short"
  // stops before the twelve-byte ack header ends.
  const Case cases[] = {
      {"four bytes, length in bits", ack({0x04, 0x01}, {0xFF, 0x04, 0x00, 0x20, 0x43, 0x49, 0x80, 0x00}), 4,
       Bytes{0x43, 0x49, 0x80, 0x00}, ""},
      {"octet string, length in bytes", ack({0x04, 0x01}, {0xFF, 0x09, 0x00, 0x02, 0x12, 0x34}), 2,
       Bytes{0x12, 0x34}, ""},
      {"missing data block", ack({0x04, 0x01}, {0x0A, 0x00, 0x00, 0x00}), 2, std::nullopt,
       "object does not exist"},
      {"address out of range", ack({0x04, 0x01}, {0x05, 0x00, 0x00, 0x00}), 2, std::nullopt, "out of range"},
      {"fewer bytes than asked", ack({0x04, 0x01}, {0xFF, 0x04, 0x00, 0x10, 0x12, 0x34}), 4, std::nullopt,
       "wrong length"},
      {"PLC refuses the job", ack({0x04, 0x01}, {}, 0x81, 0x04), 2, std::nullopt, "PLC error 129/4"},
      {"reply to another function", ack({0x05, 0x01}, {0xFF}), 2, std::nullopt, "another function"},
      {"cut short", Bytes{0x03, 0x00, 0x00, 0x0A, 0x02, 0xF0, 0x80, 0x32, 0x03, 0x00}, 2, std::nullopt,
       "short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = parse_read_response(c.frame, c.expected);
    // Checking ok against the case first keeps value() or error() from being read on the wrong
    // side of the result.
    ASSERT_EQ(result.ok(), c.value.has_value()) << (result.ok() ? "" : result.error().message);
    if (c.value) {
      EXPECT_EQ(result.value(), *c.value);
    } else {
      // Only a fragment of the message has to match, so the wording around it may change.
      EXPECT_NE(result.error().message.find(c.error), std::string::npos) << result.error().message;
    }
  }
}

TEST(S7Replies, SetupWriteAndConnect) {
  auto granted = parse_setup_response(ack({0xF0, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xF0}, {}));
  ASSERT_TRUE(granted.ok());
  // 0x00F0 in the last two parameter bytes is 240.
  EXPECT_EQ(granted.value(), 240);
  EXPECT_TRUE(parse_write_response(ack({0x05, 0x01}, {0xFF})).ok());
  // Item code 5 fails the write even though the ack header itself is fine.
  EXPECT_FALSE(parse_write_response(ack({0x05, 0x01}, {0x05})).ok());
  EXPECT_TRUE(
      parse_connect_confirm(Bytes{0x03, 0x00, 0x00, 0x0B, 0x06, 0xD0, 0x00, 0x01, 0x00, 0x01, 0x00}).ok());
  EXPECT_FALSE(
      parse_connect_confirm(Bytes{0x03, 0x00, 0x00, 0x0B, 0x06, 0x80, 0x00, 0x01, 0x00, 0x01, 0x00}).ok());
}

TEST(S7Frames, TpktLength) {
  // 0x0102 is 258. The second frame has the wrong first byte. The third declares 4, below the
  // minimum of 7.
  EXPECT_EQ(tpkt_length(Bytes{0x03, 0x00, 0x01, 0x02}).value(), 258u);
  EXPECT_FALSE(tpkt_length(Bytes{0x02, 0x00, 0x00, 0x20}).ok());
  EXPECT_FALSE(tpkt_length(Bytes{0x03, 0x00, 0x00, 0x04}).ok());
}

TEST(S7Values, DecodeAndEncode) {
  struct Case {
    ValueType type;
    Bytes raw;
    double value;
  };
  const Case cases[] = {
      {ValueType::Float32, {0x43, 0x49, 0x80, 0x00}, 201.5},
      {ValueType::Float32, {0xC1, 0x20, 0x00, 0x00}, -10.0},
      {ValueType::Int16, {0x00, 0x2A}, 42},
      {ValueType::Int16, {0xFF, 0xFB}, -5},
      {ValueType::Int16, {0x7F, 0xFF}, 32767},
      {ValueType::Int32, {0xFF, 0xFE, 0x79, 0x60}, -100000},  // DINT
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_size(c.type), c.raw.size());
    EXPECT_EQ(decode_value(c.type, c.raw), c.value);
    // Each row must round-trip, so the raw size, the decoded number and the re-encoded bytes all
    // agree.
    EXPECT_EQ(encode_value(c.type, c.value), c.raw);
  }
  // A NaN REAL must decode to nothing rather than to a number.
  EXPECT_FALSE(decode_value(ValueType::Float32, Bytes{0x7F, 0xC0, 0x00, 0x00}));  // a NaN REAL
  // Int16 encoding is expected to clamp 40000 to 32767 and to round 41.6 to 42.
  EXPECT_EQ(encode_value(ValueType::Int16, 40000), (Bytes{0x7F, 0xFF}));
  EXPECT_EQ(encode_value(ValueType::Int16, 41.6), (Bytes{0x00, 0x2A}));
}

}  // namespace
}  // namespace crema::bridge::s7
