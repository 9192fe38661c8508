/*
 * Serves one WebSocket client of the realtime protocol. Its read loop decodes each frame and
 * dispatches it by topic and event. Per-topic `Joined` state in `channels_` records the ack and
 * privacy flags, the feed key and the token expiry. Outgoing frames pass through a bounded queue
 * that is written one frame at a time. Two timers run: the heartbeat timer drops an idle client,
 * and the expiry timer closes channels whose token has expired. Every asynchronous callback holds
 * shared_from_this, which keeps the session alive until its last operation ends. Other threads
 * reach the session only through deliver. finish stops all of this and unregisters the session
 * everywhere.
 */
#include "realtime_session.hpp"

#include <boost/asio/post.hpp>

#include "api_errors.hpp"
#include "bounded_json.hpp"
#include "jwt.hpp"
#include "request_log.hpp"

namespace crema::cloud {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

nlohmann::json reason(std::string text) {
  return nlohmann::json{{"reason", std::move(text)}};
}

// A missing key, or a value that is not a boolean, counts as false.
bool flag(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::optional<std::string> text_field(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The `exp` of the token a context was made from; none for tokens that never expire.
std::optional<int64_t> expiry_of(const AuthContext& auth) {
  // `claims` is parsed with the same depth limit as client JSON; claims that are not an object, or
  // an `exp` that is not a number, mean no expiry.
  auto claims = parse_bounded_json(auth.claims);
  if (!claims || !claims.value.is_object()) return std::nullopt;
  auto exp = claims.value.find("exp");
  if (exp == claims.value.end() || !exp->is_number()) return std::nullopt;
  return exp->get<int64_t>();
}

// Binds the postgres_changes of a join; the echo is what the client sent plus the server's id, in order.
Result<std::pair<std::vector<ChangeBinding>, nlohmann::json>> change_bindings(const nlohmann::json& config,
                                                                              RealtimeService& service) {
  std::vector<ChangeBinding> bindings;
  nlohmann::json echo = nlohmann::json::array();
  auto list = config.find("postgres_changes");
  // An absent or null list gives no bindings and an empty echo, which is a join without database
  // changes.
  if (list == config.end() || list->is_null()) return std::pair{bindings, echo};
  if (!list->is_array()) return Error{"postgres_changes must be a list"};
  for (const auto& item : *list) {
    if (!item.is_object()) return Error{"every postgres_changes binding is an object"};
    ChangeBinding binding;
    binding.event = text_field(item, "event").value_or("");
    if (binding.event != "*" && binding.event != "INSERT" && binding.event != "UPDATE" &&
        binding.event != "DELETE")
      return Error{"postgres_changes event must be *, INSERT, UPDATE or DELETE"};
    binding.schema = text_field(item, "schema").value_or("public");
    binding.table = text_field(item, "table").value_or("*");
    auto filter = parse_row_filter(text_field(item, "filter").value_or(""));
    if (!filter) return Error{"invalid filter: " + filter.error().message};
    binding.filter = std::move(filter.value());
    binding.id = service.next_binding_id();
    nlohmann::json echoed = item;
    echoed["id"] = binding.id;
    echo.push_back(std::move(echoed));
    bindings.push_back(std::move(binding));
  }
  return std::pair{std::move(bindings), std::move(echo)};
}

}  // namespace

RealtimeSession::RealtimeSession(boost::asio::ip::tcp::socket socket, RealtimeService& service, Vsn vsn,
                                 std::string apikey, uint64_t id, std::unique_ptr<AddressSlot> slot)
    : ws_(std::move(socket)),
      service_(service),
      vsn_(vsn),
      apikey_(std::move(apikey)),
      id_(id),
      slot_(std::move(slot)),
      heartbeat_(ws_.get_executor()),
      expiry_(ws_.get_executor()),
      queue_({service.config().queue_bytes, service.config().queue_frames}) {}

// Beast's timeout option limits the handshake to 30 s, sets no idle timeout and sends no
// keep-alive pings; the heartbeat timer is what detects an idle client. A message above
// max_message_bytes fails the read, which ends the session.
void RealtimeSession::run(const Request& upgrade) {
  ws_.set_option(
      websocket::stream_base::timeout{std::chrono::seconds(30), websocket::stream_base::none(), false});
  ws_.read_message_max(service_.config().max_message_bytes());
  ws_.async_accept(upgrade, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
}

void RealtimeSession::on_accept(beast::error_code ec) {
  // A failed handshake only runs finish; no count or timer is started.
  if (ec) return finish();
  ++service_.stats().connections;
  arm_heartbeat();
  do_read();
}

void RealtimeSession::arm_heartbeat() {
  // Setting a new expiry cancels the pending wait. The cancelled callback gets an error and
  // returns, so each heartbeat pushes the deadline forward again.
  heartbeat_.expires_after(service_.config().heartbeat_timeout);
  heartbeat_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (ec || self->finished_) return;
    ++self->service_.stats().dropped_idle;
    log_line("[cloud] realtime #" + std::to_string(self->id_) + " dropped: no heartbeat for " +
             std::to_string(self->service_.config().heartbeat_timeout.count()) + " ms");
    self->drop();
  });
}

void RealtimeSession::do_read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
}

