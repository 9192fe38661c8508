/*
 * Checks the RTU slave framing against hand-built frames: request_length for each function code,
 * then RequestReceiver cutting requests from whole, split, back-to-back and corrupted byte streams
 * with times counted from t0, and last the bytes of read and exception replies. The silence tests
 * rely on kSilence lying between 1 ms and 4 ms, so expire at t0+1 ms is always too early and t0+4
 * ms or later is always past the deadline.
 */
#include "rtu_frame.hpp"

#include <gtest/gtest.h>

#include "modbus_crc.hpp"

namespace crema::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using std::chrono::microseconds;
using std::chrono::milliseconds;

const WireClock::time_point t0{};
// 3.5 characters of 10 bits at 9600 baud give 35 / 9600 s, about 3646 µs.
const WireClock::duration kSilence = microseconds(3646);  // 3.5 characters at 9600 baud

// Appends the CRC from modbus_crc, so the tests need not carry precomputed check bytes.
Bytes with_crc(Bytes frame) {
  append_modbus_crc(frame);
  return frame;
}

// Slave 1, function 3, address 0, count 1, with its CRC; the tests below split and corrupt it.
const Bytes kReadBt = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};

TEST(RequestLengthTest, FollowsTheFunctionCode) {
  struct Case {
    Bytes head;
    std::optional<size_t> length;
  };
  // Function codes 3, 4 and 6 use the fixed 8-byte layout and 7 has 4 bytes. 0x10 needs its
  // seventh byte: 7 header bytes + 4 data bytes + 2 CRC = 13. A lone slave byte or an unknown code
  // such as 0x2B gives no length.
  const Case cases[] = {
      {{0x01}, std::nullopt},
      {{0x01, 0x03}, 8},
      {{0x01, 0x04}, 8},
      {{0x01, 0x06}, 8},
      {{0x01, 0x07}, 4},
      {{0x01, 0x10, 0, 0, 0, 2}, std::nullopt},  // byte count not seen yet
      {{0x01, 0x10, 0, 0, 0, 2, 4}, 13},
      {{0x01, 0x2B}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(request_length(c.head), c.length) << int(c.head.size());
}

TEST(RequestReceiverTest, CutsAGoodRequest) {
  RequestReceiver receiver(kSilence);
  auto requests = receiver.feed(kReadBt, t0);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].bytes, kReadBt);
  EXPECT_EQ(requests[0].slave, 1);
  EXPECT_EQ(requests[0].function_code, 3);
  EXPECT_EQ(requests[0].address, 0);
  EXPECT_EQ(requests[0].count, 1);
  // A complete frame leaves nothing buffered, so there is no silence deadline to wait for.
  EXPECT_FALSE(receiver.silence_deadline());
}

TEST(RequestReceiverTest, ParsesAddressAndCountHighByteFirst) {
  RequestReceiver receiver(kSilence);
  // Read high byte first, 0x03E8 is 1000 and 0x007D is 125.
  auto requests = receiver.feed(with_crc({0x11, 0x04, 0x03, 0xE8, 0x00, 0x7D}), t0);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].slave, 0x11);
  EXPECT_EQ(requests[0].address, 1000);
  EXPECT_EQ(requests[0].count, 125);
}

TEST(RequestReceiverTest, DropsABadCrcAndRecoversOnTheNextFrame) {
  RequestReceiver receiver(kSilence);
  Bytes bad = kReadBt;
  // Flipping one CRC bit makes this known-length frame fail its check, so it is dropped at once
  // instead of waiting for silence.
  bad[7] ^= 0x01;
  EXPECT_TRUE(receiver.feed(bad, t0).empty());
  EXPECT_EQ(receiver.dropped_frames(), 1u);
  EXPECT_EQ(receiver.feed(kReadBt, t0 + milliseconds(1)).size(), 1u);
}

TEST(RequestReceiverTest, JoinsPiecesThatArriveWithinTheSilence) {
  RequestReceiver receiver(kSilence);
  Bytes head(kReadBt.begin(), kReadBt.begin() + 3);
  Bytes tail(kReadBt.begin() + 3, kReadBt.end());
  EXPECT_TRUE(receiver.feed(head, t0).empty());
  // The deadline runs from the last byte seen, here t0.
  EXPECT_EQ(receiver.silence_deadline(), t0 + kSilence);
  // 2 ms is within the silence, so the tail joins the head, and the request keeps the times of its
  // first and last pieces.
  auto requests = receiver.feed(tail, t0 + milliseconds(2));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].bytes, kReadBt);
  EXPECT_EQ(requests[0].first_byte_at, t0);
  EXPECT_EQ(requests[0].last_byte_at, t0 + milliseconds(2));
}

