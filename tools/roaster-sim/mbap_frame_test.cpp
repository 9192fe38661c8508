/*
 * Checks that MbapReceiver finds the same frames however the stream is chunked, keeps unit id and
 * PDU, and rejects impossible headers, and that mbap_frame builds the header in front of a reply.
 */
#include "mbap_frame.hpp"

#include <gtest/gtest.h>

namespace crema::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// Two frames of 12 bytes each, which the tests below expect to carry transactions 7 and 0x1234.
const Bytes kRead{0x00, 0x07, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x02};
const Bytes kWrite{0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x02, 0x06, 0x00, 0x64, 0x00, 0x37};

Bytes join(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

TEST(MbapReceiverTest, CutsRequestsOutOfTheStreamHoweverItArrives) {
  struct Case {
    const char* what;
    std::vector<Bytes> chunks;
    std::vector<uint16_t> transactions;  // of the frames complete after the last chunk
  };
  // Only the frames returned by the last feed are compared, so "a request and the start of the
  // next" expects just 0x1234: the first frame came back from the earlier feed.
  const Case cases[] = {
      {"one whole request", {kRead}, {7}},
      {"two in one read", {join(kRead, kWrite)}, {7, 0x1234}},
      {"header split", {Bytes(kRead.begin(), kRead.begin() + 3), Bytes(kRead.begin() + 3, kRead.end())}, {7}},
      {"body still missing", {Bytes(kRead.begin(), kRead.begin() + 9)}, {}},
      {"a request and the start of the next",
       {join(kRead, Bytes(kWrite.begin(), kWrite.begin() + 8)), Bytes(kWrite.begin() + 8, kWrite.end())},
       {0x1234}},
  };
  for (const Case& c : cases) {
    MbapReceiver receiver;
    std::vector<MbapFrame> frames;
    for (const Bytes& chunk : c.chunks) {
      auto fed = receiver.feed(chunk);
      ASSERT_TRUE(fed) << c.what;
      frames = fed.value();
    }
    std::vector<uint16_t> transactions;
    for (const MbapFrame& f : frames) transactions.push_back(f.transaction);
    EXPECT_EQ(transactions, c.transactions) << c.what;
  }
}

TEST(MbapReceiverTest, KeepsUnitAndPdu) {
  MbapReceiver receiver;
  auto frames = receiver.feed(kWrite);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames.value().size(), 1u);
  EXPECT_EQ(frames.value()[0].unit, 2);
  EXPECT_EQ(frames.value()[0].pdu, (Bytes{0x06, 0x00, 0x64, 0x00, 0x37}));
}

TEST(MbapReceiverTest, RefusesHeadersThatCannotBeModbus) {
  struct Case {
    const char* what;
    Bytes header;
  };
  // Each case is a header alone, so it must be rejected on its 7 bytes before any PDU arrives.
  const Case cases[] = {
      {"protocol id 1", {0x00, 0x01, 0x00, 0x01, 0x00, 0x06, 0x01}},
      {"length 1: no function code", {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01}},
      {"length 0", {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}},
      {"length 255: longer than any PDU", {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x01}},
  };
  for (const Case& c : cases) {
    MbapReceiver receiver;
    EXPECT_FALSE(receiver.feed(c.header)) << c.what;
  }
}

TEST(MbapFrameTest, PutsTheHeaderInFrontOfTheReply) {
  Bytes reply{0x01, 0x03, 0x02, 0x07, 0xD0};
  // The length field reads 5, the size of the reply span with the unit id included.
  EXPECT_EQ(mbap_frame(0xABCD, reply),
            (Bytes{0xAB, 0xCD, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0x07, 0xD0}));
}

}  // namespace
}  // namespace crema::sim
