// The HTTP message types every handler speaks; handlers are plain functions of a request.
#pragma once

#include <boost/beast/http.hpp>
#include <string_view>
#include <utility>  // before Boost: std::exchange with C++20

namespace crema::cloud {

namespace http = boost::beast::http;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// The listener writes the connection's peer address under this header, replacing whatever a client sent.
inline constexpr std::string_view kPeerHeader = "X-Crema-Peer";

// Beast 1.74 hands out boost::string_view.
inline std::string_view sv(boost::beast::string_view s) {
  return {s.data(), s.size()};
}

}  // namespace crema::cloud
