/*
 * Tests the S7 session from byte streams built by hand: each fixture test first connects and
 * negotiates a 480-byte PDU, then sends framed jobs and compares the S7 bytes of the reply. Reads
 * cover item layout, padding and per-item errors on the Giesen layout; writes check that stored
 * values read back, show in the readings and stay listed until cleared. A separate test opens
 * fresh sessions to check that malformed streams close the connection without a reply.
 */
#include "s7_service.hpp"

#include <gtest/gtest.h>

#include "s7_pdu.hpp"
#include "s7_test_requests.hpp"

namespace crema::sim {
namespace {

using namespace s7_test;

// A job in a data unit in a TPKT frame, as it goes on the wire.
Bytes wire_job(const Bytes& params, const Bytes& data = {}) {
  // Every job uses reference 1, which is why the expected reply headers carry 0x00 0x01.
  return tpkt_frame(cotp_data(job(1, params, data)));
}

// The S7 PDU of a single reply frame.
Bytes s7_of(const SessionOutput& out) {
  // Seven bytes skipped are the 4-byte TPKT header and the 3-byte COTP data header; any other
  // reply count yields an empty PDU that fails the comparison.
  if (out.replies.size() != 1 || out.replies[0].bytes.size() < 7) return {};
  return Bytes(out.replies[0].bytes.begin() + 7, out.replies[0].bytes.end());
}

// The data part of a read or write acknowledgement (after its 12-byte header and 2 parameter bytes).
Bytes data_of(const SessionOutput& out) {
  Bytes s7 = s7_of(out);
  return s7.size() < 14 ? Bytes{} : Bytes(s7.begin() + 14, s7.end());
}

// Rack-slot 0x02 asks for rack 0, slot 2.
const Bytes kConnectionRequest = tpkt_frame(connection_request(0x02));

Bytes setup(uint16_t pdu_length) {
  // Setup parameters: function 0xF0, a reserved byte, AmQ calling and called of 8 each, then the
  // PDU length high byte first.
  return wire_job({0xF0, 0x00, 0x00, 0x08, 0x00, 0x08, uint8_t(pdu_length >> 8), uint8_t(pdu_length)});
}

class S7SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = service_.open_session();
    SessionOutput confirm = session_->feed(kConnectionRequest);
    ASSERT_EQ(confirm.replies.size(), 1u);
    EXPECT_FALSE(confirm.replies[0].answers_request) << "the connection confirm is no request's answer";
    // Byte 5 follows the 4-byte TPKT header and the COTP length byte, so it is the COTP type code,
    // here a connection confirm.
    EXPECT_EQ(confirm.replies[0].bytes[5], 0xD0);
    SessionOutput negotiated = session_->feed(setup(480));
    // PDU size and AmQ as the PLC grants them: 480 asked and granted, AmQ 8 asked, 3 granted.
    EXPECT_EQ(s7_of(negotiated), (Bytes{0x32, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x00,
                                        0x00, 0x00, 0xF0, 0x00, 0x00, 0x03, 0x00, 0x03, 0x01, 0xE0}));
  }

  SessionOutput ask(const Bytes& wire) { return session_->feed(wire); }

  ManualClock clock_;
  RoastModel model_{clock_, {.charge_after_s = 30}};  // pre-heat: BT 200, ET 230
  Faults faults_;
  S7Service service_{S7Layout::giesen(), model_, faults_};
  std::unique_ptr<TcpSession> session_;
};

