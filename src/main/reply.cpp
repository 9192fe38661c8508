/*
 * All copies of a Reply share one State, so whichever send flips the sent flag first calls the
 * sink, and the destructor, run when the last copy is gone, rejects a call that was never
 * answered.
 */
#include "reply.hpp"

#include <atomic>

namespace crema::host {

struct Reply::State {
  State(std::string command, ReplySink sink) : command(std::move(command)), sink(std::move(sink)) {}
  ~State() {
    if (!sent.exchange(true)) sink(Error{"command " + command + " ended without a reply"});
  }

  std::string command;
  ReplySink sink;
  std::atomic<bool> sent{false};
};

Reply::Reply(std::string command, ReplySink sink)
    : state_(std::make_shared<State>(std::move(command), std::move(sink))) {}

void Reply::send(Result<nlohmann::json> result) const {
  if (!state_->sent.exchange(true)) state_->sink(std::move(result));
}

}  // namespace crema::host
