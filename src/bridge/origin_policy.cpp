/*
 * Decides which Origin headers may open the bridge socket. An origin must already be in normalized
 * form, then match either the local-http pattern or the list built at construction: the desktop
 * origin, the configured origins and the web site.
 */
#include "origin_policy.hpp"

#include <algorithm>
#include <cctype>
#include <regex>

#ifndef CREMA_WEB_SITE
#define CREMA_WEB_SITE "http://127.0.0.1:54321"
#endif

namespace crema::bridge {

const char kBuiltWebSite[] = CREMA_WEB_SITE;

namespace {

constexpr char kDesktopOrigin[] = "crema://app";

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool local_http(const std::string& origin) {
  static const std::regex pattern(R"(^http://(localhost|127\.0\.0\.1)(:[0-9]{1,5})?$)");
  return std::regex_match(origin, pattern);
}

}  // namespace

std::string OriginPolicy::normalize(const std::string& url_or_origin) {
  const size_t scheme_end = url_or_origin.find("://");
  // No "://", or nothing before it, means no scheme, as in "crema.example" or "://x".
  if (scheme_end == std::string::npos || scheme_end == 0) return "";
  // Cuts at the first slash, query or fragment after "://"; when there is none, host_end is npos
  // and the whole text is kept.
  const size_t host_end = url_or_origin.find_first_of("/?#", scheme_end + 3);
  std::string origin = lower(url_or_origin.substr(0, host_end));
  if (origin.size() == scheme_end + 3) return "";
  return origin;
}

OriginPolicy::OriginPolicy(const std::vector<std::string>& extra_origins, const std::string& web_site) {
  allowed_.push_back(kDesktopOrigin);
  std::vector<std::string> entries = extra_origins;
  entries.push_back(web_site);
  for (const std::string& entry : entries) {
    std::string origin = normalize(entry);
    if (!origin.empty()) allowed_.push_back(std::move(origin));
  }
}

bool OriginPolicy::allows(const std::optional<std::string>& origin) const {
  if (!origin) return true;
  // Browsers send exactly scheme://host[:port]; anything else is not a page we serve.
  const std::string given = lower(*origin);
  // An origin with a path, query or fragment normalizes to something shorter and is refused, and
  // so is "null", which normalizes to empty. "" survives this check but matches neither the
  // pattern nor any entry.
  if (given != normalize(given)) return false;
  return local_http(given) || std::find(allowed_.begin(), allowed_.end(), given) != allowed_.end();
}

}  // namespace crema::bridge
