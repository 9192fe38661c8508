// Kaleido messages as text: a request "{[TAG]}" or "{[TAG VALUE]}" ending in a newline, and a reply "{SID}"
// or
// "{SID,TAG:VALUE,…}". Pure; the link decides what to send and which reply it waits for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crema::bridge::kaleido {

std::string request(std::string_view tag, std::string_view value = {});

struct Reply {
  int sid = 0;
  std::vector<std::pair<std::string, std::string>> pairs;

  const std::string* text(std::string_view tag) const;
  std::optional<double> number(std::string_view tag) const;
};

// A value as a number; nothing when it is not one.
std::optional<double> number(std::string_view value);

// Nothing for a message that is not a reply (no braces, a SID that is no number, a pair without ':').
std::optional<Reply> parse_reply(std::string_view message);

}  // namespace crema::bridge::kaleido
