// The HTTP message types every handler speaks; handlers are plain functions of a request.
#pragma once

#include <boost/beast/http.hpp>
#include <string_view>
#include <utility>  // before Boost: std::exchange with C++20
#include <variant>

namespace crema::cloud {

namespace http = boost::beast::http;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
// A file sent from its open descriptor a chunk at a time, never held whole in memory.
using FileResponse = http::response<http::file_body>;
// What a route answers: most answers are built in memory; public files are streamed.
using Reply = std::variant<Response, FileResponse>;

// The listener writes the client's address under this header (the peer, or for a trusted proxy the client it
// names), replacing whatever a client sent.
inline constexpr std::string_view kPeerHeader = "X-Crema-Peer";

// Beast 1.74 hands out boost::string_view.
inline std::string_view sv(boost::beast::string_view s) {
  return {s.data(), s.size()};
}

}  // namespace crema::cloud
