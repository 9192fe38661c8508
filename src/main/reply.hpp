// The answer to one page call, sent exactly once: the first resolve/reject wins, later ones are ignored, and
// a call whose every Reply copy is dropped unanswered is rejected, so a page promise never hangs.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "result.hpp"

namespace crema::host {

using ReplySink = std::function<void(Result<nlohmann::json>)>;

class Reply {
 public:
  Reply(std::string command, ReplySink sink);

  void resolve(nlohmann::json value) const { send(std::move(value)); }
  void reject(std::string message) const { send(Error{std::move(message)}); }
  void send(Result<nlohmann::json> result) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace crema::host
