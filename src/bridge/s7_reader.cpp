/*
 * Runs an S7 roaster over one S7Client. read walks the plan's five standard roles and then its
 * extras. It reads each configured location, decodes it and multiplies by its scale. A transport
 * or PLC error aborts the whole reading, while a value that is no number is left out. write
 * divides by the scale, writes the encoded bytes to the control's setting location and reads the
 * same range back to report whether it took.
 */
#include "s7_reader.hpp"

#include <cmath>

namespace crema::bridge {
namespace {

// Gas maps to the burner setting and airflow to the pressure setting; the final return only covers
// values outside the enum.
const std::optional<S7Location>& setting_of(const S7Plan& plan, Control control) {
  switch (control) {
    case Control::Gas:
      return plan.burner_setting;
    case Control::Airflow:
      return plan.pressure_setting;
    case Control::DrumSpeed:
      return plan.drum_speed_setting;
  }
  return plan.burner_setting;
}

}  // namespace

Result<std::unique_ptr<S7Reader>> S7Reader::open(const Endpoint& endpoint, const S7Plan& plan,
                                                 const LinkSettings& settings) {
  auto client = S7Client::connect(endpoint, plan.rack, plan.slot, settings.connector,
                                  settings.connect_timeout, settings.io_timeout);
  if (!client) return client.error();
  return std::unique_ptr<S7Reader>(new S7Reader(plan, std::move(client.value())));
}

Result<std::optional<double>> S7Reader::read_location(const S7Location& location) {
  auto raw = client_.read(location.db, location.start, static_cast<int>(s7::value_size(location.type)));
  if (!raw) return raw.error();
  // A value that is no number (a NaN REAL) is left out of the reading rather than failing the link.
  const std::optional<double> value = s7::decode_value(location.type, raw.value());
  // A decoded 200 with scale 0.5 gives 100.
  return value ? std::optional<double>(*value * location.scale) : std::nullopt;
}

Result<Values> S7Reader::read() {
  Values values;
  const std::pair<const std::optional<S7Location>*, std::optional<double>*> roles[] = {
      {&plan_.bt, &values.bt},
      {&plan_.et, &values.et},
      {&plan_.burner, &values.burner},
      {&plan_.pressure, &values.air_pressure},
      {&plan_.drum_speed, &values.drum_speed}};
  for (const auto& [location, out] : roles) {
    // Roles the plan leaves unset stay nullopt in Values and cost no request.
    if (!*location) continue;
    auto value = read_location(**location);
    if (!value) return value.error();
    *out = value.value();
  }
  for (const S7Extra& extra : plan_.extras) {
    auto value = read_location(extra.location);
    if (!value) return value.error();
    // An extra whose value is no number is dropped from the list rather than stored.
    if (value.value()) values.extras.emplace_back(extra.key, *value.value());
  }
  return values;
}

WriteOutcome S7Reader::write(Control control, double value) {
  const std::optional<S7Location>& setting = setting_of(plan_, control);
  if (!setting) return {false, false, no_write_location_text(control)};
  // Inverse of the read scaling: 100 with scale 0.5 encodes 200.
  const s7::Bytes raw = s7::encode_value(setting->type, value / setting->scale);
  if (auto written = client_.write(setting->db, setting->start, raw); !written) {
    return {false, false, written.error().message};
  }
  auto back = client_.read(setting->db, setting->start, static_cast<int>(raw.size()));
  // The write itself succeeded, so ok is true even when the read-back fails.
  if (!back) return {true, false, back.error().message};
  // Verification compares raw bytes, so it holds only when the PLC keeps exactly what was sent.
  const bool verified = back.value() == raw;
  return {true, verified, verified ? "" : "read back differs"};
}

}  // namespace crema::bridge
