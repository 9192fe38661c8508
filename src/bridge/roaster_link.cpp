/*
 * Maps control names to the Control enum and back, builds the text for a control that has no write
 * location, and opens the matching RoasterLink for a target. A Modbus plan gets a ModbusTcpReader
 * and an S7 plan an S7Reader. Any other plan gets a KaleidoLink. Each is returned behind the
 * RoasterLink interface, and an open error is passed through unchanged.
 */
#include "roaster_link.hpp"

#include "kaleido_link.hpp"
#include "modbus_tcp_reader.hpp"
#include "s7_reader.hpp"

namespace crema::bridge {

// Matching is exact and case-sensitive, so an unknown or differently cased name gives nullopt.
std::optional<Control> parse_control(const std::string& name) {
  if (name == "gas") return Control::Gas;
  if (name == "airflow") return Control::Airflow;
  if (name == "drumSpeed") return Control::DrumSpeed;
  return std::nullopt;
}

std::string control_name(Control control) {
  switch (control) {
    case Control::Gas:
      return "gas";
    case Control::Airflow:
      return "airflow";
    case Control::DrumSpeed:
      return "drumSpeed";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

std::string no_write_location_text(Control control) {
  return "이 로스터 설정에는 " + control_name(control) + " 값을 쓸 위치가 없습니다.";
}

Result<std::unique_ptr<RoasterLink>> open_link(const Target& target, const LinkSettings& settings) {
  const Endpoint endpoint{target.ip, target.port};
  if (const auto* plan = std::get_if<ModbusPlan>(&target.plan)) {
    auto link = ModbusTcpReader::open(endpoint, *plan, settings);
    if (!link) return link.error();
    return std::unique_ptr<RoasterLink>(std::move(link.value()));
  }
  if (const auto* plan = std::get_if<S7Plan>(&target.plan)) {
    auto link = S7Reader::open(endpoint, *plan, settings);
    if (!link) return link.error();
    return std::unique_ptr<RoasterLink>(std::move(link.value()));
  }
  // Fallback for every plan that is neither Modbus nor S7.
  auto link = KaleidoLink::open(endpoint, settings);
  if (!link) return link.error();
  return std::unique_ptr<RoasterLink>(std::move(link.value()));
}

}  // namespace crema::bridge
