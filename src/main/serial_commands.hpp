// The seven serial commands, registered over the one SerialService the program keeps.
#pragma once

#include "command_registry.hpp"
#include "serial_service.hpp"

namespace crema::host {

// connect_serial / disconnect_serial run on the worker pool, the rest on the serial line's own thread.
void add_serial_commands(CommandRegistry& registry, serial::SerialService& serial);

}  // namespace crema::host
