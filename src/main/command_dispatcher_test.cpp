/*
 * Drives CommandDispatcher with small registries and records every sink call in Answers. One test
 * checks that each envelope gets exactly one answer with the expected text and handler run count.
 * Another checks that a job dropped unrun by a stopping TaskQueue is still rejected. A third
 * checks that command-thread calls queue in order on one thread while worker-pool calls run beside
 * them.
 */
#include "command_dispatcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "task_queue.hpp"

namespace crema::host {
namespace {

using nlohmann::json;

// Every answer the page would get, in arrival order, by call id.
class Answers {
 public:
  // Each sink logs its call id with either the value's JSON dump or "error: " plus the message,
  // then wakes any waiter.
  ReplySink sink(std::string id) {
    return [this, id](Result<json> result) {
      std::lock_guard lock(mutex_);
      log_.emplace_back(id, result ? result.value().dump() : "error: " + result.error().message);
      changed_.notify_all();
    };
  }

  std::vector<std::pair<std::string, std::string>> log() {
    std::lock_guard lock(mutex_);
    return log_;
  }

  // Waits up to 10 seconds for an entry with the id. It returns false on timeout, so the ASSERT
  // fails instead of hanging.
  bool wait_for(const std::string& id) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::any_of(log_.begin(), log_.end(), [&](const auto& entry) { return entry.first == id; });
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, std::string>> log_;
};

// Runs each job at once on the calling thread, so dispatch has answered by the time it returns.
const CommandDispatcher::Runner kInline = [](std::function<void()> job) { job(); };

TEST(CommandDispatcher, EveryCallIsAnsweredExactlyOnce) {
  int runs = 0;
  CommandRegistry registry;
  registry.add({"echo",
                {{"text", ArgType::text}},
                Lane::command_thread,
                sync_handler([&](const json& a) -> Result<json> {
                  ++runs;
                  return a["text"];
                })});
  registry.add({"fail", {}, Lane::command_thread, sync_handler([&](const json&) -> Result<json> {
                  ++runs;
                  return Error{"시리얼 포트가 연결되지 않음"};
                })});
  // throws and silent use the raw Handler form, so no sync_handler sends a result for them. The
  // answers the test expects come from the dispatcher's catch and from the Reply itself.
  registry.add({"throws", {}, Lane::command_thread, [&](const json&, Reply) {
                  ++runs;
                  throw std::runtime_error("boom");
                }});
  registry.add({"silent", {}, Lane::command_thread, [&](const json&, Reply) { ++runs; }});
  // The test expects only the first resolve to reach the page. The second resolve and the reject
  // are dropped.
  registry.add({"twice", {}, Lane::command_thread, [&](const json&, Reply reply) {
                  ++runs;
                  reply.resolve(1);
                  reply.resolve(2);
                  reply.reject("late");
                }});
  const CommandDispatcher dispatcher(registry, {kInline, kInline, kInline, kInline});

  struct Case {
    std::string envelope;
    std::string answer;
    int runs;
  };
  // "fail" with no args key gets the same answer as with {}. An echo missing text is rejected
  // before its handler runs, so runs stays 0.
  const Case cases[] = {
      {R"({"cmd":"echo","args":{"text":"안녕"}})", R"("안녕")", 1},
      {R"({"cmd":"fail","args":{}})", "error: 시리얼 포트가 연결되지 않음", 1},
      {R"({"cmd":"fail"})", "error: 시리얼 포트가 연결되지 않음", 1},
      {R"({"cmd":"throws","args":{}})", "error: command throws failed: boom", 1},
      {R"({"cmd":"silent","args":{}})", "error: command silent ended without a reply", 1},
      {R"({"cmd":"twice","args":{}})", "1", 1},
      {R"({"cmd":"echo","args":{}})",
       "error: invalid args `text` for command `echo`: missing required key text", 0},
      {R"({"cmd":"nope","args":{}})", "error: command nope not found", 0},
      {R"({"cmd":42})", "error: invalid message: expected {cmd, args}", 0},
      {R"({"args":{}})", "error: invalid message: expected {cmd, args}", 0},
      {"not json", "error: invalid message: expected {cmd, args}", 0},
  };
  // A fresh Answers for each case makes a log of size 1 prove exactly one answer for that
  // envelope.
  for (const Case& c : cases) {
    Answers answers;
    runs = 0;
    dispatcher.dispatch(c.envelope, answers.sink("call"));
    const auto log = answers.log();
    ASSERT_EQ(log.size(), 1u) << c.envelope;
    EXPECT_EQ(log[0].second, c.answer) << c.envelope;
    EXPECT_EQ(runs, c.runs) << c.envelope;
  }
}

TEST(CommandDispatcher, CallsDroppedByAStoppingQueueAreRejected) {
  CommandRegistry registry;
  bool ran = false;
  registry.add(
      {"list_local_backups", {}, Lane::command_thread, sync_handler([&](const json&) -> Result<json> {
         ran = true;
         return json::array();
       })});
  Answers answers;
  {
    // A zero-thread TaskQueue never runs what is posted. Leaving the block destroys it along with
    // the queued job and its Reply copy.
    TaskQueue never_runs(0);
    const CommandDispatcher dispatcher(
        registry, {[&](auto job) { never_runs.post(std::move(job)); }, kInline, kInline, kInline});
    dispatcher.dispatch(R"({"cmd":"list_local_backups"})", answers.sink("call"));
    EXPECT_TRUE(answers.log().empty());
  }
  // After the queue is gone, the single answer is the ended-without-a-reply rejection, and the
  // handler never ran.
  ASSERT_EQ(answers.log().size(), 1u);
  EXPECT_EQ(answers.log()[0].second, "error: command list_local_backups ended without a reply");
  EXPECT_FALSE(ran);
}

// A long call on the command thread holds up the calls behind it, but not connect/disconnect on the worker
// pool.
TEST(CommandDispatcher, CommandThreadRunsInOrderWhileWorkersRunBeside) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex ids_mutex;
  std::map<std::string, std::thread::id> ran_on;
  auto note = [&](const std::string& name) {
    std::lock_guard lock(ids_mutex);
    ran_on[name] = std::this_thread::get_id();
  };

