#include "roast_model.hpp"

#include <cmath>

namespace crema::sim {
namespace {

// Beans heat toward kBeanLimit with a single time constant; the probe starts in hot air and lags the beans,
// which gives the charge drop and the turning point. Tuned so the turning point falls near 79 s at ~90 °C, BT
// is ~200 °C at 8.5 min and 210 °C near 9.8 min, with the rate of rise peaking around 3 min and falling
// after.
constexpr double kBeanLimit = 250;
constexpr double kBeanStart = 25;
constexpr double kBeanTau = 340;
constexpr double kProbeTau = 35;
constexpr double kSettleTau = 30;  // empty drum returning to pre-heat after the drop

Temperatures roast_curve(double t) {
  double beans = kBeanLimit - (kBeanLimit - kBeanStart) * std::exp(-t / kBeanTau);
  double bt = beans + (RoastModel::preheat_bt - kBeanStart) * std::exp(-t / kProbeTau);
  // ET dips as the cold load goes in, then climbs slowly with the burner.
  double et = RoastModel::preheat_et - 45 * (1 - std::exp(-t / 8)) * std::exp(-t / 100) +
              30 * (1 - std::exp(-t / 240));
  return {bt, et};
}

Temperatures after_drop_curve(double since_drop) {
  Temperatures at_drop = roast_curve(RoastModel::drop_s());
  double left = std::exp(-since_drop / kSettleTau);
  return {RoastModel::preheat_bt + (at_drop.bt - RoastModel::preheat_bt) * left,
          RoastModel::preheat_et + (at_drop.et - RoastModel::preheat_et) * left};
}

}  // namespace

RoastModel::RoastModel(const Clock& clock, RoastModelOptions options)
    : clock_(clock), options_(options), charge_at_s_(clock.now_s() + options.charge_after_s) {}

double RoastModel::drop_s() {
  // The probe term has died out long before the drop, so the bean curve alone decides when BT reaches
  // drop_bt.
  static const double drop = -kBeanTau * std::log((kBeanLimit - drop_bt) / (kBeanLimit - kBeanStart));
  return drop;
}

double RoastModel::cycle_s() const {
  return drop_s() + after_drop_rest_s + options_.charge_after_s;
}

double RoastModel::seconds_since_charge() const {
  double t = clock_.now_s() - charge_at_s_;
  return t < 0 ? t : std::fmod(t, cycle_s());
}

RoastPhase RoastModel::phase() const {
  double t = seconds_since_charge();
  if (t < 0) return RoastPhase::preheat;
  return t < drop_s() ? RoastPhase::roasting : RoastPhase::after_drop;
}

Temperatures RoastModel::modelled() const {
  double t = seconds_since_charge();
  if (t < 0) return {preheat_bt, preheat_et};
  return t < drop_s() ? roast_curve(t) : after_drop_curve(t - drop_s());
}

Temperatures RoastModel::temperatures() const {
  Temperatures values = modelled();
  if (pinned_bt_) values.bt = *pinned_bt_;
  if (pinned_et_) values.et = *pinned_et_;
  return values;
}

void RoastModel::charge() {
  charge_at_s_ = clock_.now_s();
}

void RoastModel::release() {
  pinned_bt_.reset();
  pinned_et_.reset();
}

}  // namespace crema::sim
