/*
 * Turns request texts into reply texts and keeps the roaster's settings between requests. answer
 * strips trailing newlines, checks the "{[" … "]}" frame, splits the tag from the value at the
 * first space and dispatches on the tag. Settings start from kDefaults and change through a number
 * or an UP/DW step; each change is also recorded in written_ until clear_writes restores the
 * defaults. reading builds the RD reply from the caller's Celsius temperatures, converted to
 * Fahrenheit once a "TU F" request has set fahrenheit_, and from the current settings.
 */
#include "kaleido_roaster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace crema::sim {
namespace {

// What the roaster shows before anyone sets it.
const std::map<std::string, double, std::less<>> kDefaults = {{"TS", 200}, {"HP", 60}, {"FC", 40}, {"RC", 70},
                                                              {"AH", 0},   {"HS", 0},  {"CS", 0}};
// AT comes from this fixed value, not from the thermal model; in Fahrenheit it reads 26 × 9 / 5 +
// 32 = 78.8.
constexpr double kAmbient = 26.0;

// Steps of the ± buttons; the percentages stay within 0–100.
double step_of(std::string_view tag) {
  // RC moves by 10 per press and every other tag by 5, including AH, HS and CS.
  return tag == "RC" ? 10 : 5;
}

// Only these three are clamped to 0–100 after a write; TS, AH, HS and CS keep any finite number
// they are given.
bool is_percentage(std::string_view tag) {
  return tag == "HP" || tag == "FC" || tag == "RC";
}

// Always one decimal place, so 201 reads "201.0" in RD replies.
std::string one_decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Rounds to the nearest integer with halves away from zero, so 62.5 reads "63" and a fractional
// setting is never shown with decimals.
std::string whole(double value) {
  return std::to_string(std::lround(value));
}

// Accepts only text that strtod consumes whole and that is finite: "65" gives 65, while "65x", ""
// and "inf" give nothing.
std::optional<double> number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // strtod needs a terminated string, which a string_view does not promise.
  std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

KaleidoRoaster::KaleidoRoaster() : settings_(kDefaults) {}

// A tag missing from settings_ reads as 0 instead of failing.
std::string KaleidoRoaster::setting(std::string_view tag) const {
  const auto it = settings_.find(tag);
  return std::string(tag) + ":" + whole(it == settings_.end() ? 0 : it->second);
}

std::string KaleidoRoaster::reading(const Temperatures& celsius, bool nan, bool with_heating) const {
  const auto shown = [this, nan](double c) {
    // nan replaces only BT and ET; AT and the settings stay numeric.
    return nan ? std::string("nan") : one_decimal(fahrenheit_ ? c * 9 / 5 + 32 : c);
  };
  std::string text = "{0,BT:" + shown(celsius.bt) + ",ET:" + shown(celsius.et) +
                     ",AT:" + one_decimal(fahrenheit_ ? kAmbient * 9 / 5 + 32 : kAmbient);
  // Settings follow in this fixed order; HS is added only for an A1 request, and CS is never
  // shown.
  for (const char* tag : {"TS", "HP", "FC", "RC", "AH"}) text += "," + setting(tag);
  if (with_heating) text += "," + setting("HS");
  return text + "}";
}

std::optional<std::string> KaleidoRoaster::answer(std::string_view request, const Temperatures& celsius,
                                                  bool nan) {
  while (!request.empty() && (request.back() == '\n' || request.back() == '\r')) request.remove_suffix(1);
  // Anything shorter than "{[]}" or without both bracket pairs is no request; "{[]}" itself passes
  // here and is rejected by the empty-tag check below.
  if (request.size() < 4 || request.substr(0, 2) != "{[" || request.substr(request.size() - 2) != "]}") {
    return std::nullopt;
  }
  const std::string_view inner = request.substr(2, request.size() - 4);
  // Only the first space splits, so in "{[XY a b]}" the tag is XY and the value "a b".
  const size_t space = inner.find(' ');
  const std::string tag(inner.substr(0, space));
  const std::string_view value =
      space == std::string_view::npos ? std::string_view() : inner.substr(space + 1);
  if (tag.empty()) return std::nullopt;

  if (tag == "PI") return "{0}";
  // Any value other than A1, including none, gives the reading without HS.
  if (tag == "RD") return reading(celsius, nan, value == "A1");
  if (tag == "TU") {
    // Any other value leaves the unit as it was but still reports it.
    if (value == "C" || value == "F") fahrenheit_ = value == "F";
    return std::string("{0,TU:") + (fahrenheit_ ? "F" : "C") + "}";
  }
  if (tag == "SC" || tag == "CL") return std::string("{0,SN:") + kKaleidoSerial + "}";
  if (tag == "EV") {
    // A missing or non-numeric value counts as 0; the reply's first field is the event's low four
    // bits, so "EV 20" answers "{4,EV:20}".
    const int event = static_cast<int>(number(value).value_or(0));
    return "{" + std::to_string(event & 0x0F) + ",EV:" + std::to_string(event) + "}";
  }
  // Only the tags in kDefaults are settings, and this check keeps the at() below from throwing.
  if (kDefaults.contains(tag)) {
    double next = settings_.at(tag);
    // UP and DW step from the current value; any other non-numeric value leaves next unchanged, so
    // "HP abc" still records HP as written with its old value.
    if (value == "UP" || value == "DW") {
      next += value == "UP" ? step_of(tag) : -step_of(tag);
    } else if (auto given = number(value)) {
      next = *given;
    }
    if (is_percentage(tag)) next = std::clamp(next, 0.0, 100.0);
    settings_[tag] = next;
    // Recorded even when the value did not change, so writes() lists every setting a client
    // touched.
    written_[tag] = next;
    return "{0," + setting(tag) + "}";
  }
  // Anything else is echoed, as the roaster's own firmware is said to do.
  return value.empty() ? "{0}" : "{0," + tag + ":" + std::string(value) + "}";
}

std::vector<std::string> KaleidoRoaster::writes() const {
  std::vector<std::string> lines;
  for (const auto& [tag, value] : written_) lines.push_back(tag + " " + whole(value));
  return lines;
}

void KaleidoRoaster::clear_writes() {
  written_.clear();
  // Restoring kDefaults also undoes the clients' settings; fahrenheit_ is not reset.
  settings_ = kDefaults;
}

}  // namespace crema::sim