// A refused binary frame is only logged. A refused text frame is answered only if
// refused_frame_address finds whom to answer. An exception from a handler is logged, and the
// session keeps reading either way.
void RealtimeSession::on_read(beast::error_code ec) {
  if (ec) return finish();
  std::string_view data(static_cast<const char*>(buffer_.data().data()), buffer_.size());
  try {
    if (ws_.got_binary()) {
      auto push = decode_binary_frame(data);
      if (push)
        dispatch(push.value().message, std::move(push.value().broadcast));
      else
        log_line("[cloud] realtime #" + std::to_string(id_) + " refused a frame: " + push.error().message);
    } else if (auto message = decode_text_frame(vsn_, data)) {
      dispatch(message.value(), std::nullopt);
    } else if (auto to = refused_frame_address(vsn_, data)) {
      // `message` is the failed decode from the else-if above; a variable declared in an if
      // condition stays in scope in its else branches.
      send(reply(*to, false, reason(message.error().message)));
    }
  } catch (const std::exception& e) {
    log_line("[cloud] realtime #" + std::to_string(id_) + " frame failed: " + e.what());
  }
  // The whole buffer is consumed so that the next read starts empty; reading continues only while
  // the session is not finished.
  buffer_.consume(buffer_.size());
  if (!finished_) do_read();
}

void RealtimeSession::dispatch(const PhxMessage& message, std::optional<Broadcast> binary) {
  // The "phoenix" topic and joins come before the membership lookup, since neither needs the topic
  // to have been joined; every other event on an unjoined topic gets "unmatched topic".
  if (message.topic == "phoenix") return on_heartbeat(message);
  if (message.event == "phx_join") return on_join(message);
  auto joined = channels_.find(message.topic);
  if (joined == channels_.end()) return send(reply(message, false, reason("unmatched topic")));
  if (message.event == "phx_leave") return on_leave(message);
  if (message.event == "broadcast") return on_broadcast(message, joined->second, std::move(binary));
  if (message.event == "access_token") return on_access_token(message, joined->second);
  // Presence pushes are acknowledged with ok and nothing else is done with them.
  if (message.event == "presence") return send(reply(message, true, nlohmann::json::object()));
  send(reply(message, false, reason("unknown event " + message.event)));
}

void RealtimeSession::on_heartbeat(const PhxMessage& message) {
  if (message.event != "heartbeat")
    return send(reply(message, false, reason("unknown event " + message.event)));
  arm_heartbeat();
  send(reply(message, true, nlohmann::json::object()));
}

