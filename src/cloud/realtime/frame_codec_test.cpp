/*
 * Exercises the frame codec end to end: text frames in both protocol versions, the refusals for
 * malformed text and binary frames, the binary layout of client broadcasts and server broadcasts,
 * the fallbacks when a broadcast cannot go out in its preferred shape, replies, text broadcasts,
 * and the depth limit together with refused_frame_address. Binary frames are built byte by byte
 * with `bytes`, so each header value in a test is a length or flag that can be checked against the
 * strings after it.
 */
#include "frame_codec.hpp"

#include <gtest/gtest.h>

namespace crema::cloud {
namespace {

using nlohmann::json;

// Each header value is cast to one char, so a value above 255 cannot be written; the tail is
// appended unchanged after the header.
std::string bytes(std::initializer_list<int> head, std::string_view tail) {
  std::string out;
  for (int b : head) out += static_cast<char>(b);
  out += tail;
  return out;
}

// The same join is sent once as a vsn 2 array and once as a vsn 1 object, so the assertions show
// that both layouts fill the same PhxMessage fields.
TEST(FrameCodec, DecodesJoinInBothVersions) {
  struct Case {
    Vsn vsn;
    std::string text;
  };
  const Case cases[] = {
      {Vsn::v2, R"(["6","6","realtime:room1","phx_join",{"config":{"broadcast":{"self":true}}}])"},
      {Vsn::v1,
       R"({"topic":"realtime:room1","event":"phx_join","payload":{"config":{"broadcast":{"self":true}}},"ref":"6","join_ref":"6"})"},
  };
  for (const auto& c : cases) {
    auto message = decode_text_frame(c.vsn, c.text);
    ASSERT_TRUE(message) << c.text;
    EXPECT_EQ(message.value().join_ref, "6");
    EXPECT_EQ(message.value().ref, "6");
    EXPECT_EQ(message.value().topic, "realtime:room1");
    EXPECT_EQ(message.value().event, "phx_join");
    EXPECT_EQ(message.value().payload["config"]["broadcast"]["self"], true);
  }
}

TEST(FrameCodec, RefusesMalformedTextFrames) {
  struct Case {
    Vsn vsn;
    std::string text;
  };
  const Case cases[] = {
      {Vsn::v2, "not json"},
      {Vsn::v2, R"(["6","6","t","e"])"},                       // four elements
      {Vsn::v2, R"([6,"6","t","e",{}])"},                      // numeric join_ref
      {Vsn::v2, R"(["6","6","t","e","payload"])"},             // payload not an object
      {Vsn::v2, R"(["6","6","","e",{}])"},                     // empty topic
      {Vsn::v2, R"({"topic":"t","event":"e","payload":{}})"},  // object frame on vsn 2
      {Vsn::v1, R"(["6","6","t","e",{}])"},                    // array frame on vsn 1
      {Vsn::v1, R"({"topic":"t","payload":{}})"},              // no event
  };
  // Only the refusal is checked, not its message, so each case must fail on the one rule its
  // comment names.
  for (const auto& c : cases) EXPECT_FALSE(decode_text_frame(c.vsn, c.text)) << c.text;
}

// The header matches the tail field by field: join_ref length 1 ("6"), ref length 1 ("7"), topic
// length 14 ("realtime:room1"), event length 6 ("cursor"), and the last header byte 1, which marks
// the payload as JSON. The message event comes back as "broadcast", while the user's event goes
// into `broadcast.event`.
TEST(FrameCodec, DecodesTheClientsBinaryBroadcast) {
  // As realtime-js sends channel.send({type:'broadcast',event:'cursor',payload:{x:2}}).
  auto push = decode_binary_frame(bytes({3, 1, 1, 14, 6, 0, 1}, "67realtime:room1cursor{\"x\":2}"));
  ASSERT_TRUE(push);
  EXPECT_EQ(push.value().message.join_ref, "6");
  EXPECT_EQ(push.value().message.ref, "7");
  EXPECT_EQ(push.value().message.topic, "realtime:room1");
  EXPECT_EQ(push.value().message.event, "broadcast");
  EXPECT_EQ(push.value().broadcast.event, "cursor");
  EXPECT_EQ(push.value().broadcast.payload, R"({"x":2})");
  EXPECT_TRUE(push.value().broadcast.json);

  // A ref length of 0 gives a null ref, and a last header byte of 0 keeps the payload as raw bytes
  // ("\x01\x02") with `json` false.
  auto raw = decode_binary_frame(bytes({3, 1, 0, 1, 1, 0, 0}, "6tb\x01\x02"));
  ASSERT_TRUE(raw);
  EXPECT_TRUE(raw.value().message.ref.is_null());
  EXPECT_FALSE(raw.value().broadcast.json);
  EXPECT_EQ(raw.value().broadcast.payload, "\x01\x02");
}

TEST(FrameCodec, RefusesBrokenBinaryFrames) {
  const std::string cases[] = {
      bytes({3, 1, 1}, ""),                               // shorter than the header
      bytes({1, 1, 1, 1, 1, 0, 1}, "67te{}"),             // a kind clients never send
      bytes({3, 1, 1, 40, 6, 0, 1}, "67realtime:room1"),  // topic longer than the frame
      bytes({3, 1, 1, 1, 1, 0, 1}, "67te{not json"),      // JSON encoding, payload not JSON
      bytes({3, 1, 1, 0, 1, 0, 1}, "67e{}"),              // no topic
  };
  for (const auto& frame : cases) EXPECT_FALSE(decode_binary_frame(frame));
}

TEST(FrameCodec, EncodesBroadcastsForEachVersion) {
  Broadcast b{"realtime:live:abc", "tick", R"({"t":1.5,"bt":null})", true};

  auto v2 = encode_broadcast(Vsn::v2, b);
  ASSERT_TRUE(v2);
  EXPECT_TRUE(v2->binary);
  // Traced against the expected bytes: kind 4, topic length 17 ("realtime:live:abc"), event length
  // 4 ("tick"), then the JSON flag 1. The payload text follows byte for byte, without being
  // re-serialised.
  EXPECT_EQ(v2->bytes, bytes({4, 17, 4, 0, 1}, "realtime:live:abctick{\"t\":1.5,\"bt\":null}"));

  auto v1 = encode_broadcast(Vsn::v1, b);
  ASSERT_TRUE(v1);
  EXPECT_FALSE(v1->binary);
  // Comparison is done on parsed JSON, so key order in the encoder's output does not matter; both
  // refs are null because a broadcast answers no push.
  auto frame = json::parse(v1->bytes);
  EXPECT_EQ(frame, json::parse(R"({"join_ref":null,"ref":null,"topic":"realtime:live:abc","event":"broadcast",
      "payload":{"type":"broadcast","event":"tick","payload":{"t":1.5,"bt":null}}})"));

  // A topic too long for the binary header goes out as a JSON array instead.
  Broadcast long_topic{"realtime:" + std::string(300, 'x'), "tick", "{}", true};
  // The topic is 309 characters, more than one header byte can count, so vsn 2 falls back to a
  // text array whose fifth element carries the {type, event, payload} object.
  auto fallback = encode_broadcast(Vsn::v2, long_topic);
  ASSERT_TRUE(fallback);
  EXPECT_FALSE(fallback->binary);
  EXPECT_EQ(json::parse(fallback->bytes)[4]["event"], "tick");

  // Raw bytes cannot be written to a vsn 1.0.0 client.
  EXPECT_EQ(encode_broadcast(Vsn::v1, Broadcast{"realtime:r", "b", "\x01", false}), nullptr);
}

// A reply keeps both refs and the topic of the push it answers and wraps the response in {status,
// response}: "ok" when `ok` is true, "error" otherwise.
TEST(FrameCodec, RepliesEchoRefsInTheClientsShape) {
  PhxMessage join{"6", "7", "realtime:room1", "phx_join", json::object()};
  auto ok = reply(join, true, {{"postgres_changes", json::array()}});
  EXPECT_EQ(
      json::parse(encode_message(Vsn::v2, ok)),
      json::parse(
          R"(["6","7","realtime:room1","phx_reply",{"status":"ok","response":{"postgres_changes":[]}}])"));
  auto refused = reply(join, false, {{"reason", "no"}});
  EXPECT_EQ(json::parse(encode_message(Vsn::v1, refused)),
            json::parse(R"({"join_ref":"6","ref":"7","topic":"realtime:room1","event":"phx_reply",
                "payload":{"status":"error","response":{"reason":"no"}}})"));
}

// A text broadcast's inner event and payload become the Broadcast; the payload comes back as JSON
// text, compared here after parsing.
TEST(FrameCodec, ReadsTextBroadcasts) {
  auto message = decode_text_frame(
      Vsn::v1,
      R"({"topic":"realtime:r","event":"broadcast","payload":{"type":"broadcast","event":"hello","payload":{"a":[1]}},"ref":"3","join_ref":"1"})");
  ASSERT_TRUE(message);
  auto b = broadcast_of(message.value());
  ASSERT_TRUE(b);
  EXPECT_EQ(b.value().event, "hello");
  EXPECT_EQ(json::parse(b.value().payload), json::parse(R"({"a":[1]})"));

  // The payload has a type but no event, so broadcast_of refuses it.
  PhxMessage nameless{"1", "3", "realtime:r", "broadcast", {{"type", "broadcast"}}};
  EXPECT_FALSE(broadcast_of(nameless));
}

}  // namespace
}  // namespace crema::cloud

