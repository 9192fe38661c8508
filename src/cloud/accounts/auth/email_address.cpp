/*
 * Checks the shape of an e-mail address in layers. plausible_email splits at the single '@'.
 * valid_local checks the part before it. valid_domain checks the top-level label and then each
 * dot-separated label through valid_label. trimmed and lower_ascii are byte-level normalisers that
 * the cookie and origin helpers also use.
 */
#include "email_address.hpp"

#include <cctype>

namespace crema::cloud {
namespace {

constexpr std::string_view kLocalSpecials = "!#$%&'*+/=?^_`{|}~.-";

bool local_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || kLocalSpecials.find(c) != std::string_view::npos;
}

bool valid_local(std::string_view local) {
  // A local part may not start or end with a dot or hold two in a row, so ".user" and "us..er"
  // both fail.
  if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.') return false;
  if (local.find("..") != std::string_view::npos) return false;
  for (char c : local) {
    if (!local_char(c)) return false;
  }
  return true;
}

bool valid_label(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  for (char c : label) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  return true;
}

bool valid_domain(std::string_view domain) {
  auto last_dot = domain.rfind('.');
  if (last_dot == std::string_view::npos || domain.size() > 253) return false;
  std::string_view top = domain.substr(last_dot + 1);
  // The last label must be at least two letters, so "example.c", "example.123" and a dotless
  // "localhost" fail before the label loop runs.
  if (top.size() < 2) return false;
  for (char c : top) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  }
  size_t start = 0;
  // The `<=` lets the label after the last dot be checked too; start then moves past size and the
  // loop ends.
  while (start <= domain.size()) {
    size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) dot = domain.size();
    if (!valid_label(domain.substr(start, dot - start))) return false;
    start = dot + 1;
  }
  return true;
}

}  // namespace

bool plausible_email(std::string_view address) {
  if (address.size() > 254) return false;
  auto at = address.find('@');
  if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) return false;
  return valid_local(address.substr(0, at)) && valid_domain(address.substr(at + 1));
}

std::string trimmed(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace crema::cloud