  CommandRegistry registry;
  registry.add({"serial_transfer", {}, Lane::command_thread, sync_handler([&](const json&) -> Result<json> {
                  note("serial_transfer");
                  // Holds the single command thread until release is set, keeping is_connected
                  // queued behind it.
                  released.wait();
                  return json::array({1, 3});
                })});
  registry.add({"is_connected", {}, Lane::command_thread, sync_handler([&](const json&) -> Result<json> {
                  note("is_connected");
                  return json(true);
                })});
  registry.add({"connect_serial", {}, Lane::worker_pool, sync_handler([&](const json&) -> Result<json> {
                  note("connect_serial");
                  return json("connected");
                })});

  Answers answers;
  // One command thread, so is_connected waits. Two workers, so connect_serial runs meanwhile.
  TaskQueue command_thread(1), workers(2);
  const CommandDispatcher dispatcher(registry,
                                     {[&](auto job) { command_thread.post(std::move(job)); }, kInline,
                                      [&](auto job) { workers.post(std::move(job)); }, kInline});
  dispatcher.dispatch(R"({"cmd":"serial_transfer"})", answers.sink("serial_transfer"));
  dispatcher.dispatch(R"({"cmd":"is_connected"})", answers.sink("is_connected"));
  dispatcher.dispatch(R"({"cmd":"connect_serial"})", answers.sink("connect_serial"));

  // connect_serial has answered while serial_transfer still blocks, so the log holds only that
  // entry.
  ASSERT_TRUE(answers.wait_for("connect_serial"));
  EXPECT_EQ(answers.log().size(), 1u) << "the command thread is still busy with the transfer";
  release.set_value();
  // is_connected can only run after serial_transfer returns, so its answer means both are logged,
  // in that order.
  ASSERT_TRUE(answers.wait_for("is_connected"));

  const auto log = answers.log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], std::make_pair(std::string("serial_transfer"), std::string("[1,3]")));
  EXPECT_EQ(log[2], std::make_pair(std::string("is_connected"), std::string("true")));
  // The two command-thread calls share a thread id, and the worker-pool call runs on another.
  EXPECT_EQ(ran_on["serial_transfer"], ran_on["is_connected"]);
  EXPECT_NE(ran_on["serial_transfer"], ran_on["connect_serial"]);
}

}  // namespace
}  // namespace crema::host
