/*
 * Registers five commands that pass their checked arguments to the matching LocalBackups method
 * and turn its result into the reply through json_result. All of them sit on the command thread,
 * so backup calls are served one at a time in arrival order.
 */
#include "backup_commands.hpp"

#include "json_result.hpp"

namespace crema::host {

using nlohmann::json;

void add_backup_commands(CommandRegistry& registry, LocalBackups& backups) {
  registry.add({"save_local_backup",
                {{"logId", ArgType::text}, {"logData", ArgType::text}},
                Lane::command_thread,
                sync_handler([&backups](const json& a) {
                  // check_args has already required logId and logData to be present strings before
                  // this runs, so these lookups never meet a missing or mistyped key.
                  return json_result(backups.save_local_backup(a["logId"], a["logData"]));
                })});
  registry.add({"read_local_backup",
                {{"filepath", ArgType::text}},
                Lane::command_thread,
                sync_handler([&backups](const json& a) {
                  return json_result(backups.read_local_backup(a["filepath"]));
                })});
  registry.add({"delete_local_backup",
                {{"filepath", ArgType::text}},
                Lane::command_thread,
                sync_handler([&backups](const json& a) {
                  return json_result(backups.delete_local_backup(a["filepath"]));
                })});
  // list_local_backups and get_backup_directory declare no arguments. The handler ignores the args
  // object, which the dispatcher turns into {} when the page sent none.
  registry.add({"list_local_backups", {}, Lane::command_thread, sync_handler([&backups](const json&) {
                  return json_result(backups.list_local_backups());
                })});
  registry.add({"get_backup_directory", {}, Lane::command_thread, sync_handler([&backups](const json&) {
                  return json_result(backups.get_backup_directory());
                })});
}

}  // namespace crema::host
