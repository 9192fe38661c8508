/*
 * Checks the wire layer against hand-built byte sequences: TPKT stream reassembly, COTP parsing
 * and confirm building, S7 job parsing, and the exact bytes of each reply. Requests come from the
 * job, item and connection_request helpers and Bytes concatenation in s7_test_requests. Refusal
 * tests feed one malformed input per case and expect only that the result is an error, labelled
 * with the case name.
 */
#include "s7_pdu.hpp"

#include <gtest/gtest.h>

#include "s7_test_requests.hpp"

namespace crema::sim {
namespace {

using namespace s7_test;

// The setup parameters ask for AMQ 1 and 1 and a PDU length of 0x01E0, that is 480.
const Bytes kSetup = job(1, {0xF0, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0xE0});
const Bytes kConnectionRequest = connection_request(0x21);  // rack 1, slot 1

TEST(TpktReceiverTest, CutsFramesOutOfTheStream) {
  // Frame a wraps the setup job in a 3-byte COTP data header that marks the PDU complete.
  const Bytes a = tpkt_frame(Bytes{0x02, 0xF0, 0x80} + kSetup);
  const Bytes b = tpkt_frame(kConnectionRequest);
  struct Case {
    const char* what;
    std::vector<Bytes> chunks;
    size_t frames;  // complete after the last chunk
  };
  // A frame missing its last byte gives no payload and no error.
  const Case cases[] = {
      {"one frame", {a}, 1},
      {"two frames in one read", {a + b}, 2},
      {"header split", {Bytes(a.begin(), a.begin() + 2), Bytes(a.begin() + 2, a.end())}, 1},
      {"body missing", {Bytes(a.begin(), a.end() - 1)}, 0},
  };
  for (const Case& c : cases) {
    TpktReceiver receiver;
    size_t frames = 0;
    for (const Bytes& chunk : c.chunks) {
      auto fed = receiver.feed(chunk);
      ASSERT_TRUE(fed) << c.what;
      // Only the last chunk's payloads are counted: for a split header the first chunk yields 0
      // and the second 1.
      frames = fed.value().size();
    }
    EXPECT_EQ(frames, c.frames) << c.what;
  }
  TpktReceiver receiver;
  // The payload comes back without the TPKT header, byte for byte.
  auto payloads = receiver.feed(b);
  ASSERT_TRUE(payloads);
  EXPECT_EQ(payloads.value().at(0), kConnectionRequest);
}

TEST(TpktReceiverTest, RefusesWhatIsNotTpkt) {
  const Bytes cases[] = {
      {0x02, 0x00, 0x00, 0x07},  // version 2
      {0x03, 0x01, 0x00, 0x07},  // reserved byte set
      {0x03, 0x00, 0x00, 0x05},  // no room for a COTP unit
      {0x03, 0x00, 0x10, 0x01},  // 4097 bytes
      {'G', 'E', 'T', ' '},
  };
  for (const Bytes& header : cases) {
    TpktReceiver receiver;
    EXPECT_FALSE(receiver.feed(header)) << int(header[0]) << " " << int(header[3]);
  }
}

TEST(CotpTest, ReadsConnectionRequestsAndData) {
  auto request = parse_cotp(kConnectionRequest);
  ASSERT_TRUE(request) << request.error().message;
  EXPECT_EQ(request.value().kind, CotpKind::connection_request);
  EXPECT_EQ(request.value().source_reference, 0x2A);
  EXPECT_EQ(request.value().tpdu_size, uint8_t{0x0A});
  EXPECT_EQ(request.value().calling_tsap, (Bytes{0x01, 0x00}));
  EXPECT_EQ(request.value().called_tsap, (Bytes{0x01, 0x21}));  // rack 1, slot 1

  auto last = parse_cotp(Bytes{0x02, 0xF0, 0x80, 0x32, 0x01});
  ASSERT_TRUE(last);
  EXPECT_EQ(last.value().kind, CotpKind::data);
  EXPECT_TRUE(last.value().last);
  EXPECT_EQ(last.value().data, (Bytes{0x32, 0x01}));
  // Without bit 0x80 the data unit does not end the PDU.
  auto more = parse_cotp(Bytes{0x02, 0xF0, 0x00, 0x32});
  ASSERT_TRUE(more);
  EXPECT_FALSE(more.value().last);

  // Length indicator 6 covers code, two references and class.
  auto disconnect = parse_cotp(Bytes{0x06, 0x80, 0x00, 0x01, 0x00, 0x2A, 0x00});
  ASSERT_TRUE(disconnect);
  EXPECT_EQ(disconnect.value().kind, CotpKind::disconnect_request);
}

TEST(CotpTest, RefusesMalformedUnits) {
  struct Case {
    const char* what;
    Bytes unit;
  };
  const Case cases[] = {
      {"length indicator past the frame", {0x05, 0xF0, 0x80}},
      {"length indicator 0", {0x00, 0xF0}},
      {"data header of three bytes", {0x03, 0xF0, 0x80, 0x00, 0x32}},
      {"connection request cut short", {0x04, 0xE0, 0x00, 0x00, 0x00}},
      {"parameter longer than the unit", {0x09, 0xE0, 0x00, 0x00, 0x00, 0x01, 0x00, 0xC1, 0x05, 0x01}},
      {"expedited data", {0x02, 0x10, 0x80}},
  };
  for (const Case& c : cases) EXPECT_FALSE(parse_cotp(c.unit)) << c.what;
}

TEST(CotpTest, ConfirmsAConnectionEchoingItsParameters) {
  auto request = parse_cotp(kConnectionRequest);
  ASSERT_TRUE(request);
  EXPECT_EQ(cotp_connection_confirm(request.value(), 0x0001),
            (Bytes{0x11, 0xD0, 0x00, 0x2A, 0x00, 0x01, 0x00, 0xC0, 0x01, 0x0A, 0xC1, 0x02, 0x01, 0x00, 0xC2,
                   0x02, 0x01, 0x21}));
  EXPECT_EQ(cotp_data(Bytes{0x32}), (Bytes{0x02, 0xF0, 0x80, 0x32}));
}

TEST(S7JobTest, ReadsSetupReadAndWriteJobs) {
  auto setup = parse_s7_job(kSetup);
  ASSERT_TRUE(setup) << setup.error().message;
  EXPECT_EQ(setup.value().function, s7::kSetupCommunication);
  EXPECT_EQ(setup.value().pdu_length, 480);
  EXPECT_EQ(setup.value().max_amq_calling, 1);

  // The asserts below show the argument order item(size, count, db, offset): REAL at DB4 offset 10
  // covers 4 bytes.
  auto read = parse_s7_job(job(7, Bytes{0x04, 0x02} + item(s7::kReal, 1, 4, 10) + item(s7::kByte, 3, 2, 14)));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read.value().reference, 7);
  ASSERT_EQ(read.value().items.size(), 2u);
  EXPECT_EQ(read.value().items[0].db, 4);
  EXPECT_EQ(read.value().items[0].byte_offset(), 10u);
  EXPECT_EQ(read.value().items[0].byte_length(), 4u);
  EXPECT_EQ(read.value().items[1].byte_length(), 3u);

