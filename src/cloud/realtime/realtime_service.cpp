/*
 * Admits realtime WebSocket clients and serves the REST broadcast route, and it owns the shared
 * pieces that sessions use. The listener's handler sends change notices to the feed and every
 * other notice to the relay. upgrade checks Origin, apikey, protocol version and per-address
 * capacity in that order, then hands the socket to a RealtimeSession that holds an AddressSlot.
 * Sessions call back into authorize, payload_refusal and broadcast. broadcast sends to local
 * members through the registry and to other instances through the relay.
 */
#include "realtime_service.hpp"

#include "api_errors.hpp"
#include "bounded_json.hpp"
#include "jwt.hpp"
#include "realtime_session.hpp"
#include "request_fields.hpp"

namespace crema::cloud {
namespace {

// Every refusal also ends the HTTP connection, so a refused upgrade does not leave the socket
// open.
Response refusal(const Request& request, http::status status, const std::string& message) {
  Response response = json_answer(request, static_cast<unsigned>(status), {{"message", message}});
  response.keep_alive(false);
  return response;
}

std::optional<std::string_view> bearer(const Request& request) {
  auto authorization = header(request, http::field::authorization);
  return authorization ? bearer_token(*authorization) : std::nullopt;
}

}  // namespace

// operator[] creates a zero entry for a new address. With the default limit of 1000, the 1000th
// open connection is admitted and the 1001st is refused until one closes.
bool AddressCounter::try_add(const std::string& address) {
  std::lock_guard lock(mutex_);
  size_t& open = open_[address];
  if (open >= limit_) return false;
  ++open;
  return true;
}

void AddressCounter::remove(const std::string& address) {
  std::lock_guard lock(mutex_);
  auto it = open_.find(address);
  if (it == open_.end()) return;
  // The entry is erased when it drops to zero, so the map holds only addresses with open
  // connections; removing an unknown address does nothing.
  if (--it->second == 0) open_.erase(it);
}

bool topic_needs_user(std::string_view topic, bool wants_changes, bool is_private) {
  // For example, "realtime:live:abc" with no changes and not private needs no user, while
  // "realtime:room1" always needs one.
  return wants_changes || is_private || !topic.starts_with("realtime:live:");
}

RealtimeService::RealtimeService(RealtimeConfig config, Authenticator& auth)
    : config_(std::move(config)),
      auth_(auth),
      feed_(config_.conninfo, config_.statement_timeout_ms),
      relay_(config_.conninfo, registry_, config_.max_message_bytes()),
      listener_(config_.conninfo, {std::string(kChangesChannel), std::string(kBroadcastChannel)},
                [this](std::string_view channel, std::string_view payload) {
                  // The listener calls this on its own thread, so the feed and relay receive
                  // notices off the I/O threads.
                  if (channel == kChangesChannel)
                    feed_.on_notice(payload);
                  else
                    relay_.on_notice(payload);
                }),
      addresses_(config_.max_connections_per_address) {}

// The listener is started first: if its connection fails, start returns before the feed and relay
// are started.
Result<Unit> RealtimeService::start() {
  auto listening = listener_.start();
  if (!listening) return listening;
  feed_.start();
  relay_.start();
  return Unit{};
}

void RealtimeService::stop() {
  // The listener is stopped first so that no notice reaches the feed or relay after they have
  // stopped.
  listener_.stop();
  feed_.stop();
  relay_.stop();
}

ApiResult<AuthContext> RealtimeService::authorize(std::string_view topic, bool wants_changes, bool is_private,
                                                  std::string_view apikey,
                                                  std::optional<std::string_view> token) {
  std::optional<std::string> authorization;
  // The bare token is given the "Bearer " prefix so that authenticate gets it in the same form as
  // an Authorization header.
  if (token) authorization = "Bearer " + std::string(*token);
  auto context = auth_.authenticate(apikey, authorization, now_seconds());
  if (!context) return context;
  // A valid but anonymous context is still refused on a topic that needs a signed-in user.
  if (topic_needs_user(topic, wants_changes, is_private) && context.value().anonymous())
    return api_errors::channel_needs_user();
  return context;
}

std::optional<std::string> RealtimeService::payload_refusal(const Broadcast& broadcast) const {
  // Size is checked first and applies to raw payloads too; raw payloads skip the JSON checks
  // below. With the default limit, 262144 bytes pass and 262145 are refused.
  if (broadcast.payload.size() > config_.max_payload_bytes)
    return "payload is larger than " + std::to_string(config_.max_payload_bytes) + " bytes";
  if (!broadcast.json) return std::nullopt;
  switch (check_bounded_json(broadcast.payload)) {
    case JsonStatus::ok:
      return std::nullopt;
    case JsonStatus::too_deep:
      return "payload is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
    case JsonStatus::invalid:
      break;
  }
  return "payload is not JSON";
}

void RealtimeService::broadcast(const Broadcast& broadcast, const Member* sender) {
  registry_.broadcast(broadcast, sender);
  relay_.publish(broadcast);
}

std::optional<Response> RealtimeService::upgrade(const Request& request,
                                                 boost::asio::ip::tcp::socket& socket) {
  // A request with no Origin header passes; only an Origin that is present and not in the set is
  // refused.
  if (auto origin = header(request, http::field::origin); origin && !origins_.contains(std::string(*origin)))
    return refusal(request, http::status::forbidden, "origin not allowed");
  std::string_view target = sv(request.target());
  auto mark = target.find('?');
  std::string apikey;
  std::string version = "1.0.0";
  if (mark != std::string_view::npos) {
    // Only apikey and vsn are read; when a key repeats, the last value wins. A missing vsn means
    // 1.0.0.
    for (auto& [key, value] : decode_query(target.substr(mark + 1))) {
      if (key == "apikey") apikey = value;
      if (key == "vsn") version = value;
    }
  }
  // The key first: nothing a caller without one sends is looked at further. The version is never echoed.
  auto key = auth_.authenticate(apikey, std::nullopt, now_seconds());
  if (!key) return refusal(request, http::status::unauthorized, key.error().message);
  if (version != "1.0.0" && version != "2.0.0")
    return refusal(request, http::status::bad_request, "unsupported vsn: use 1.0.0 or 2.0.0");
  // The peer address comes from kPeerHeader; requests without it share the empty-string entry and
  // its one limit.
  std::string address(header(request, kPeerHeader).value_or(""));
  if (!addresses_.try_add(address)) {
    ++stats_.refused_busy_address;
    return refusal(request, http::status::too_many_requests,
                   "too many realtime connections from this address");
  }
  // The session owns the slot, so the address's count goes down when the session object is
  // destroyed.
  auto slot = std::make_unique<AddressSlot>(addresses_, std::move(address));
  auto session =
      std::make_shared<RealtimeSession>(std::move(socket), *this, version == "2.0.0" ? Vsn::v2 : Vsn::v1,
                                        std::move(apikey), next_session_id_++, std::move(slot));
  session->run(request);
  return std::nullopt;
}

Response RealtimeService::handle(const Request& request, std::string_view path, std::string_view query) {
  if (path == "/api/broadcast" && request.method() == http::verb::post)
    return broadcast_over_http(request, query);
  return json_answer(request, 404, {{"message", "not found"}});
}

// Every message is validated, authorised and size-checked before any of them is sent. The first
// failure returns 400, 401 or 413 and nothing is broadcast; only a fully accepted batch goes out,
// and the answer is then 202.
Response RealtimeService::broadcast_over_http(const Request& request, std::string_view query) {
  auto apikey = request_apikey(request, query);
  auto token = bearer(request);
  auto parsed = parse_bounded_json(request.body());
  if (parsed.status == JsonStatus::too_deep)
    return json_answer(
        request, 400,
        {{"message", "body is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep"}});
  const nlohmann::json& body = parsed.value;
  if (!body.is_object() || !body.contains("messages") || !body["messages"].is_array())
    return json_answer(request, 400, {{"message", "body must be {messages:[…]}"}});
  std::vector<Broadcast> accepted;
  for (const auto& message : body["messages"]) {
    if (!message.is_object() || !message.contains("topic") || !message["topic"].is_string() ||
        !message.contains("event") || !message["event"].is_string())
      return json_answer(request, 400, {{"message", "every message needs topic and event"}});
    // The client names the topic without its prefix: "live:abc" becomes "realtime:live:abc", so
    // both rules, live-topic access and authorisation, see the full topic.
    std::string topic = "realtime:" + message["topic"].get<std::string>();
    auto flag = message.find("private");
    bool is_private = flag != message.end() && flag->is_boolean() && flag->get<bool>();
    // HTTP broadcasts never ask for database changes, so wants_changes is false; the private flag
    // counts only when it is a boolean true.
    auto context = authorize(topic, false, is_private, apikey.value_or(""), token);
    if (!context) return json_answer(request, 401, {{"message", context.error().message}});
    auto payload = message.find("payload");
    Broadcast broadcast{std::move(topic), message["event"].get<std::string>(),
                        payload == message.end() ? "{}" : dump_json(*payload), true};
    if (auto refused = payload_refusal(broadcast)) return json_answer(request, 413, {{"message", *refused}});
    accepted.push_back(std::move(broadcast));
  }
  // A null sender excludes no local member from the fan-out.
  for (const auto& b : accepted) broadcast(b, nullptr);
  return json_answer(request, 202, nlohmann::json::object());
}

}  // namespace crema::cloud
