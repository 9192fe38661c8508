// One open connection to a roaster, whatever it speaks: read every value of the plan, write one control.
// Links block; the poller calls them from its own thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net_connect.hpp"
#include "read_plan.hpp"
#include "result.hpp"

namespace crema::bridge {

struct Values {
  std::optional<double> bt, et, burner, air_pressure, drum_speed;
  std::vector<std::pair<std::string, double>> extras;
};

enum class Control { Gas, Airflow, DrumSpeed };

std::optional<Control> parse_control(const std::string& name);
std::string control_name(Control control);

struct WriteOutcome {
  bool ok = false;
  bool verified = false;
  std::string message;
};

class RoasterLink {
 public:
  virtual ~RoasterLink() = default;
  virtual Result<Values> read() = 0;
  virtual WriteOutcome write(Control control, double value) = 0;
};

struct LinkSettings {
  Connector connector = tcp_connect;
  std::chrono::milliseconds connect_timeout{3000};
  std::chrono::milliseconds io_timeout{1500};
};

// Connects and returns the link for the target's plan; the error is the text the page is sent.
Result<std::unique_ptr<RoasterLink>> open_link(const Target& target, const LinkSettings& settings);

std::string no_write_location_text(Control control);

}  // namespace crema::bridge