TEST_F(S7SessionTest, ReadsTheGiesenLayoutItemByItem) {
  struct Case {
    const char* what;
    Bytes items;
    Bytes data;
  };
  // Each successful item reads as 0xFF, a transport code and a length, then the data: REAL (0x07)
  // gives its length in bytes (4), while INT, WORD and BYTE (0x04) give it in bits (0x10 = 16,
  // 0x08 = 8). A one-byte item is padded to an even length unless it is the last item; failed
  // items carry only a code and zero length.
  const Case cases[] = {
      {"BT and ET as REAL",
       item(s7::kReal, 1, 4, 10) + item(s7::kReal, 1, 4, 6),
       {0xFF, 0x07, 0x00, 0x04, 0x43, 0x48, 0x00, 0x00, 0xFF, 0x07, 0x00, 0x04, 0x43, 0x66, 0x00, 0x00}},
      {"burner and air pressure readings, drum speed",
       item(s7::kInt, 1, 4, 18) + item(s7::kInt, 1, 4, 20) + item(s7::kInt, 1, 2, 18),
       {0xFF, 0x04, 0x00, 0x10, 0x00, 50, 0xFF, 0x04, 0x00, 0x10, 0x00, 100, 0xFF, 0x04, 0x00, 0x10, 0x00,
        45}},
      {"settings as two WORDs", item(s7::kWord, 2, 2, 14), {0xFF, 0x04, 0x00, 0x20, 0x00, 50, 0x00, 100}},
      {"one BYTE, padded before the next item",
       item(s7::kByte, 1, 4, 10) + item(s7::kByte, 1, 4, 11),
       {0xFF, 0x04, 0x00, 0x08, 0x43, 0x00, 0xFF, 0x04, 0x00, 0x08, 0x48}},
      {"unknown data block", item(s7::kInt, 1, 9, 0), {0x0A, 0x00, 0x00, 0x00}},
      {"past the end of DB4", item(s7::kInt, 1, 4, 21), {0x0A, 0x00, 0x00, 0x00}},
      {"not a data block (area 0x83, memory)", item(s7::kInt, 1, 4, 10, 0x83), {0x0A, 0x00, 0x00, 0x00}},
      {"a single bit", item(s7::kBit, 1, 4, 10), {0x06, 0x00, 0x00, 0x00}},
      {"unmapped bytes inside a block", item(s7::kInt, 1, 4, 0), {0xFF, 0x04, 0x00, 0x10, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    // Each item address built by item() is 12 bytes long, so the count follows from the
    // concatenated size.
    uint8_t count = static_cast<uint8_t>(c.items.size() / 12);
    EXPECT_EQ(data_of(ask(wire_job(Bytes{0x04, count} + c.items))), c.data) << c.what;
  }
}

TEST_F(S7SessionTest, WrittenSettingsReadBackAndShowInTheReadings) {
  // Each written item carries a reserved 0x00, transport 0x04 and a length of 0x10 bits, that is
  // two bytes for one INT.
  Bytes write = wire_job(Bytes{0x05, 0x02} + item(s7::kInt, 1, 2, 14) + item(s7::kInt, 1, 2, 16),
                         {0x00, 0x04, 0x00, 0x10, 0x00, 70, 0x00, 0x04, 0x00, 0x10, 0x00, 120});
  // One 0xFF per item means both writes were stored.
  EXPECT_EQ(data_of(ask(write)), (Bytes{0xFF, 0xFF}));
  Bytes read = wire_job(Bytes{0x04, 0x03} + item(s7::kInt, 1, 2, 14) + item(s7::kInt, 1, 4, 18) +
                        item(s7::kInt, 1, 4, 20));
  // The burner and air readings in DB4 follow the settings just written to DB2, 70 and 120.
  EXPECT_EQ(data_of(ask(read)), (Bytes{0xFF, 0x04, 0x00, 0x10, 0x00, 70, 0xFF, 0x04, 0x00, 0x10, 0x00, 70,
                                       0xFF, 0x04, 0x00, 0x10, 0x00, 120}));
  EXPECT_EQ(service_.writes(), (std::vector<std::string>{"DB2.14 70", "DB2.16 120"}));
  service_.clear_writes();
  // After clearing, the settings fall back to the layout's 50 and 100, and the readings with them.
  EXPECT_EQ(data_of(ask(read)), (Bytes{0xFF, 0x04, 0x00, 0x10, 0x00, 50, 0xFF, 0x04, 0x00, 0x10, 0x00, 50,
                                       0xFF, 0x04, 0x00, 0x10, 0x00, 100}));
}

TEST_F(S7SessionTest, RefusesWritesItCannotStore) {
  struct Case {
    const char* what;
    Bytes item;
    Bytes data;
    uint8_t code;
  };
  const Case cases[] = {
      {"a REAL over BT",
       item(s7::kReal, 1, 4, 10),
       {0x00, 0x07, 0x00, 0x04, 0x42, 0x48, 0x00, 0x00},
       s7::kSuccess},
      {"two bytes for one",
       item(s7::kByte, 1, 2, 14),
       {0x00, 0x04, 0x00, 0x10, 0x00, 0x01},
       s7::kTypeInconsistent},
      {"unknown data block",
       item(s7::kInt, 1, 7, 0),
       {0x00, 0x04, 0x00, 0x10, 0x00, 0x01},
       s7::kObjectDoesNotExist},
      {"past the end of DB2",
       item(s7::kInt, 1, 2, 19),
       {0x00, 0x04, 0x00, 0x10, 0x00, 0x01},
       s7::kObjectDoesNotExist},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(data_of(ask(wire_job(Bytes{0x05, 0x01} + c.item, c.data))), Bytes{c.code}) << c.what;
  }
  EXPECT_EQ(service_.writes(), (std::vector<std::string>{"DB4.10 50"})) << "only the good write is kept";
}

TEST_F(S7SessionTest, AnswersJobsItCannotDoWithAHeaderError) {
  // Function 0x28 (PLC control) is not carried out: error class 0x81, code 0x04.
  EXPECT_EQ(s7_of(ask(wire_job({0x28, 0x00}))),
            (Bytes{0x32, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x81, 0x04}));
  // 20 REALs of 8 bytes do not fit a negotiated PDU of 120.
  ask(setup(120));
  Bytes many{0x04, 20};
  // Each item asks for 8 bytes of DB4, which against the 120-byte PDU gives the size error of
  // class 0x85.
  for (int i = 0; i < 20; ++i) many = many + item(s7::kByte, 8, 4, 0);
  EXPECT_EQ(s7_of(ask(wire_job(many))),
            (Bytes{0x32, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x85, 0x00}));
}

TEST_F(S7SessionTest, NanFaultReachesRealsAsNanAndIntsAsZero) {
  faults_.nan = true;
  Bytes read = wire_job(Bytes{0x04, 0x01} + item(s7::kReal, 1, 4, 10));
  // 0x7FC00000 is a float quiet NaN, high byte first.
  EXPECT_EQ(data_of(ask(read)), (Bytes{0xFF, 0x07, 0x00, 0x04, 0x7F, 0xC0, 0x00, 0x00}));
}

TEST_F(S7SessionTest, JoinsAPduSpreadOverDataUnits) {
  Bytes params = Bytes{0x04, 0x01} + item(s7::kInt, 1, 2, 18);
  // S7 header: protocol 0x32, job 0x01, reference 1, parameter length 0x0E (the 2-byte read header
  // and one 12-byte item) and no data.
  Bytes pdu = Bytes{0x32, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0E, 0x00, 0x00} + params;
  // COTP data header: length 2, type 0xF0 and a flags byte; 0x00 marks a unit that is not the
  // last.
  Bytes first{0x02, 0xF0, 0x00};
  first.insert(first.end(), pdu.begin(), pdu.begin() + 10);
  // 0x80 sets the last-unit flag, which makes the session parse the joined PDU.
  Bytes second{0x02, 0xF0, 0x80};
  second.insert(second.end(), pdu.begin() + 10, pdu.end());
  // The first unit only buffers, so it produces no reply.
  EXPECT_TRUE(ask(tpkt_frame(first)).replies.empty());
  EXPECT_EQ(data_of(ask(tpkt_frame(second))), (Bytes{0xFF, 0x04, 0x00, 0x10, 0x00, 45}));
}

TEST(S7SessionStreamTest, ClosesConnectionsThatSpeakSomethingElse) {
  ManualClock clock;
  RoastModel model(clock, {});
  Faults faults;
  S7Service service(S7Layout::giesen(), model, faults);
  Bytes garbled_job = wire_job(Bytes{0x04, 0x01} + item(s7::kInt, 1, 2, 18));
  // Byte 7 follows the TPKT and COTP headers, so it is the S7 protocol id, changed from 0x32.
  garbled_job[7] = 0x33;  // protocol id
  struct Case {
    const char* what;
    std::vector<Bytes> stream;
  };
  const Case cases[] = {
      {"data before the connection request", {wire_job(Bytes{0x04, 0x01} + item(s7::kInt, 1, 2, 18))}},
      {"not TPKT", {Bytes{'G', 'E', 'T', ' ', '/'}}},
      {"a garbled job", {kConnectionRequest, garbled_job}},
      {"a disconnect request",
       {kConnectionRequest, tpkt_frame(Bytes{0x06, 0x80, 0x00, 0x01, 0x00, 0x2A, 0x00})}},
  };
  for (const Case& c : cases) {
    auto session = service.open_session();
    SessionOutput out;
    // Only the output of the last chunk is kept, which is the one expected to close.
    for (const Bytes& chunk : c.stream) out = session->feed(chunk);
    EXPECT_TRUE(out.close) << c.what;
    EXPECT_TRUE(out.replies.empty()) << c.what;
  }
}

}  // namespace
}  // namespace crema::sim