// Every check runs before any state changes: topic prefix, config shape, change bindings, channel
// cap and authorisation. A refused join therefore leaves an earlier join of the same topic in
// place. A non-object broadcast config is treated as empty rather than refused.
void RealtimeSession::on_join(const PhxMessage& message) {
  if (!message.topic.starts_with("realtime:"))
    return send(reply(message, false, reason("topic must start with realtime:")));
  nlohmann::json config = message.payload.value("config", nlohmann::json::object());
  if (!config.is_object()) return send(reply(message, false, reason("config must be an object")));
  nlohmann::json broadcast = config.value("broadcast", nlohmann::json::object());
  if (!broadcast.is_object()) broadcast = nlohmann::json::object();
  auto bindings = change_bindings(config, service_);
  if (!bindings) return send(reply(message, false, reason(bindings.error().message)));
  Joined joined{message.join_ref, flag(broadcast, "ack"), !bindings.value().first.empty(),
                flag(config, "private"), std::nullopt, std::nullopt};
  auto token = text_field(message.payload, "access_token");
  // A rejoin of an already joined topic does not count against the cap: with max_channels 100 and
  // 100 topics joined, only a new topic is refused.
  if (!channels_.contains(message.topic) && channels_.size() >= service_.config().max_channels)
    return send(reply(message, false,
                      reason("a connection joins at most " + std::to_string(service_.config().max_channels) +
                             " channels")));
  auto context = service_.authorize(message.topic, joined.wants_changes, joined.is_private, apikey_,
                                    token ? std::optional<std::string_view>(*token) : std::nullopt);
  if (!context) return send(reply(message, false, reason(context.error().message)));
  // Only a join with an access_token gets an expiry; a join on the apikey alone is never closed by
  // the expiry timer.
  if (token) joined.expires = expiry_of(context.value());

  leave(message.topic);  // a second join of the same topic replaces the first
  service_.registry().join(message.topic, shared_from_this(), flag(broadcast, "self"));
  if (joined.wants_changes)
    joined.feed_key = service_.feed().subscribe(weak_from_this(), message.topic,
                                                std::move(bindings.value().first), context.value());
  channels_[message.topic] = joined;
  arm_expiry();
  send(reply(message, true, {{"postgres_changes", std::move(bindings.value().second)}}));
  nlohmann::json presence = config.value("presence", nlohmann::json::object());
  // When presence is enabled, an empty presence_state is sent after the join reply; it carries a
  // null ref because it answers no push.
  if (presence.is_object() && flag(presence, "enabled"))
    send(PhxMessage{message.join_ref, nullptr, message.topic, "presence_state", nlohmann::json::object()});
}

void RealtimeSession::on_leave(const PhxMessage& message) {
  leave(message.topic);
  send(reply(message, true, nlohmann::json::object()));
}

void RealtimeSession::leave(const std::string& topic) {
  auto it = channels_.find(topic);
  if (it == channels_.end()) return;
  // The session is removed from the registry and its feed subscription is cancelled before the
  // entry goes, so nothing keeps sending to a topic the client has left.
  service_.registry().leave(topic, this);
  if (it->second.feed_key) service_.feed().unsubscribe(*it->second.feed_key);
  channels_.erase(it);
}

void RealtimeSession::on_broadcast(const PhxMessage& message, Joined& joined,
                                   std::optional<Broadcast> binary) {
  bool ack = joined.ack;
  Result<Broadcast> broadcast = binary ? Result<Broadcast>(std::move(*binary)) : broadcast_of(message);
  if (!broadcast) return send(reply(message, false, reason(broadcast.error().message)));
  if (auto refused = service_.payload_refusal(broadcast.value()))
    return send(reply(message, false, reason(*refused)));
  // The topic is always the joined one, whatever the broadcast carried; `this` is passed as sender
  // for the registry's fan-out.
  broadcast.value().topic = message.topic;
  service_.broadcast(broadcast.value(), this);
  if (ack) send(reply(message, true, nlohmann::json::object()));
}

void RealtimeSession::on_access_token(const PhxMessage& message, Joined& joined) {
  auto token = text_field(message.payload, "access_token");
  // A message with no access_token is refused like a bad token; either way the channel is closed.
  auto context =
      token ? service_.authorize(message.topic, joined.wants_changes, joined.is_private, apikey_, *token)
            : ApiResult<AuthContext>(api_errors::access_token_required());
  if (context) {
    // On success the feed filters with the new context and the expiry is replaced, even when the
    // new token has none.
    if (joined.feed_key) service_.feed().update_auth(*joined.feed_key, context.value());
    joined.expires = expiry_of(context.value());
    return arm_expiry();
  }
  // A bad token ends the channel: the client sees it closed and joins again with a fresh token.
  close_channel(message.topic, context.error().message);
}

void RealtimeSession::close_channel(const std::string& topic, const std::string& why) {
  auto it = channels_.find(topic);
  if (it == channels_.end()) return;
  // join_ref is copied because leave erases the entry that holds it. The "system" error comes
  // before the leave and phx_close after it; phx_close carries join_ref as both refs.
  nlohmann::json join_ref = it->second.join_ref;
  send(PhxMessage{join_ref,
                  nullptr,
                  topic,
                  "system",
                  {{"status", "error"},
                   {"extension", "system"},
                   {"message", why},
                   {"channel", topic.substr(std::string_view("realtime:").size())}}});
  leave(topic);
  send(PhxMessage{join_ref, join_ref, topic, "phx_close", nlohmann::json::object()});
}

