// The five local-backup commands, registered over one LocalBackups.
#pragma once

#include "command_registry.hpp"
#include "local_backups.hpp"

namespace crema::host {

// `backups` must outlive the registry's use; all five run on the command thread.
void add_backup_commands(CommandRegistry& registry, LocalBackups& backups);

}  // namespace crema::host
