/*
 * Tests the WebSocket helpers with gtest: the upgrade parse and accept key, masked frames rebuilt
 * from input fed one byte at a time, fragment joining, rejection of unmasked and oversized frames,
 * and the three length encodings of server frames.
 */
#include "websocket_frame.hpp"

#include <gtest/gtest.h>

namespace crema::sim::ws {
namespace {

// The mixed-case "WebSocket" value checks that matching ignores case.
const char kUpgrade[] =
    "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:80\r\nUpgrade: WebSocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

TEST(WebSocketFrame, UpgradeAnsweredWithTheAcceptKey) {
  auto upgrade = parse_upgrade(kUpgrade);
  ASSERT_TRUE(upgrade.ok()) << upgrade.error().message;
  EXPECT_EQ(upgrade.value().path, "/ws");
  // The handshake example of the WebSocket protocol itself.
  EXPECT_EQ(accept_key(upgrade.value().key), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_NE(
      switching_protocols(upgrade.value()).find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"),
      std::string::npos);
  // Each bad head lacks one requirement: the GET method, the Upgrade header or the key.
  for (const char* bad : {"POST /ws HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Key: x\r\n\r\n",
                          "GET /ws HTTP/1.1\r\nSec-WebSocket-Key: x\r\n\r\n",
                          "GET /ws HTTP/1.1\r\nUpgrade: websocket\r\n\r\n"}) {
    EXPECT_FALSE(parse_upgrade(bad).ok()) << bad;
  }
}

TEST(WebSocketFrame, MaskedClientFramesInAnyPieces) {
  // "Hello" masked, as in the protocol's own example, then a masked ping, sent a byte at a time.
  const std::vector<uint8_t> stream = {0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d,
                                       0x51, 0x58, 0x89, 0x80, 0x01, 0x02, 0x03, 0x04};
  FrameReceiver receiver;
  std::vector<Message> got;
  for (uint8_t byte : stream) {
    // Feeding one byte at a time makes every partial header and partial payload wait in the
    // receiver for the next call.
    auto messages = receiver.feed(std::span(&byte, 1));
    ASSERT_TRUE(messages.ok());
    got.insert(got.end(), messages.value().begin(), messages.value().end());
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].opcode, Opcode::text);
  EXPECT_EQ(got[0].payload, "Hello");
  EXPECT_EQ(got[1].opcode, Opcode::ping);
  EXPECT_EQ(got[1].payload, "");
}

TEST(WebSocketFrame, FragmentsAreJoinedAndBrokenStreamsRefused) {
  // "Hel" (text, not final) then "lo" (continuation, final), mask 0.
  const std::vector<uint8_t> fragments = {0x01, 0x83, 0, 0, 0, 0, 'H', 'e', 'l',
                                          0x80, 0x82, 0, 0, 0, 0, 'l', 'o'};
  // With a zero mask the payload bytes appear as plain text. 0x01 is text without the final bit,
  // and 0x80 is a final continuation.
  FrameReceiver receiver;
  auto messages = receiver.feed(fragments);
  ASSERT_TRUE(messages.ok());
  ASSERT_EQ(messages.value().size(), 1u);
  EXPECT_EQ(messages.value()[0].payload, "Hello");

  FrameReceiver unmasked;
  // 0x02 lacks the mask bit.
  EXPECT_FALSE(unmasked.feed(std::vector<uint8_t>{0x81, 0x02, 'h', 'i'}).ok());
  FrameReceiver huge;
  // 0xFF has the mask bit and length marker 127. The 8-byte length is 0x100000 (1,048,576), which
  // is over the 64 KiB limit, so the call fails before any payload arrives.
  EXPECT_FALSE(huge.feed(std::vector<uint8_t>{0x82, 0xFF, 0, 0, 0, 0, 0, 0x10, 0, 0}).ok());
}

TEST(WebSocketFrame, ServerFrameLengths) {
  struct Case {
    size_t length;
    std::vector<uint8_t> head;
  };
  // 126 is the smallest length that needs the 2-byte form. 70000 is 0x11170, which is past 0xFFFF
  // and so takes the 8-byte form.
  for (const Case& c : {Case{5, {0x81, 5}}, Case{126, {0x81, 126, 0, 126}},
                        Case{70000, {0x81, 127, 0, 0, 0, 0, 0, 1, 0x11, 0x70}}}) {
    const std::vector<uint8_t> frame = server_frame(Opcode::text, std::string(c.length, 'x'));
    EXPECT_EQ(frame.size(), c.head.size() + c.length);
    EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), frame.begin())) << c.length;
  }
}

}  // namespace
}  // namespace crema::sim::ws