// One timer for the earliest expiry among the joined channels.
void RealtimeSession::arm_expiry() {
  std::optional<int64_t> earliest;
  for (const auto& [topic, joined] : channels_)
    if (joined.expires && (!earliest || *joined.expires < *earliest)) earliest = joined.expires;
  if (!earliest) return void(expiry_.cancel());
  // An expiry already past waits 0 s and fires at once; for example, expires 100 with now 90 waits
  // 10 s.
  int64_t wait = std::max<int64_t>(0, *earliest - now_seconds());
  expiry_.expires_after(std::chrono::seconds(wait));
  expiry_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec && !self->finished_) self->on_expiry();
  });
}

// Topics are collected first because close_channel erases from `channels_`, which would break a
// loop over the map itself. A token whose exp equals now counts as expired.
void RealtimeSession::on_expiry() {
  const int64_t now = now_seconds();
  std::vector<std::string> expired;
  for (const auto& [topic, joined] : channels_)
    if (joined.expires && *joined.expires <= now) expired.push_back(topic);
  for (const auto& topic : expired) close_channel(topic, "Token has expired");
  arm_expiry();
}

void RealtimeSession::send(const PhxMessage& message) {
  // Replies and other session messages always go out as text frames in the client's protocol
  // version.
  enqueue(std::make_shared<WireFrame>(WireFrame{encode_message(vsn_, message), false}));
}

void RealtimeSession::deliver(SharedFrame frame) {
  // Callers on other threads post here, so the queue is only ever touched on the session's
  // executor; the frame itself is shared, not copied per member.
  boost::asio::post(ws_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
    self->enqueue(std::move(frame));
  });
}

void RealtimeSession::enqueue(SharedFrame frame) {
  if (finished_) return;
  size_t bytes = frame->bytes.size();
  // start_write starts a write when none is running, queued adds to a write already in progress,
  // and overflow drops the whole connection rather than dropping one frame. The log names
  // whichever limit was hit.
  switch (queue_.push(std::move(frame), bytes)) {
    case WriteQueue<SharedFrame>::Push::start_write:
      return do_write();
    case WriteQueue<SharedFrame>::Push::queued:
      return;
    case WriteQueue<SharedFrame>::Push::overflow:
      break;
  }
  uint64_t dropped = ++service_.stats().dropped_slow;
  log_line("[cloud] realtime #" + std::to_string(id_) + " dropped: outbound queue over " +
           (queue_.size() >= service_.config().queue_frames
                ? std::to_string(service_.config().queue_frames) + " frames"
                : std::to_string(service_.config().queue_bytes) + " bytes") +
           " (" + std::to_string(dropped) + " slow clients dropped)");
  drop();
}

void RealtimeSession::do_write() {
  // The front frame stays in the queue until its write completes, which keeps the buffer passed to
  // async_write alive.
  const WireFrame& frame = *queue_.front();
  ws_.binary(frame.binary);
  ws_.async_write(boost::asio::buffer(frame.bytes),
                  [self = shared_from_this()](beast::error_code ec, size_t) { self->on_write(ec); });
}

void RealtimeSession::on_write(beast::error_code ec) {
  // written() is called before the error check, so the frame just written leaves the queue even
  // when the write failed.
  bool more = queue_.written();
  if (ec) return finish();
  if (more && !finished_) do_write();
}

void RealtimeSession::drop() {
  finish();
  beast::error_code ignored;
  // Closing the socket makes the pending read and write complete with errors, and their callbacks
  // then end the session's work.
  beast::get_lowest_layer(ws_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(ws_).socket().close(ignored);
}

// Runs once however many paths reach it: it cancels both timers, leaves every channel (registry
// and feed), and clears the queue, after which enqueue ignores new frames.
void RealtimeSession::finish() {
  if (finished_) return;
  finished_ = true;
  heartbeat_.cancel();
  expiry_.cancel();
  while (!channels_.empty()) leave(channels_.begin()->first);
  queue_.clear();
}

}  // namespace crema::cloud