TEST(RequestReceiverTest, SilenceDropsAPartialFrame) {
  RequestReceiver receiver(kSilence);
  Bytes head(kReadBt.begin(), kReadBt.begin() + 5);
  receiver.feed(head, t0);
  // At 1 ms the silence has not run out. At 5 ms it has, and a partial frame of known length is
  // dropped, not returned.
  EXPECT_FALSE(receiver.expire(t0 + milliseconds(1)));
  EXPECT_FALSE(receiver.expire(t0 + milliseconds(5)));
  EXPECT_FALSE(receiver.silence_deadline());
  EXPECT_EQ(receiver.dropped_frames(), 1u);
  // The rest of the old frame arriving late is garbage too, and a fresh request after it still gets through.
  Bytes tail(kReadBt.begin() + 5, kReadBt.end());
  // These three bytes start a new partial frame that never completes. The fresh request comes 6 ms
  // later, after the silence, so that leftover is dropped first and the request is cut.
  EXPECT_TRUE(receiver.feed(tail, t0 + milliseconds(6)).empty());
  EXPECT_EQ(receiver.feed(kReadBt, t0 + milliseconds(12)).size(), 1u);
}

TEST(RequestReceiverTest, LatePieceAfterTheSilenceStartsOver) {
  RequestReceiver receiver(kSilence);
  receiver.feed(Bytes(kReadBt.begin(), kReadBt.begin() + 4), t0);
  // After 10 ms the first four bytes are dropped; the last four then start a partial frame of
  // their own and produce nothing.
  EXPECT_TRUE(receiver.feed(Bytes(kReadBt.begin() + 4, kReadBt.end()), t0 + milliseconds(10)).empty());
  EXPECT_EQ(receiver.dropped_frames(), 1u);
}

TEST(RequestReceiverTest, CutsBackToBackRequestsFromOneChunk) {
  RequestReceiver receiver(kSilence);
  Bytes two = kReadBt;
  Bytes second = with_crc({0x01, 0x04, 0x00, 0x01, 0x00, 0x01});
  two.insert(two.end(), second.begin(), second.end());
  // Because each length is known, the receiver cuts the first frame and goes on in the remaining
  // bytes of the same chunk.
  auto requests = receiver.feed(two, t0);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].function_code, 4);
  EXPECT_EQ(requests[1].address, 1);
}

TEST(RequestReceiverTest, UnknownFunctionEndsAtSilenceWhenItsCrcIsGood) {
  RequestReceiver receiver(kSilence);
  Bytes odd = with_crc({0x01, 0x2B, 0x0E, 0x01, 0x00});
  EXPECT_TRUE(receiver.feed(odd, t0).empty());
  // 0x2B has no known length, so only silence seen by expire ends the frame: not at 1 ms, but at 4
  // ms.
  EXPECT_FALSE(receiver.expire(t0 + milliseconds(1)));
  auto request = receiver.expire(t0 + milliseconds(4));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->function_code, 0x2B);
  EXPECT_EQ(request->bytes, odd);

  // With a broken CRC the same frame is counted as dropped at silence; the good one before it did
  // not count.
  odd.back() ^= 0xFF;
  receiver.feed(odd, t0 + milliseconds(10));
  EXPECT_FALSE(receiver.expire(t0 + milliseconds(20)));
  EXPECT_EQ(receiver.dropped_frames(), 1u);
}

TEST(ReplyTest, ReadRepliesCarryByteCountBigEndianWordsAndCrc) {
  // One word gives byte count 2 and the word high byte first. Two words give byte count 4 and a
  // 9-byte frame with the CRC.
  EXPECT_EQ(read_reply(1, 3, std::vector<uint16_t>{0x07D0}), with_crc({0x01, 0x03, 0x02, 0x07, 0xD0}));
  Bytes float_reply = read_reply(2, 4, std::vector<uint16_t>{0x4348, 0x0000});
  EXPECT_EQ(float_reply, with_crc({0x02, 0x04, 0x04, 0x43, 0x48, 0x00, 0x00}));
  EXPECT_EQ(float_reply.size(), 9u);
}

TEST(ReplyTest, ExceptionRepliesSetTheHighBit) {
  // The well-known frame for "slave 1, read holding registers, illegal data address".
  EXPECT_EQ(exception_reply(1, 3, 2), (Bytes{0x01, 0x83, 0x02, 0xC0, 0xF1}));
  // The function code comes back with its high bit set (6 becomes 0x86), followed by the exception
  // code.
  EXPECT_EQ(exception_reply(9, 6, 1), with_crc({0x09, 0x86, 0x01}));
}

}  // namespace
}  // namespace crema::sim
