// signin_vs_hash: a password sign-in (POST /auth/v1/token?grant_type=password over a kept-alive loopback
// connection) against one bare Argon2id verification with the server's parameters, measured interleaved in
// one run. The figure is the median of the per-round ratios: the two halves of a round run back to back, so a
// burst of load from elsewhere on this shared machine hits both alike. It shows the cost of everything around
// the hash. The server runs with its shipped limits: the client moves to another loopback source address
// before one address reaches the per-address sign-in limit, between rounds, as separate users would.
#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>  // before Boost: std::exchange with C++20
#include <vector>

#include "password_hasher.hpp"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Args {
  std::string host = "127.0.0.1";
  std::string port;
  std::string apikey;
  int rounds = 30;
};

// Sign-ins one source address makes before the client moves on; below the server's 60 per 5 minutes.
constexpr int kSignInsPerAddress = 50;

class Client {
 public:
  Client(const Args& args, const std::string& from) : args_(args), stream_(io_) {
    tcp::resolver resolver(io_);
    auto server = *resolver.resolve(args.host, args.port).begin();
    stream_.socket().open(tcp::v4());
    stream_.socket().bind(tcp::endpoint(boost::asio::ip::make_address(from), 0));
    stream_.connect(server.endpoint());
    stream_.socket().set_option(tcp::no_delay(true));
  }

  http::response<http::string_body> post(const std::string& target, const nlohmann::json& body) {
    http::request<http::string_body> request{http::verb::post, target, 11};
    request.set(http::field::host, args_.host);
    request.set("apikey", args_.apikey);
    request.set(http::field::authorization, "Bearer " + args_.apikey);
    request.set(http::field::content_type, "application/json;charset=UTF-8");
    request.set("X-Supabase-Api-Version", "2024-01-01");
    request.body() = body.dump();
    request.prepare_payload();
    http::write(stream_, request);
    http::response<http::string_body> response;
    http::read(stream_, buffer_, response);
    return response;
  }

 private:
  const Args& args_;
  boost::asio::io_context io_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Args parse(int argc, char** argv) {
  Args args;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--port")
      args.port = argv[i + 1];
    else if (flag == "--apikey")
      args.apikey = argv[i + 1];
    else if (flag == "--rounds")
      args.rounds = std::stoi(argv[i + 1]);
  }
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  Args args = parse(argc, argv);
  if (args.port.empty() || args.apikey.empty() || args.rounds < 3) {
    std::cerr << "usage: crema-accounts-bench --port N --apikey KEY [--rounds N]\n";
    return 2;
  }
  const std::string email = "bench-" + std::to_string(::getpid()) + "@bench.example";
  const std::string password = "bench password 1";
  int address = 1;
  auto next_address = [&address] { return "127.0.2." + std::to_string(address++); };
  std::optional<Client> client;
  client.emplace(args, next_address());
  auto signed_up = client->post("/auth/v1/signup", {{"email", email}, {"password", password}});
  if (signed_up.result_int() != 200) {
    std::cerr << "sign-up failed: " << signed_up.result_int() << " " << signed_up.body() << "\n";
    return 1;
  }
  auto hash = crema::cloud::hash_password(password);
  if (!hash) return 1;

  std::vector<double> signin_ms, verify_ms, ratios;
  for (int i = -3; i < args.rounds; ++i) {  // three rounds of warm-up
    if ((i + 3) % kSignInsPerAddress == kSignInsPerAddress - 1) client.emplace(args, next_address());
    auto t0 = Clock::now();
    auto response =
        client->post("/auth/v1/token?grant_type=password", {{"email", email}, {"password", password}});
    auto t1 = Clock::now();
    if (response.result_int() != 200) {
      std::cerr << "sign-in failed: " << response.result_int() << " " << response.body() << "\n";
      return 1;
    }
    bool verified = crema::cloud::verify_password(hash.value(), password);
    auto t2 = Clock::now();
    if (!verified) return 1;
    if (i < 0) continue;
    signin_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    verify_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    ratios.push_back(signin_ms.back() / verify_ms.back());
  }
  double signin = median(signin_ms);
  double verify = median(verify_ms);
  std::fprintf(stderr, "sign-in median %.2f ms, bare Argon2id verification median %.2f ms, %d rounds\n",
               signin, verify, args.rounds);
  std::printf("bench signin_vs_hash: %.3f x (goal <= 1.15)\n", median(ratios));
  return 0;
}
