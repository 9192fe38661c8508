// The baseline of the realtime benchmark: the least a Beast WebSocket fan-out server does. Every message a
// connection sends goes to every other connection; no protocol, no authentication, one write queue each.
// usage: realtime-baseline PORT THREADS   (prints "listening on PORT")
// clang-format off
#include <utility>  // before Boost: std::exchange with C++20
// clang-format on
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// Sessions hold this type by shared_ptr, so it is declared ahead of Room, whose member set names
// it.
class Session;

// The joined sessions. The mutex guards the set because sessions on different strands, run by
// different io threads, insert, erase and copy it.
struct Room {
  std::mutex mutex;
  std::set<std::shared_ptr<Session>> members;
};

// A session stays alive through the shared_ptr captured by each pending handler and by its entry
// in the room; after leave erases it and no handler is pending, it is destroyed.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Room& room) : ws_(std::move(socket)), room_(room) {}

  void run() {
    ws_.async_accept([self = shared_from_this()](beast::error_code ec) {
      // A session joins the room only after its WebSocket handshake succeeds, so deliver only
      // reaches sessions that have been accepted.
      if (ec) return;
      {
        std::lock_guard lock(self->room_.mutex);
        self->room_.members.insert(self);
      }
      self->read();
    });
  }

  void deliver(std::shared_ptr<const std::string> frame) {
    // Other sessions call deliver from their own threads. Posting onto this session's strand keeps
    // queue_ touched only there.
    net::post(ws_.get_executor(), [self = shared_from_this(), frame = std::move(frame)] {
      self->queue_.push_back(frame);
      // A queue of exactly one means no write is in flight, so a new chain starts; otherwise the
      // running chain sends this frame later.
      if (self->queue_.size() == 1) self->write();
    });
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->leave();
      // One shared copy of the message serves every receiver. The buffer is emptied before the
      // next read, otherwise the next message would be appended to this one.
      auto frame = std::make_shared<const std::string>(beast::buffers_to_string(self->buffer_.data()));
      self->buffer_.consume(self->buffer_.size());
      std::vector<std::shared_ptr<Session>> others;
      {
        std::lock_guard lock(self->room_.mutex);
        // Members are copied under the lock and delivered to outside it, so the lock is not held
        // while posting to each peer.
        others.assign(self->room_.members.begin(), self->room_.members.end());
      }
      for (auto& other : others)
        if (other != self) other->deliver(frame);
      self->read();
    });
  }

  void write() {
    ws_.text(true);
    // The frame stays at the front until the write completes because async_write refers to its
    // bytes.
    ws_.async_write(net::buffer(*queue_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
      self->queue_.pop_front();
      if (ec) return;
      if (!self->queue_.empty()) self->write();
    });
  }

  void leave() {
    std::lock_guard lock(room_.mutex);
    room_.members.erase(shared_from_this());
  }

  websocket::stream<beast::tcp_stream> ws_;
  Room& room_;
  beast::flat_buffer buffer_;
  std::deque<std::shared_ptr<const std::string>> queue_;
};

void accept(tcp::acceptor& acceptor, net::io_context& io, Room& room) {
  // Each accepted socket gets its own strand, so a session's handlers never run concurrently, even
  // with several io threads.
  acceptor.async_accept(net::make_strand(io), [&](beast::error_code ec, tcp::socket socket) {
    if (!ec) std::make_shared<Session>(std::move(socket), room)->run();
    // The accept is re-armed after every completion, error or not.
    accept(acceptor, io, room);
  });
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: realtime-baseline PORT THREADS\n";
    return 2;
  }
  // A THREADS value that atoi reads as 0 or below becomes 1.
  int threads = std::max(1, std::atoi(argv[2]));
  net::io_context io(threads);
  tcp::acceptor acceptor(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), std::atoi(argv[1])));
  Room room;
  accept(acceptor, io, room);
  net::signal_set signals(io, SIGINT, SIGTERM);
  // Stopping the context makes every io.run return, so the joins below finish.
  signals.async_wait([&](beast::error_code, int) { io.stop(); });
  std::cerr << "listening on " << acceptor.local_endpoint().port() << std::endl;
  std::vector<std::thread> runners;
  // The main thread is the last runner, which is why the count starts at 1: THREADS 4 gives three
  // extra threads plus main.
  for (int i = 1; i < threads; ++i) runners.emplace_back([&] { io.run(); });
  io.run();
  for (auto& t : runners) t.join();
  return 0;
}
