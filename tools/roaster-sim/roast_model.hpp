// A deterministic thermal model of batch roasting: pre-heat plateau, charge, turning point, a rise with a
// falling rate of rise through first crack to drop, then back to pre-heat and the next charge. It knows
// nothing of registers or wires; values can be pinned by the operator.
#pragma once

#include <optional>

#include "clock.hpp"

namespace crema::sim {

struct Temperatures {
  double bt = 0;
  double et = 0;
};

enum class RoastPhase { preheat, roasting, after_drop };

struct RoastModelOptions {
  double charge_after_s = 30;  // pre-heat before the first charge
};

class RoastModel {
 public:
  static constexpr double preheat_bt = 200;
  static constexpr double preheat_et = 230;
  static constexpr double first_crack_s = 510;  // BT passes ~200 °C here
  static constexpr double drop_bt = 210;
  static constexpr double after_drop_rest_s = 60;  // plus charge_after_s before the next automatic charge

  RoastModel(const Clock& clock, RoastModelOptions options);

  // Pinned values win over the model.
  Temperatures temperatures() const;
  Temperatures modelled() const;
  RoastPhase phase() const;
  // Seconds since the current roast's charge; negative during the first pre-heat.
  double seconds_since_charge() const;
  static double drop_s();

  void charge();
  void pin_bt(double value) { pinned_bt_ = value; }
  void pin_et(double value) { pinned_et_ = value; }
  void release();

 private:
  double cycle_s() const;

  const Clock& clock_;
  RoastModelOptions options_;
  double charge_at_s_;
  std::optional<double> pinned_bt_;
  std::optional<double> pinned_et_;
};

}  // namespace crema::sim
