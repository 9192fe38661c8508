/*
 * Turns a /rest/v1 request into an ApiRequest in a fixed order: the path picks a table or an rpc
 * target and the method picks the action, then the profile, Accept and Prefer headers are read,
 * then each query parameter is applied, then the JSON body is parsed for POST and PATCH. Select
 * lists, orders, filters and logic trees are parsed by the query grammar. Every step returns an
 * ApiError value instead of throwing, so the first failure ends parsing.
 */
#include "api_request.hpp"

#include <charconv>

#include "api_errors.hpp"
#include "bounded_json.hpp"
#include "percent_decode.hpp"
#include "request_fields.hpp"

namespace crema::cloud {
namespace {

// Paths as clients send them: a stray '%' is kept rather than refused.
std::string decode_path(std::string_view text) {
  // Unlike the query string, a '+' in a path stays a literal plus.
  return crema::percent_decode(text, {.plus_is_space = false, .keep_malformed = true}).value();
}

ApiResult<int64_t> non_negative(std::string_view key, std::string_view text) {
  // Rejects anything but a whole non-negative number: "10x" stops short of the end, "-3" parses
  // but is below zero, and "" sets an error code. Each fails as PGRST100 naming "limit parameter"
  // or "offset parameter".
  int64_t value = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0)
    return api_errors::unparsable(std::string(key) + " parameter", text, "expected a non-negative integer");
  return value;
}

Preferences parse_prefer(const Request& request) {
  Preferences prefer;
  // Every Prefer header is read and split on commas, with spaces trimmed from both ends of each
  // token. Unknown tokens are ignored, and a later token of the same kind overrides an earlier
  // one. For example "return=minimal, count=exact" sets minimal and count_exact.
  auto [first, last] = request.equal_range(http::field::prefer);
  for (auto field = first; field != last; ++field) {
    std::string_view text = sv(field->value());
    while (!text.empty()) {
      auto comma = text.find(',');
      std::string_view token = text.substr(0, comma);
      text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
      while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
      while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
      if (token == "return=representation")
        prefer.return_pref = ReturnPreference::representation;
      else if (token == "return=minimal")
        prefer.return_pref = ReturnPreference::minimal;
      else if (token == "return=headers-only")
        prefer.return_pref = ReturnPreference::headers_only;
      else if (token == "count=exact" || token == "count=planned" || token == "count=estimated")
        prefer.count_exact = true;
      else if (token == "resolution=merge-duplicates")
        prefer.resolution = Resolution::merge_duplicates;
      else if (token == "resolution=ignore-duplicates")
        prefer.resolution = Resolution::ignore_duplicates;
      else if (token == "missing=default")
        prefer.missing_default = true;
    }
  }
  return prefer;
}

// GET and HEAD read, and POST inserts; on an rpc path all three call. PATCH and DELETE exist only
// for tables, so on rpc they break out to the 405 naming the method, as does every other verb.
ApiResult<Action> action_for(http::verb method, bool is_rpc) {
  switch (method) {
    case http::verb::get:
    case http::verb::head:
      return is_rpc ? Action::call : Action::read;
    case http::verb::post:
      return is_rpc ? Action::call : Action::insert;
    case http::verb::patch:
      if (!is_rpc) return Action::update;
      break;
    case http::verb::delete_:
      if (!is_rpc) return Action::remove;
      break;
    default:
      break;
  }
  return api_errors::unsupported_method(sv(http::to_string(method)));
}

// A missing profile header means public, and any value other than "public" is refused. GET and
// HEAD check Accept-Profile; writes check Content-Profile.
bool profile_ok(const Request& request, bool reading) {
  auto field = request.find(reading ? "Accept-Profile" : "Content-Profile");
  return field == request.end() || field->value() == "public";
}

// An empty body is {} for a call, so functions without arguments work, and invalid JSON for
// anything else. A missing Content-Type is taken as JSON; one that is present must start with
// application/json.
ApiResult<nlohmann::json> parse_body(const Request& request, Action action) {
  if (request.body().empty()) {
    if (action == Action::call) return nlohmann::json::object();
    return api_errors::invalid_json();
  }
  auto type = request.find(http::field::content_type);
  if (type != request.end() && !type->value().starts_with("application/json"))
    return api_errors::unsupported_media_type(sv(type->value()));
  auto parsed = parse_bounded_json(request.body());
  if (parsed.status == JsonStatus::too_deep) return api_errors::json_too_deep();
  nlohmann::json& body = parsed.value;
  // Only an insert may send an array, and each of its elements must be an object; every other
  // action needs a single object.
  bool shape_ok = body.is_object() || (body.is_array() && action == Action::insert);
  if (body.is_discarded() || !shape_ok) return api_errors::invalid_json();
  if (body.is_array()) {
    for (const auto& row : body) {
      if (!row.is_object()) return api_errors::keys_must_match();
    }
  }
  return std::move(body);
}

// Splits the key prefix on dots into the embed path, so "a.b" becomes ["a","b"]. An empty segment,
// as in ".a" or "a..b", is refused before the order terms are parsed.
ApiResult<EmbedOrder> parse_embed_order(const std::string& path, const std::string& value) {
  EmbedOrder embed;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    // The length is npos for the last segment and dot - start for the others.
    embed.path.push_back(path.substr(start, dot == std::string::npos ? dot : dot - start));
    if (embed.path.back().empty()) return api_errors::unparsable("order", path, "empty embed name");
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  auto terms = parse_order(value);
  if (!terms) return terms.error();
  embed.terms = std::move(terms.value());
  return embed;
}

// The checks run in order: reserved keys first, then "<path>.order" (size > 6 keeps a bare
// ".order" out). For a GET or HEAD rpc, every remaining key is a function argument; otherwise it
// is a column filter. A repeated select, order, limit or offset replaces the earlier one, while
// filters and embed orders add up.
std::optional<ApiError> apply_parameter(ApiRequest& api, const std::string& key, const std::string& value) {
  if (key == "select") {
    auto select = parse_select(value);
    if (!select) return select.error();
    api.select = std::move(select.value());
  } else if (key == "order") {
    auto order = parse_order(value);
    if (!order) return order.error();
    api.order = std::move(order.value());
  } else if (key.size() > 6 && key.ends_with(".order")) {
    auto embed = parse_embed_order(key.substr(0, key.size() - 6), value);
    if (!embed) return embed.error();
    api.embed_order.push_back(std::move(embed.value()));
  } else if (key == "limit" || key == "offset") {
    auto number = non_negative(key, value);
    if (!number) return number.error();
    (key == "limit" ? api.limit : api.offset) = number.value();
  } else if (key == "on_conflict" || key == "columns") {
    auto columns = parse_column_list(value);
    if (!columns) return columns.error();
    if (key == "columns")
      api.columns = std::move(columns.value());
    else
      api.on_conflict = std::move(columns.value());
  } else if (key == "or" || key == "and" || key == "not.or" || key == "not.and") {
    // "or" and "not.or" end in "or", and the "not." prefix negates the whole tree.
    auto tree = parse_logic(key.ends_with("or"), key.starts_with("not."), value);
    if (!tree) return tree.error();
    api.filters.push_back(std::move(tree.value()));
  } else if (key == "apikey") {
    // the gateway key, already checked by the authenticate stage
  } else if (api.action == Action::call && api.read_only) {
    // A repeated argument name keeps the last value.
    api.query_args[key] = value;
  } else {
    auto filter = parse_filter(key, value);
    if (!filter) return filter.error();
    Condition leaf;
    leaf.leaf = std::move(filter.value());
    api.filters.push_back(std::move(leaf));
  }
  return std::nullopt;
}

}  // namespace

