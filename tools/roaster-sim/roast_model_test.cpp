/*
 * Checks the shape of the roast curve against a ManualClock that the fixture moves by hand: the
 * plateau before the charge, a fast drop to a turning point, a rise with a falling rate of rise,
 * the drop at 210 °C and the next batch. The helpers read temperatures by setting the clock, so
 * every call to at() also moves time for later phase() and seconds_since_charge() calls.
 */
#include "roast_model.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace crema::sim {
namespace {

class RoastModelTest : public ::testing::Test {
 protected:
  // Seconds after the first (automatic) charge.
  Temperatures at(double since_charge) {
    // With the clock at 0 when the model was built, the automatic charge lands at kChargeAfter, so
    // the offset turns roast time into clock time.
    clock_.set(kChargeAfter + since_charge);
    return model_.temperatures();
  }
  double ror_per_min(double since_charge) {
    // Central difference over two seconds, halved to get a rate per second and scaled to per
    // minute: BT of 150.0 at t-1 and 150.4 at t+1 gives 0.2 °C/s, or 12 °C/min.
    return (at(since_charge + 1).bt - at(since_charge - 1).bt) / 2 * 60;
  }
  double turning_point_s() {
    double best_t = 0;
    double best_bt = at(0).bt;
    for (double t = 0; t <= 240; t += 0.5) {
      // Strict less-than keeps the earliest minimum on the half-second grid.
      if (at(t).bt < best_bt) best_bt = at(t).bt, best_t = t;
    }
    return best_t;
  }

  static constexpr double kChargeAfter = 30;
  ManualClock clock_;
  RoastModel model_{clock_, {.charge_after_s = kChargeAfter}};
};

TEST_F(RoastModelTest, HoldsThePreheatPlateauUntilTheCharge) {
  for (double t : {0.0, 10.0, 29.9}) {
    clock_.set(t);
    EXPECT_EQ(model_.phase(), RoastPhase::preheat) << t;
    EXPECT_DOUBLE_EQ(model_.temperatures().bt, 200) << t;
    EXPECT_DOUBLE_EQ(model_.temperatures().et, 230) << t;
  }
  clock_.set(kChargeAfter + 1);
  EXPECT_EQ(model_.phase(), RoastPhase::roasting);
}

TEST_F(RoastModelTest, ChargeDropsBeanTemperatureFastToATurningPointNearNinety) {
  EXPECT_LT(at(20).bt, 150);
  double tp = turning_point_s();
  EXPECT_GE(tp, 60);
  EXPECT_LE(tp, 90);
  EXPECT_NEAR(at(tp).bt, 90, 8);
}

TEST_F(RoastModelTest, RisesWithFallingRateOfRiseToFirstCrackAtEightToNineMinutes) {
  double first_196 = 0;
  // Starts at 100 s so the probe still reading near the pre-heat 200 right after the charge is not
  // taken for the crack.
  for (double t = 100; t < 700 && first_196 == 0; t += 0.5) {
    if (at(t).bt >= 196) first_196 = t;
  }
  EXPECT_GE(first_196, 8 * 60);
  EXPECT_LE(first_196, 9 * 60);
  EXPECT_GE(at(RoastModel::first_crack_s).bt, 196);
  EXPECT_LE(at(RoastModel::first_crack_s).bt, 205);

  double previous = ror_per_min(180);
  for (double t : {240.0, 300.0, 420.0, 510.0, 570.0}) {
    double ror = ror_per_min(t);
    EXPECT_GT(ror, 0) << t;
    EXPECT_LT(ror, previous) << t;
    previous = ror;
  }
}

TEST_F(RoastModelTest, DropsNearTwoHundredTenThenChargesAgain) {
  double drop = RoastModel::drop_s();
  EXPECT_NEAR(at(drop - 0.1).bt, 210, 1);
  EXPECT_EQ(model_.phase(), RoastPhase::roasting);
  // Called only to move the clock past the drop.
  at(drop + 1);
  EXPECT_EQ(model_.phase(), RoastPhase::after_drop);
  // The next batch: another charge drop after the rest between batches.
  double next = drop + RoastModel::after_drop_rest_s + kChargeAfter;
  EXPECT_NEAR(at(next - 1).bt, 200, 2);
  EXPECT_LT(at(next + 20).bt, 150);
}

TEST_F(RoastModelTest, EnvironmentStaysAboveBeanTemperatureThroughTwoBatches) {
  // Runs from the pre-heat to 1800 s. With drop_s near 587 s, each cycle is about 677 s, so this
  // spans more than two batches.
  for (double t = -kChargeAfter; t < 2 * 900; t += 0.5) {
    Temperatures v = at(t);
    ASSERT_GT(v.et, v.bt) << "at " << t << " s after charge";
  }
}

TEST_F(RoastModelTest, ChargeCommandStartsTheDropNow) {
  clock_.set(10);
  model_.charge();
  EXPECT_EQ(model_.phase(), RoastPhase::roasting);
  clock_.set(10 + 20);
  EXPECT_LT(model_.temperatures().bt, 150);
  // Counted from the manual charge at 10 s, not from the scheduled one at 30 s.
  EXPECT_NEAR(model_.seconds_since_charge(), 20, 1e-9);
}

TEST_F(RoastModelTest, PinnedValuesWinUntilReleased) {
  clock_.set(kChargeAfter + 100);
  Temperatures modelled = model_.temperatures();
  model_.pin_bt(123.4);
  EXPECT_DOUBLE_EQ(model_.temperatures().bt, 123.4);
  EXPECT_DOUBLE_EQ(model_.temperatures().et, modelled.et);
  model_.pin_et(-5);
  clock_.set(kChargeAfter + 300);
  EXPECT_DOUBLE_EQ(model_.temperatures().bt, 123.4);
  EXPECT_DOUBLE_EQ(model_.temperatures().et, -5);
  model_.release();
  EXPECT_DOUBLE_EQ(model_.temperatures().bt, model_.modelled().bt);
  EXPECT_DOUBLE_EQ(model_.temperatures().et, model_.modelled().et);
}

TEST(ScaledSteadyClockTest, RunsFasterByItsScale) {
  ScaledSteadyClock fast(1000);
  double before = fast.now_s();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(fast.now_s() - before, 20.0);  // 20 ms of wall time, a thousand times over
}

}  // namespace
}  // namespace crema::sim
