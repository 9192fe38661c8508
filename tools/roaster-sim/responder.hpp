// The slave's decision for one request: stay quiet, answer registers, or answer an exception; then the
// faults, and the framing the line speaks.
#pragma once

#include <optional>

#include "faults.hpp"
#include "register_map.hpp"
#include "roast_model.hpp"
#include "rtu_frame.hpp"

namespace crema::sim {

enum class Framing { rtu, ascii };

// Nothing for other slaves (and broadcasts), while silenced, or for a request the drop count takes (which
// it then counts down).
std::optional<Transmission> respond(const Request& request, const RegisterMap& map,
                                    const Temperatures& values, Faults& faults,
                                    Framing framing = Framing::rtu);

}  // namespace crema::sim
