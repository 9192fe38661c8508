/*
 * Registers the host commands in the registry, each with a name, an argument spec, the lane it
 * runs on and a handler. Dialog, URL, reveal and process commands run on the main thread and call
 * into DesktopServices. File commands run on the command thread and pass every path through
 * FileAccess::resolve before touching the disk. Whatever the user chooses in an open or save
 * dialog is registered with allow_picked, and this is what lets later file commands reach files
 * outside the data and downloads folders. Binary file contents travel as base64 and text travels
 * as plain strings.
 */
#include "host_commands.hpp"

#include <cctype>

#include "base64.hpp"
#include "json_result.hpp"

namespace crema::host {

using nlohmann::json;

namespace {

const char kOnlyHttps[] = "https 주소만 열 수 있습니다: ";

// A missing key and a value of another JSON type both give the fallback; for example, a numeric
// title becomes "".
std::string text_or(const json& args, const char* key, const std::string& fallback = "") {
  return args.contains(key) && args[key].is_string() ? args[key].get<std::string>() : fallback;
}

// Only a real JSON true counts; the string "true" or a number reads as false.
bool flag(const json& args, const char* key) {
  return args.contains(key) && args[key].is_boolean() && args[key];
}

// A base that is absent or not a string leaves resolve requiring an absolute path.
std::optional<std::string> base_of(const json& args) {
  if (args.contains("base") && args["base"].is_string()) return args["base"].get<std::string>();
  return std::nullopt;
}

// For example, bad_arg("host_write_file", "data", "not base64") gives "invalid args `data` for
// command `host_write_file`: not base64".
Error bad_arg(const std::string& command, const std::string& key, const std::string& why) {
  return Error{"invalid args `" + key + "` for command `" + command + "`: " + why};
}

Result<std::vector<FileFilter>> filters_of(const std::string& command, const json& args) {
  std::vector<FileFilter> filters;
  // An absent or null filters argument means no filters, not an error.
  if (!args.contains("filters") || args["filters"].is_null()) return filters;
  // Each entry must be an object with a string name and an extensions array; a list of bare
  // strings like ["csv"] fails on its first entry.
  for (const json& f : args["filters"]) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
        !f["extensions"].is_array()) {
      return bad_arg(command, "filters", "expected [{name, extensions}]");
    }
    FileFilter filter{f["name"], {}};
    for (const json& ext : f["extensions"]) {
      // A single non-string extension rejects the whole filters argument.
      if (!ext.is_string()) return bad_arg(command, "filters", "extensions must be strings");
      filter.extensions.push_back(ext);
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Runs `body` on a path argument already confined by FileAccess.
template <typename Body>
Handler with_path(FileAccess& files, Body body) {
  // files is captured by reference, so the FileAccess must outlive the registered handler; body
  // runs only when resolve succeeds, so it never sees a path that has not been confined.
  return sync_handler([&files, body](const json& args) -> Result<json> {
    // args["path"] converts to std::string here; a base that is not a string counts as absent.
    auto path = files.resolve(args["path"], base_of(args));
    if (!path) return path.error();
    return body(path.value(), args);
  });
}

// base may be left out, as the tests show by calling these commands with path alone; the path is
// then resolved as absolute.
const std::vector<ArgSpec> kPathArgs = {{"path", ArgType::text}, {"base", ArgType::text, false}};

std::vector<ArgSpec> path_args_plus(std::vector<ArgSpec> more) {
  // Copies the shared spec so each command's extra arguments follow path and base without changing
  // kPathArgs.
  std::vector<ArgSpec> args = kPathArgs;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

void add_dialog_commands(CommandRegistry& registry, DesktopServices& desktop, FileAccess& files) {
  registry.add(
      {"host_message_dialog",
       {{"message", ArgType::text},
        {"title", ArgType::text, false},
        {"kind", ArgType::text, false},
        {"buttons", ArgType::text, false}},
       Lane::main_thread,
       [&desktop](const json& args, Reply reply) {
         // A missing title, kind or buttons defaults to a fixed title, info and ok.
         MessageDialogOptions options{text_or(args, "title", "Crema Log"), args["message"],
                                      text_or(args, "kind", "info"), text_or(args, "buttons", "ok")};
         // kind and buttons are checked before the dialog is built, so a bad value rejects the
         // call without showing anything.
         if (options.kind != "info" && options.kind != "warning" && options.kind != "error") {
           return reply.send(bad_arg("host_message_dialog", "kind", "expected info, warning or error"));
         }
         if (options.buttons != "ok" && options.buttons != "okCancel" && options.buttons != "yesNo") {
           return reply.send(bad_arg("host_message_dialog", "buttons", "expected ok, okCancel or yesNo"));
         }
         // reply is copied into the callback, which runs whenever the user answers, possibly after
         // this handler has returned.
         desktop.message_dialog(options, [reply](bool confirmed) { reply.resolve(confirmed); });
       }});
  registry.add({"host_open_dialog",
                {{"title", ArgType::text, false},
                 {"multiple", ArgType::boolean, false},
                 {"directory", ArgType::boolean, false},
                 {"filters", ArgType::list, false},
                 {"defaultPath", ArgType::text, false}},
                Lane::main_thread,
                [&desktop, &files](const json& args, Reply reply) {
                  // A malformed filters argument rejects the command before any dialog opens.
                  auto filters = filters_of("host_open_dialog", args);
                  if (!filters) return reply.send(filters.error());
                  OpenDialogOptions options{text_or(args, "title"), flag(args, "multiple"),
                                            flag(args, "directory"), filters.value(),
                                            text_or(args, "defaultPath")};
                  desktop.open_dialog(
                      options, [reply, &files, multiple = options.multiple](std::vector<std::string> paths) {
                        // Every returned path is allowed before the reply, so the page can read
                        // the chosen files at once, including each path of a multiple selection.
                        for (const std::string& p : paths) files.allow_picked(p);
                        if (paths.empty()) return reply.resolve(nullptr);
                        // With multiple set, the answer is an array of paths; otherwise it is only
                        // the first path, as a string. Choosing nothing gives null.
                        reply.resolve(multiple ? json(paths) : json(paths.front()));
                      });
                }});
  registry.add(
      {"host_save_dialog",
       {{"title", ArgType::text, false},
        {"filters", ArgType::list, false},
        {"defaultPath", ArgType::text, false}},
       Lane::main_thread,
       [&desktop, &files](const json& args, Reply reply) {
         auto filters = filters_of("host_save_dialog", args);
         if (!filters) return reply.send(filters.error());
         SaveDialogOptions options{text_or(args, "title"), filters.value(), text_or(args, "defaultPath")};
         desktop.save_dialog(options, [reply, &files](std::optional<std::string> path) {
           if (!path) return reply.resolve(nullptr);
           // The save target is allowed even though it may not exist yet, so a following write
           // command can create it.
           files.allow_picked(*path);
           reply.resolve(*path);
         });
       }});
}

void add_file_commands(CommandRegistry& registry, FileAccess& files) {
  registry.add({"host_read_file", kPathArgs, Lane::command_thread,
                with_path(files, [&files](const auto& path, const json&) -> Result<json> {
                  auto data = files.read_bytes(path);
                  if (!data) return data.error();
                  return json(base64_encode(data.value()));
                })});
  registry.add({"host_read_text_file", kPathArgs, Lane::command_thread,
                with_path(files, [&files](const auto& path, const json&) {
                  // read_text fails on content that is not UTF-8, and that rejects the command.
                  return json_result(files.read_text(path));
                })});
  registry.add({"host_read_text_lines", kPathArgs, Lane::command_thread,
                with_path(files, [&files](const auto& path, const json&) -> Result<json> {
                  auto text = files.read_text(path);
                  if (!text) return text.error();
                  // The lines come back without their line endings, and a trailing newline adds no
                  // empty line.
                  return json(split_lines(text.value()));
                })});
  registry.add(
      {"host_write_file", path_args_plus({{"data", ArgType::text}, {"append", ArgType::boolean, false}}),
       Lane::command_thread, with_path(files, [&files](const auto& path, const json& args) -> Result<json> {
         // Text that is not valid base64 is rejected as a bad data argument, and the write is not
         // attempted.
         auto bytes = base64_decode(args["data"].get<std::string>());
         if (!bytes) return bad_arg("host_write_file", "data", "not base64");
         return json_result(files.write(path, *bytes, flag(args, "append")));
       })});
  registry.add({"host_write_text_file",
                path_args_plus({{"contents", ArgType::text}, {"append", ArgType::boolean, false}}),
                Lane::command_thread, with_path(files, [&files](const auto& path, const json& args) {
                  // contents is written as given, with no base64 step.
                  return json_result(files.write(path, args["contents"], flag(args, "append")));
                })});
  registry.add({"host_list_dir", kPathArgs, Lane::command_thread,
                with_path(files, [&files](const auto& path, const json&) -> Result<json> {
                  auto entries = files.list_dir(path);
                  if (!entries) return entries.error();
                  json out = json::array();
                  for (const DirEntry& e : entries.value()) {
                    // Each entry becomes an object with camelCase keys, and the entries keep the
                    // order list_dir returned.
                    out.push_back({{"name", e.name},
                                   {"isDirectory", e.is_directory},
                                   {"isFile", e.is_file},
                                   {"isSymlink", e.is_symlink}});
                  }
                  return out;
                })});
  registry.add({"host_create_dir", path_args_plus({{"recursive", ArgType::boolean, false}}),
                Lane::command_thread, with_path(files, [&files](const auto& path, const json& args) {
                  return json_result(files.create_dir(path, flag(args, "recursive")));
                })});
  registry.add(
      {"host_download_dir", {}, Lane::command_thread, sync_handler([&files](const json&) -> Result<json> {
         // Answers with the folder path itself; an error from folder is passed on unchanged.
         auto folder = files.folder("downloads");
         if (!folder) return folder.error();
         return json(folder.value().string());
       })});
  registry.add(
      {"host_data_dir", {}, Lane::command_thread, sync_handler([&files](const json&) -> Result<json> {
         auto folder = files.folder("data");
         if (!folder) return folder.error();
         return json(folder.value().string());
       })});
}

void add_process_commands(CommandRegistry& registry, DesktopServices& desktop, FileAccess& files) {
  registry.add({"host_open_url",
                {{"url", ArgType::text}},
                Lane::main_thread,
                sync_handler([&desktop](const json& args) -> Result<json> {
                  // The address is checked before the desktop is called, so a refused address
                  // never reaches the default handler.
                  const std::string url = args["url"];
                  if (!is_openable_url(url)) return Error{kOnlyHttps + url};
                  return json_result(desktop.open_uri(url));
                })});
  registry.add({"host_reveal_file", kPathArgs, Lane::main_thread,
                with_path(files, [&desktop](const auto& path, const json&) {
                  // The path is resolved first, so only confined or picked paths can be revealed.
                  return json_result(desktop.reveal_file(path.string()));
                })});
  registry.add({"host_quit", {}, Lane::main_thread, [&desktop](const json&, Reply reply) {
                  // The reply is resolved before the quit request is made, so the page's call has
                  // its answer first.
                  reply.resolve(nullptr);
                  desktop.quit();
                }});
  registry.add({"host_relaunch", {}, Lane::main_thread, [&desktop](const json&, Reply reply) {
                  reply.resolve(nullptr);
                  desktop.relaunch();
                }});
}

}  // namespace

bool is_openable_url(const std::string& url) {
  const std::string scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  }
  if (url[scheme.size()] == '/') return false;
  for (unsigned char c : url) {
    // A space, a control byte or DEL anywhere rejects the address; bytes of 0x80 and above pass
    // because c is unsigned.
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

void add_host_commands(CommandRegistry& registry, const AppInfo& info, DesktopServices& desktop,
                       FileAccess& files) {
  registry.add(
      {"host_app_info", {}, Lane::command_thread, sync_handler([info](const json&) -> Result<json> {
         return json{{"name", info.name}, {"version", info.version}, {"identifier", info.identifier}};
       })});
  add_dialog_commands(registry, desktop, files);
  add_file_commands(registry, files);
  add_process_commands(registry, desktop, files);
}

}  // namespace crema::host