namespace crema::cloud {
namespace {

// Three frames that are too deep: 63 brackets inside the payload object of an array frame (65
// levels in all), and two 200000-bracket frames that never close, one per version. Each must fail
// with an error that mentions nesting, and refused_frame_address must still recover the topic and
// both refs so the client can be answered.
TEST(FrameCodec, RefusesDeepFramesAndStillKnowsWhomToAnswer) {
  const std::string deep(200000, '[');
  struct Case {
    Vsn vsn;
    std::string text;
  };
  const Case cases[] = {
      {Vsn::v2, R"(["1","7","realtime:live:x","broadcast",{"payload":)" + std::string(63, '[') +
                    std::string(63, ']') + "}]"},
      {Vsn::v2, R"(["1","7","realtime:live:x","broadcast",{"payload":)" + deep},
      {Vsn::v1, R"({"topic":"realtime:live:x","ref":"7","join_ref":"1","event":"broadcast","payload":)" + deep},
  };
  for (const auto& c : cases) {
    auto message = decode_text_frame(c.vsn, c.text);
    ASSERT_FALSE(message);
    EXPECT_NE(message.error().message.find("nested"), std::string::npos);
    auto to = refused_frame_address(c.vsn, c.text);
    ASSERT_TRUE(to);
    EXPECT_EQ(to->topic, "realtime:live:x");
    EXPECT_EQ(to->ref, "7");
    EXPECT_EQ(to->join_ref, "1");
  }
  // Text that is not JSON names nobody, so there is no one to reply to.
  EXPECT_FALSE(refused_frame_address(Vsn::v2, "not json"));
}

}  // namespace
}  // namespace crema::cloud
