#include "http_server.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace crema::cloud {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Larger than the socket buffers on both sides together, so most of it is written while the client reads.
constexpr size_t kBodyBytes = 24 * 1024 * 1024;

std::string patterned(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7 + i / 4096) % 251);
  return text;
}

// A server whose read and write deadlines are one second, answering `/memory` from a string and `/file` from
// a file holding the same bytes.
class HttpServerWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = fs::temp_directory_path() / ("crema-http-server-" + std::to_string(::getpid()));
    std::ofstream(file_, std::ios::binary) << body_;
    ServerLimits limits;
    limits.read_timeout = 1s;
    limits.write_stall_timeout = 1s;
    server_.emplace(
        io_,
        [this](const Request& request) -> Reply {
          if (request.target() == "/file") {
            FileResponse response{http::status::ok, request.version()};
            boost::beast::error_code ec;
            response.body().open(file_.c_str(), boost::beast::file_mode::scan, ec);
            EXPECT_FALSE(ec) << ec.message();
            response.keep_alive(false);
            response.prepare_payload();
            return response;
          }
          Response response{http::status::ok, request.version()};
          response.body() = body_;
          response.keep_alive(false);
          response.prepare_payload();
          return response;
        },
        limits);
    auto bound = server_->start(tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    ASSERT_TRUE(bound) << bound.error().message;
    port_ = bound.value().port();
    runner_ = std::thread([this] { io_.run(); });
  }

  void TearDown() override {
    io_.stop();
    runner_.join();
    fs::remove(file_);
  }

  // Sends GET `target`, waits `stall` before reading anything, then reads at most 128 KiB every 10 ms until
  // the server closes; answers the bytes after the header.
  std::string fetch_slowly(const std::string& target, std::chrono::milliseconds stall) {
    net::io_context io;
    tcp::socket socket(io);
    socket.open(tcp::v4());
    // A small receive window keeps the kernel from taking the whole answer off the server's hands at once.
    socket.set_option(net::socket_base::receive_buffer_size(64 * 1024));
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_));
    net::write(socket, net::buffer("GET " + target + " HTTP/1.1\r\nHost: test\r\n\r\n"));
    std::this_thread::sleep_for(stall);
    std::string received;
    std::vector<char> chunk(128 * 1024);
    boost::system::error_code ec;
    while (!ec) {
      received.append(chunk.data(), socket.read_some(net::buffer(chunk), ec));
      std::this_thread::sleep_for(10ms);
    }
    auto end_of_header = received.find("\r\n\r\n");
    return end_of_header == std::string::npos ? std::string() : received.substr(end_of_header + 4);
  }

  std::string body_ = patterned(kBodyBytes);
  fs::path file_;
  net::io_context io_;
  std::optional<HttpServer> server_;
  std::thread runner_;
  unsigned short port_ = 0;
};

TEST_F(HttpServerWrites, ALargeAnswerReachesASlowReaderWholeFromMemoryAndFromAFile) {
  // Reading takes about two seconds, twice the server's deadlines: only a deadline per piece lets it finish.
  for (const std::string target : {"/memory", "/file"}) {
    std::string body = fetch_slowly(target, 0ms);
    EXPECT_EQ(body.size(), kBodyBytes) << target;
    EXPECT_TRUE(body == body_) << target << ": the bytes differ";
  }
}

TEST_F(HttpServerWrites, DropsAClientThatStopsReading) {
  std::string body = fetch_slowly("/memory", 2500ms);
  EXPECT_LT(body.size(), kBodyBytes);
}

}  // namespace
}  // namespace crema::cloud
