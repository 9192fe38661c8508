// The project's long-lived keys: the anon key the page ships with and the service key for trusted tools.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace crema::cloud {

// HS256 token {"role":role,"iss":"crema-cloud","iat":now,"exp":now + 10 years}.
std::string make_api_key(std::string_view role, std::string_view secret, int64_t now);

}  // namespace crema::cloud
