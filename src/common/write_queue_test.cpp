/*
 * Tests WriteQueue with shared_ptr frames, whose lifetimes show when the queue lets a frame go.
 */
#include "write_queue.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace crema {
namespace {

using Queue = WriteQueue<std::shared_ptr<std::string>>;

std::shared_ptr<std::string> frame(size_t bytes) {
  return std::make_shared<std::string>(bytes, 'x');
}

TEST(WriteQueue, StartsOneWriteAndChainsTheRest) {
  Queue queue({1000, 10});
  EXPECT_EQ(queue.push(frame(10), 10), Queue::Push::start_write);
  EXPECT_EQ(queue.push(frame(20), 20), Queue::Push::queued);
  EXPECT_EQ(queue.front()->size(), 10u);
  EXPECT_TRUE(queue.written());
  EXPECT_EQ(queue.front()->size(), 20u);
  // The second completion empties the queue, so written() reports nothing more to write and the
  // byte count falls back to 0; the next push then starts a fresh write.
  EXPECT_FALSE(queue.written());
  EXPECT_FALSE(queue.writing());
  EXPECT_EQ(queue.bytes(), 0u);
  EXPECT_EQ(queue.push(frame(5), 5), Queue::Push::start_write);
}

TEST(WriteQueue, RefusesWhatWouldPassEitherLimit) {
  struct Case {
    Queue::Limits limits;
    size_t first, second;
    Queue::Push expected;
  };
  // 60 + 40 = 100 still fits within 100 bytes, but 60 + 41 = 101 does not. A one-frame limit
  // refuses any second frame, and a refused 101-byte first frame leaves nothing queued.
  const Case cases[] = {
      {{100, 10}, 60, 40, Queue::Push::queued},
      {{100, 10}, 60, 41, Queue::Push::overflow},
      {{100, 1}, 1, 1, Queue::Push::overflow},
      {{100, 10}, 101, 1, Queue::Push::start_write},  // the first refused leaves the queue idle
  };
  for (const auto& c : cases) {
    Queue queue(c.limits);
    queue.push(frame(c.first), c.first);
    EXPECT_EQ(queue.push(frame(c.second), c.second), c.expected) << c.first << "+" << c.second;
  }
}

TEST(WriteQueue, ClearingKeepsTheFrameBeingWritten) {
  Queue queue({1000, 10});
  queue.push(frame(10), 10);
  queue.push(frame(20), 20);
  queue.push(frame(30), 30);
  // The queue holds the only shared_ptr to each frame, so this weak_ptr expires exactly when the
  // queue drops the frame being written.
  std::weak_ptr<std::string> in_flight = queue.front();
  queue.clear();
  ASSERT_FALSE(in_flight.expired());
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue.bytes(), 10u);
  EXPECT_FALSE(queue.written());
  EXPECT_TRUE(in_flight.expired());
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_FALSE(queue.written());  // a late completion on an empty queue is harmless
}

}  // namespace
}  // namespace crema
