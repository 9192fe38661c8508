/*
 * Tests the WebSocket session by feeding it raw client bytes and checking the reply bytes it hands
 * back. client_frame and server_frame build frames whose length fits in one byte, so payloads must
 * stay under 126 bytes. feed_bytewise splits a stream into one-byte feeds and sorts the output by
 * whether it answers a request. The fixture opens one session from a service whose model charges
 * after 30 seconds, while the last test builds a fresh service for each case.
 */
#include "kaleido_service.hpp"

#include <gtest/gtest.h>

namespace crema::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// The handshake example of the WebSocket protocol itself, with its accept key.
const std::string kUpgrade =
    "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:80\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
const std::string kAccept = "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n";

// A plain enum, so the names convert directly to the uint8_t opcode the frame builders take.
enum Opcode : uint8_t { continuation = 0, text = 1, binary = 2, close = 8, ping = 9, pong = 10 };

Bytes bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// A client frame under the all-zero mask, so the payload reads as itself.
Bytes client_frame(uint8_t opcode, std::string_view payload, bool fin = true) {
  // FIN in the top bit and the opcode in the low bits; pass fin false for every fragment but the
  // last.
  const auto first = static_cast<uint8_t>((fin ? 0x80 : 0) | opcode);
  // The second byte sets the mask bit and holds the length itself, which only works below 126
  // bytes; four mask bytes follow.
  Bytes frame{first, static_cast<uint8_t>(0x80 | payload.size()), 0, 0, 0, 0};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

Bytes server_frame(uint8_t opcode, std::string_view payload) {
  // Server frames carry no mask bit and no mask bytes, which is the form the session's replies are
  // compared against.
  Bytes frame{static_cast<uint8_t>(0x80 | opcode), static_cast<uint8_t>(payload.size())};
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class KaleidoSessionTest : public ::testing::Test {
 protected:
  // Everything the session sent for `wire` fed a byte at a time, replies to requests apart from the rest.
  struct Sent {
    Bytes answers;
    Bytes housekeeping;
    bool closed = false;
  };
  // One feed per byte checks that the session keeps partial frames across feeds; closed stays true
  // once any feed asked for it.
  Sent feed_bytewise(const Bytes& wire) {
    Sent sent;
    for (uint8_t byte : wire) {
      SessionOutput out = session_->feed(std::span(&byte, 1));
      for (const SessionReply& reply : out.replies) {
        Bytes& into = reply.answers_request ? sent.answers : sent.housekeeping;
        into.insert(into.end(), reply.bytes.begin(), reply.bytes.end());
      }
      sent.closed = sent.closed || out.close;
    }
    return sent;
  }

  ManualClock clock_;
  RoastModel model_{clock_, {.charge_after_s = 30}};
  Faults faults_;
  KaleidoService service_{kKaleidoDefaultPath, model_, faults_};
  std::unique_ptr<TcpSession> session_ = service_.open_session();
};

TEST_F(KaleidoSessionTest, HandshakeThenOneReplyFramePerRequest) {
  // The first request comes in the same read as the end of the upgrade: it is kept for the WebSocket.
  const Bytes head = bytes_of(kUpgrade);
  // Twenty bytes are only part of the request line, so the parser needs more and nothing is sent.
  SessionOutput start = session_->feed(std::span(head).first(20));
  EXPECT_TRUE(start.replies.empty());
  // The rest of the head and the first frame arrive together; the frame bytes must be passed on to
  // the WebSocket after the upgrade is accepted.
  const Bytes rest = join({Bytes(head.begin() + 20, head.end()), client_frame(text, "{[PI]}\n")});
  SessionOutput opened = session_->feed(rest);
  // Exactly two, in this order: the 101 handshake and then the reply to PI.
  ASSERT_EQ(opened.replies.size(), 2u);
  const std::string handshake(opened.replies[0].bytes.begin(), opened.replies[0].bytes.end());
  EXPECT_EQ(handshake.rfind("HTTP/1.1 101 Switching Protocols\r\n", 0), 0u) << handshake;
  EXPECT_NE(handshake.find(kAccept), std::string::npos) << handshake;
  EXPECT_FALSE(opened.replies[0].answers_request) << "faults leave the handshake alone";
  EXPECT_EQ(opened.replies[1].bytes, server_frame(text, "{0}"));
  EXPECT_TRUE(opened.replies[1].answers_request);
  EXPECT_FALSE(opened.close);

  // Two fragments with a ping between them, a byte at a time; then a binary request, and a close.
  const Sent sent = feed_bytewise(
      join({client_frame(text, "{[TU", false), client_frame(ping, "hi"), client_frame(continuation, " C]}\n"),
            client_frame(binary, "{[SC AR]}"), client_frame(close, "\x03\xE8")}));
  // The ping inside the fragmented message does not break it: the fragments join into one TU
  // request, and the binary request is still answered in a text frame.
  EXPECT_EQ(sent.answers, join({server_frame(text, "{0,TU:C}"), server_frame(text, "{0,SN:SIM0001}")}));
  // The pong echoes the ping's payload, and the close reply echoes the client's close payload.
  EXPECT_EQ(sent.housekeeping, join({server_frame(pong, "hi"), server_frame(close, "\x03\xE8")}));
  EXPECT_FALSE(sent.closed) << "the client closes the connection once it has the answer to its close";
}

TEST_F(KaleidoSessionTest, TextsThatAreNoRequestGoUnanswered) {
  // The upgrade alone yields only the handshake.
  ASSERT_EQ(session_->feed(bytes_of(kUpgrade)).replies.size(), 1u);
  // A text that is no request gets nothing, but the session keeps reading, so the PI in the same
  // feed is still answered.
  SessionOutput out = session_->feed(join({client_frame(text, "hello"), client_frame(text, "{[PI]}")}));
  ASSERT_EQ(out.replies.size(), 1u);
  EXPECT_EQ(out.replies[0].bytes, server_frame(text, "{0}"));
}

// Covers refusals before the handshake (wrong path, no upgrade, not HTTP, no key, a head past the
// 8192-byte limit) and after it (a frame without the mask bit, an oversized message); each must
// set close within one feed.
TEST(KaleidoSession, BrokenStreamsCloseTheConnection) {
  const Bytes upgraded = bytes_of(kUpgrade);
  Bytes oversized = join({upgraded, {0x82, 0xFF, 0, 0, 0, 0, 0, 0x01, 0x00, 0x01, 0, 0, 0, 0}});
  // Appends 65537 payload bytes, one more than the session's 64 KiB message limit.
  oversized.resize(oversized.size() + 64 * 1024 + 1, 'x');
  struct Case {
    const char* name;
    Bytes wire;
  };
  const Case cases[] = {
      {"another path",
       bytes_of("GET /other HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")},
      {"no upgrade", bytes_of("GET /ws HTTP/1.1\r\nHost: h\r\n\r\n")},
      {"not HTTP", bytes_of("{[PI]}\n\r\n\r\n")},
      {"upgrade without a key", bytes_of("GET /ws HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\n"
                                         "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n")},
      {"endless head", bytes_of("GET /ws HTTP/1.1\r\nX: " + std::string(9000, 'x'))},
      {"unmasked frame", join({upgraded, {0x81, 0x02, 'h', 'i'}})},
      {"message over 64 KiB", oversized},
  };
  for (const Case& c : cases) {
    ManualClock clock;
    RoastModel model{clock, {}};
    Faults faults;
    KaleidoService service{kKaleidoDefaultPath, model, faults};
    std::unique_ptr<TcpSession> session = service.open_session();
    SessionOutput out = session->feed(c.wire);
    EXPECT_TRUE(out.close) << c.name;
  }
}

}  // namespace
}  // namespace crema::sim
