// The slave's decision for one request: stay quiet, answer registers, or answer an exception; then the
// faults.
#pragma once

#include <optional>

#include "faults.hpp"
#include "register_map.hpp"
#include "roast_model.hpp"
#include "rtu_frame.hpp"

namespace crema::sim {

// Nothing for other slaves (and broadcasts) or while silenced.
std::optional<Transmission> respond(const Request& request, const RegisterMap& map,
                                    const Temperatures& values, const Faults& faults);

}  // namespace crema::sim
