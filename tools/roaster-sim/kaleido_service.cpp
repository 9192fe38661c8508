#include "kaleido_service.hpp"

#include "websocket_frame.hpp"

namespace crema::sim {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

class KaleidoSession : public TcpSession {
 public:
  KaleidoSession(const std::string& path, KaleidoRoaster& roaster, const RoastModel& model,
                 const Faults& faults)
      : path_(path), roaster_(roaster), model_(model), faults_(faults) {}

  SessionOutput feed(std::span<const uint8_t> bytes) override {
    SessionOutput out;
    if (!upgraded_) {
      head_.append(bytes.begin(), bytes.end());
      const size_t end = head_.find("\r\n\r\n");
      if (end == std::string::npos) {
        if (head_.size() > ws::kMaxHeadBytes) refuse(out, "request head too long");
        return out;
      }
      auto upgrade = ws::parse_upgrade(std::string_view(head_).substr(0, end + 4));
      if (!upgrade) return refuse(out, upgrade.error().message), out;
      if (upgrade.value().path != path_) return refuse(out, "no socket at " + upgrade.value().path), out;
      // The handshake is housekeeping: the request faults leave it alone.
      out.replies.push_back({bytes_of(ws::switching_protocols(upgrade.value())), false});
      out.log.push_back("WebSocket open on " + path_);
      upgraded_ = true;
      const std::string rest = head_.substr(end + 4);
      head_.clear();
      bytes = std::span(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
      feed_frames(bytes, out);
      return out;
    }
    feed_frames(bytes, out);
    return out;
  }

 private:
  // The connection just closes: whatever answer went with it would not be sent.
  void refuse(SessionOutput& out, const std::string& why) {
    out.log.push_back("refused: " + why);
    out.close = true;
  }

  void feed_frames(std::span<const uint8_t> bytes, SessionOutput& out) {
    auto messages = receiver_.feed(bytes);
    if (!messages) {
      out.log.push_back(messages.error().message);
      out.close = true;
      return;
    }
    for (const ws::Message& message : messages.value()) {
      switch (message.opcode) {
        case ws::Opcode::ping:
          out.replies.push_back({ws::server_frame(ws::Opcode::pong, message.payload), false});
          break;
        case ws::Opcode::close:
          out.replies.push_back({ws::server_frame(ws::Opcode::close, message.payload.substr(0, 2)), false});
          break;
        case ws::Opcode::text:
        case ws::Opcode::binary: {
          std::optional<std::string> reply =
              roaster_.answer(message.payload, model_.temperatures(), faults_.nan);
          out.log.push_back("request " + message.payload.substr(0, message.payload.find('\n')) +
                            (reply ? " → " + *reply : " ignored"));
          if (reply) out.replies.push_back({ws::server_frame(ws::Opcode::text, *reply)});
          break;
        }
        default:
          break;
      }
    }
  }

  const std::string& path_;
  KaleidoRoaster& roaster_;
  const RoastModel& model_;
  const Faults& faults_;
  ws::FrameReceiver receiver_;
  std::string head_;
  bool upgraded_ = false;
};

}  // namespace

std::unique_ptr<TcpSession> KaleidoService::open_session() {
  return std::make_unique<KaleidoSession>(path_, roaster_, model_, faults_);
}

}  // namespace crema::sim