  // The first item's odd byte count is padded; the last one's is not.
  Bytes data{0x00, 0x04, 0x00, 0x08, 0xAB, 0x00, 0x00, 0x05, 0x00, 0x10, 0x00, 0x37};
  auto write =
      parse_s7_job(job(8, Bytes{0x05, 0x02} + item(s7::kByte, 1, 2, 10) + item(s7::kInt, 1, 2, 14), data));
  ASSERT_TRUE(write) << write.error().message;
  ASSERT_EQ(write.value().data.size(), 2u);
  EXPECT_EQ(write.value().data[0].bytes, Bytes{0xAB});
  EXPECT_EQ(write.value().data[1].bytes, (Bytes{0x00, 0x37}));

  auto real = parse_s7_job(
      job(9, Bytes{0x05, 0x01} + item(s7::kReal, 1, 4, 10), {0x00, 0x07, 0x00, 0x04, 1, 2, 3, 4}));
  ASSERT_TRUE(real);
  EXPECT_EQ(real.value().data[0].bytes, (Bytes{1, 2, 3, 4}));

  // Function 0x28 is none of the three the parser knows, yet it still parses.
  auto other = parse_s7_job(job(10, {0x28, 0x00}));
  ASSERT_TRUE(other) << "an unknown function is the caller's to refuse";
  EXPECT_EQ(other.value().function, 0x28);
}

TEST(S7JobTest, RefusesMalformedJobs) {
  Bytes read_one = Bytes{0x04, 0x01} + item(s7::kInt, 1, 4, 18);
  Bytes twenty_one{0x04, 21};
  // 21 items is one more than kMaxItems.
  for (int i = 0; i < 21; ++i) twenty_one = twenty_one + item(s7::kByte, 1, 4, 0);
  Bytes not_any = item(s7::kInt, 1, 4, 18);
  not_any[2] = 0xB0;
  Bytes wrong_protocol = job(1, read_one);
  wrong_protocol[0] = 0x33;
  Bytes ack_data = job(1, read_one);
  ack_data[1] = 0x03;
  Bytes long_by_one = job(1, read_one) + Bytes{0x00};
  struct Case {
    const char* what;
    Bytes pdu;
  };
  const Case cases[] = {
      {"short header", {0x32, 0x01, 0x00}},
      {"not protocol 0x32", wrong_protocol},
      {"not a job", ack_data},
      {"lengths do not add up", long_by_one},
      {"no parameters", job(1, {})},
      {"setup of the wrong length", job(1, {0xF0, 0x00, 0x00, 0x01})},
      {"no items", job(1, {0x04, 0x00})},
      {"21 items", job(1, twenty_one)},
      {"item count above the items", job(1, Bytes{0x04, 0x02} + item(s7::kInt, 1, 4, 18))},
      {"item not an S7ANY address", job(1, Bytes{0x04, 0x01} + not_any)},
      {"read carrying data", job(1, read_one, {0x00})},
      {"write data cut short",
       job(1, Bytes{0x05, 0x01} + item(s7::kInt, 1, 2, 14), {0x00, 0x04, 0x00, 0x10, 0x00})},
      {"write data too long",
       job(1, Bytes{0x05, 0x01} + item(s7::kInt, 1, 2, 14), {0x00, 0x04, 0x00, 0x10, 0x00, 0x37, 0x00})},
      {"write data of an unknown transport size",
       job(1, Bytes{0x05, 0x01} + item(s7::kInt, 1, 2, 14), {0x00, 0x02, 0x00, 0x10, 0x00, 0x37})},
  };
  for (const Case& c : cases) EXPECT_FALSE(parse_s7_job(c.pdu)) << c.what;
}

TEST(S7ReplyTest, BuildsAcknowledgements) {
  struct Case {
    const char* what;
    Bytes built;
    Bytes expected;
  };
  // A REAL, an odd single byte that needs padding, a failed item and an INT exercise each branch
  // of s7_read_reply.
  const S7ReadResult results[] = {
      {.data = {0x43, 0x48, 0x00, 0x00}, .real = true},
      {.data = {0x2A}},
      {.return_code = s7::kObjectDoesNotExist},
      {.data = {0x00, 0x37}},
  };
  const uint8_t codes[] = {s7::kSuccess, s7::kTypeInconsistent};
  const Case cases[] = {
      {"setup", s7_setup_reply(0x0102, 1, 1, 480), {0x32, 0x03, 0x00, 0x00, 0x01, 0x02, 0x00,
                                                    0x08, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00,
                                                    0x00, 0x01, 0x00, 0x01, 0x01, 0xE0}},
      {"read: REAL in bytes, BYTE in bits padded, an error, INT in bits",
       s7_read_reply(5, results),
       {0x32, 0x03, 0x00, 0x00, 0x00, 0x05, 0x00, 0x02, 0x00, 0x18, 0x00, 0x00, 0x04,
        0x04, 0xFF, 0x07, 0x00, 0x04, 0x43, 0x48, 0x00, 0x00, 0xFF, 0x04, 0x00, 0x08,
        0x2A, 0x00, 0x0A, 0x00, 0x00, 0x00, 0xFF, 0x04, 0x00, 0x10, 0x00, 0x37}},
      {"write",
       s7_write_reply(6, codes),
       {0x32, 0x03, 0x00, 0x00, 0x00, 0x06, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x05, 0x02, 0xFF, 0x07}},
      {"error",
       s7_error_reply(7, 0x81, 0x04),
       {0x32, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x81, 0x04}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected) << c.what;
}

}  // namespace
}  // namespace crema::sim
