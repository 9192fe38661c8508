// A Kaleido roaster's answers: one reply text per request text ("{[RD A0]}" → "{0,BT:…,ET:…,…}"), BT and ET
// from the thermal model in the unit the client chose with TU, heater, fan and drum as last set. Shared by
// every connection, like a roaster's own state.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "roast_model.hpp"

namespace crema::sim {

inline constexpr char kKaleidoSerial[] = "SIM0001";

class KaleidoRoaster {
 public:
  KaleidoRoaster();

  // Nothing for a text that is no request ("{[TAG]}" or "{[TAG VALUE]}", a trailing newline allowed).
  // nan: BT and ET read "nan".
  std::optional<std::string> answer(std::string_view request, const Temperatures& celsius, bool nan);

  // "<TAG> <value>" per setting a client changed, in tag order.
  std::vector<std::string> writes() const;
  // Settings back to the roaster's own; the unit stays.
  void clear_writes();

 private:
  std::string reading(const Temperatures& celsius, bool nan, bool with_heating) const;
  std::string setting(std::string_view tag) const;

  bool fahrenheit_ = false;
  std::map<std::string, double, std::less<>> settings_;
  std::map<std::string, double, std::less<>> written_;
};

}  // namespace crema::sim
