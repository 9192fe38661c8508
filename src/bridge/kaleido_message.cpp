/*
 * Builds Kaleido request strings and parses reply text into a status number and ordered tag/value
 * pairs, with a strict number reader shared by both. A reply is stripped of surrounding whitespace
 * and braces, then split on commas: the first part must be a number and each later part is split
 * at its first colon. Reply::text finds the first pair with a tag, and Reply::number reads that
 * pair's value as a number.
 */
#include "kaleido_message.hpp"

#include <charconv>
#include <cmath>

namespace crema::bridge::kaleido {
namespace {

std::string_view trimmed(std::string_view text) {
  // Only space, tab, CR and LF count as whitespace.
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<double> number(std::string_view text) {
  text = trimmed(text);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole trimmed text must be consumed and the value must be finite, so "12x" fails, and
  // "nan", which from_chars does accept, is rejected.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string request(std::string_view tag, std::string_view value) {
  std::string text = "{[" + std::string(tag);
  // An empty value gives the bare form: request("PI") is "{[PI]}\n" and request("HP", "65") is
  // "{[HP 65]}\n".
  if (!value.empty()) text += " " + std::string(value);
  return text + "]}\n";
}

// Returns a pointer into pairs, valid only while this Reply lives and pairs is unchanged. With
// duplicate tags, the first one wins.
const std::string* Reply::text(std::string_view tag) const {
  for (const auto& [key, value] : pairs) {
    if (key == tag) return &value;
  }
  return nullptr;
}

std::optional<double> Reply::number(std::string_view tag) const {
  const std::string* value = text(tag);
  return value ? kaleido::number(*value) : std::nullopt;
}

std::optional<Reply> parse_reply(std::string_view message) {
  // Some firmware ends a frame with a newline; the braces still mark the reply.
  message = trimmed(message);
  // Fewer than two characters cannot hold both braces, so "" and "0,BT:1" fail here.
  if (message.size() < 2 || message.front() != '{' || message.back() != '}') return std::nullopt;
  message = message.substr(1, message.size() - 2);
  Reply reply;
  size_t at = 0;
  for (bool first = true;; first = false) {
    const size_t comma = message.find(',', at);
    // With no comma left, a count of npos takes the rest of the text.
    const std::string_view part = message.substr(at, comma == std::string_view::npos ? comma : comma - at);
    if (first) {
      const std::optional<double> sid = number(part);
      // Bounding the status at 1e6 keeps the later int conversion in range. An empty status, as in
      // "{}", is not a number, so that reply is rejected.
      if (!sid || std::fabs(*sid) > 1e6) return std::nullopt;
      // The status is rounded: "2.6" becomes 3 and "0.0" becomes 0.
      reply.sid = static_cast<int>(std::lround(*sid));
    } else {
      // The split is at the first colon, so a value may itself contain colons. A part with no
      // colon, as in "{0,BT}", rejects the whole reply.
      const size_t colon = part.find(':');
      if (colon == std::string_view::npos) return std::nullopt;
      reply.pairs.emplace_back(std::string(trimmed(part.substr(0, colon))),
                               std::string(trimmed(part.substr(colon + 1))));
    }
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return reply;
}

}  // namespace crema::bridge::kaleido