ApiResult<ApiRequest> parse_api_request(const Request& request, std::string_view path,
                                        std::string_view query) {
  // After the leading slash and any "rpc/" are stripped, one non-empty segment must remain.
  // "/rpc/add_one" gives target add_one, while "/roasts/1" and "/rpc/" are invalid paths.
  if (path.starts_with("/")) path.remove_prefix(1);
  bool is_rpc = path.starts_with("rpc/");
  if (is_rpc) path.remove_prefix(4);
  if (path.empty() || path.find('/') != std::string_view::npos) return api_errors::invalid_path();

  auto action = action_for(request.method(), is_rpc);
  if (!action) return action.error();
  ApiRequest api;
  api.action = action.value();
  // HEAD keeps the read or call action and is only flagged, so it runs like GET.
  api.head = request.method() == http::verb::head;
  api.read_only = request.method() == http::verb::get || api.head;
  // Decoding happens after the one-segment check, so a percent-encoded '/' passes that check and
  // becomes part of the name.
  api.target = decode_path(path);
  if (!profile_ok(request, api.read_only)) return api_errors::schema_not_public();

  auto accept = request.find(http::field::accept);
  api.single_object = accept != request.end() &&
                      accept->value().find("application/vnd.pgrst.object") != std::string_view::npos;
  api.prefer = parse_prefer(request);
  // The default select is '*'; a select parameter replaces this whole list.
  api.select.push_back(SelectItem{SelectItem::Kind::star, "", "", "", false, {}});

  // Parameters are applied in query order, and the first error is returned.
  for (const auto& [key, value] : decode_query(query)) {
    if (auto error = apply_parameter(api, key, value)) return *error;
  }
  // GET, HEAD and DELETE carry no body, and body stays null for them; POST and PATCH must send
  // one.
  if (!api.read_only && api.action != Action::remove) {
    auto body = parse_body(request, api.action);
    if (!body) return body.error();
    api.body = std::move(body.value());
  }
  return api;
}

}  // namespace crema::cloud
