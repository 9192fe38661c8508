// An S7 roaster: reads each location of the plan through S7Client; controls go to the plan's setting channels
// (only the built-in layout has them) and are read back to verify them.
#pragma once

#include <memory>

#include "roaster_link.hpp"
#include "s7_client.hpp"

namespace crema::bridge {

class S7Reader : public RoasterLink {
 public:
  static Result<std::unique_ptr<S7Reader>> open(const Endpoint& endpoint, const S7Plan& plan,
                                                const LinkSettings& settings);

  Result<Values> read() override;
  WriteOutcome write(Control control, double value) override;

 private:
  S7Reader(S7Plan plan, S7Client client) : plan_(std::move(plan)), client_(std::move(client)) {}

  Result<std::optional<double>> read_location(const S7Location& location);

  S7Plan plan_;
  S7Client client_;
};

}  // namespace crema::bridge
