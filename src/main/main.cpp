// crema-log: the desktop host. Start-up runs in a fixed order — host services, shared state, the command
// handler, the build from configuration, the set-up step (bridge process), the main window — then the event
// loop; the exit event stops the bridge process.
#include <gtk/gtk.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app_folders.hpp"
#include "asset_server.hpp"
#include "backup_commands.hpp"
#include "bridge_child.hpp"
#include "build_config.hpp"
#include "command_dispatcher.hpp"
#include "command_lanes.hpp"
#include "content_security_policy.hpp"
#include "desktop_shell.hpp"
#include "file_access.hpp"
#include "gtk_desktop_services.hpp"
#include "host_commands.hpp"
#include "local_backups.hpp"
#include "main_loop.hpp"
#include "serial_commands.hpp"
#include "serial_service.hpp"
#include "test_ports.hpp"
#include "webkit_scheme.hpp"

#if defined(__SANITIZE_ADDRESS__)
// GTK, fontconfig and WebKit keep process-lifetime allocations that the leak checker would report at every
// exit; the host's own code is leak-checked by its unit tests.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}
#endif

namespace crema::host {
namespace {

constexpr char kNoDisplay[] =
    "crema-log: the desktop window needs a display (DISPLAY or WAYLAND_DISPLAY); run under Xvfb or use "
    "./crema serve";
constexpr char kStartPath[] = "/ko/login";

struct Options {
  bool automation = false;
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
  }
  return options;
}

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "crema-log: %s\n", message.c_str());
  std::exit(1);
}

AppInfo app_info() {
  return {build::kProductName, build::kVersion, build::kAppIdentifier};
}

// The system's ports; in automation mode the test's ptys come first, presented as USB ports.
std::shared_ptr<serial::PortLister> port_lister(const Options& options) {
  std::shared_ptr<serial::PortLister> system = serial::make_system_port_lister();
  const char* test_ports = std::getenv("CREMA_TEST_SERIAL_PORTS");
  if (!options.automation || test_ports == nullptr) return system;
  auto fixed = std::make_shared<serial::FixedPortLister>(parse_test_ports(test_ports));
  return std::make_shared<serial::CombinedPortLister>(fixed, system);
}

std::string content_security_policy_text() {
  CspHosts hosts{build::kFontStylesheetHost, build::kFontFileHost, {}, kSchemeOrigin};
  std::string chat = build::kSupportChatHosts;
  for (size_t start = 0; start < chat.size();) {
    size_t end = std::min(chat.find(';', start), chat.size());
    if (end > start) hosts.support_chat_hosts.push_back(chat.substr(start, end - start));
    start = end + 1;
  }
  return content_security_policy(hosts);
}

ShellConfig shell_config(const Options& options, DesktopServices& desktop) {
  ShellConfig config;
  config.info = app_info();
  config.title = build::kProductName;
  config.start_uri = std::string(kSchemeOrigin) + kStartPath;
  if (auto data = local_data_folder()) config.data_dir = *data / "webview";
  config.cache_dir = std::filesystem::path(g_get_user_cache_dir()) / "CremaLog";
  config.automation = options.automation;
  config.console_to_stdout = options.automation;
  // Under automation a test may collect the addresses instead of a browser opening them.
  const char* handoff_file = options.automation ? std::getenv("CREMA_TEST_HANDOFF_FILE") : nullptr;
  config.open_external = [&desktop, handoff_file](const std::string& uri) {
    if (!is_openable_url(uri)) return;
    if (handoff_file == nullptr) {
      desktop.open_uri(uri);
      return;
    }
    if (std::FILE* out = std::fopen(handoff_file, "a")) {
      std::fprintf(out, "%s\n", uri.c_str());
      std::fclose(out);
    }
  };
  return config;
}

void start_bridge(BridgeChild& bridge) {
  auto executable = resolve_bridge_executable();
  if (!executable) {
    std::fprintf(stderr, "%s\n", executable.error().message.c_str());
    return;
  }
  if (auto started = bridge.start(executable.value()); !started) {
    std::fprintf(stderr, "%s\n", started.error().message.c_str());
    return;
  }
  std::printf("%s\n", kBridgeStartedLine);
  std::fflush(stdout);
}

// Only for the startup benchmark: report the sign-in page's DOMContentLoaded and leave.
void exit_after_dom_content_loaded(DesktopShell& shell) {
  shell.watch_dom_content_loaded([&shell](const std::string& path) {
    if (path != kStartPath && path != std::string(kStartPath) + "/") return;
    std::printf("[bench] DOMContentLoaded\n");
    std::fflush(stdout);
    shell.quit();
  });
}

int run(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  if (!gtk_init_check(&argc, &argv)) fatal("cannot open the display");
  g_set_prgname(build::kAppIdentifier);
  g_set_application_name(build::kProductName);

  // 1. Host services: process launching (the bridge), process control, default handlers, dialogs, file
  // access.
  //    The update service is not part of this build yet.
  std::unique_ptr<DesktopShell> shell;
  GtkDesktopServices desktop([&shell] {
    if (shell) run_on_main([&shell] { shell->quit(); });
  });
  FileAccess files(local_data_folder, downloads_folder);

  // 2. Shared state.
  BridgeChild bridge;
  serial::SerialService serial(port_lister(options));
  LocalBackups backups;

  // 3. The command handler.
  CommandRegistry registry;
  add_serial_commands(registry, serial);
  add_backup_commands(registry, backups);
  add_host_commands(registry, app_info(), desktop, files);
  CommandLanes lanes([](auto job) { run_on_main(std::move(job)); });
  CommandDispatcher dispatcher(registry, lanes.runners());

  // 4. Build from the compiled configuration; any failure here is fatal.
  auto table = embedded_asset_table();
  if (!table) fatal(table.error().message);
  const AssetServer assets(std::move(table.value()), content_security_policy_text());
  shell = std::make_unique<DesktopShell>(shell_config(options, desktop));
  if (auto built = shell->build(assets, dispatcher); !built) fatal(built.error().message);
  if (env_set("CREMA_EXIT_AFTER_DOMCONTENTLOADED")) exit_after_dom_content_loaded(*shell);

  // 5. Set-up: the bridge process; a failure only writes a line. From here on SIGINT/SIGTERM end the loop, so
  // the
  //    exit event below still runs.
  shell->quit_on_signals({SIGINT, SIGTERM});
  start_bridge(bridge);

  // 6.–7. The main window, then the event loop until the window closes or the app is told to quit.
  desktop.set_parent(shell->open_main_window());
  shell->run();

  // 8. The exit event.
  if (bridge.stop()) {
    std::printf("%s\n", kBridgeStoppedLine);
    std::fflush(stdout);
  }
  if (desktop.relaunch_requested()) {
    execv("/proc/self/exe", argv);
    std::perror("crema-log: relaunch");
  }
  return 0;
}

}  // namespace
}  // namespace crema::host

int main(int argc, char** argv) {
  if (!crema::host::env_set("DISPLAY") && !crema::host::env_set("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "%s\n", crema::host::kNoDisplay);
    return 2;
  }
  try {
    return crema::host::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "crema-log: %s\n", e.what());
    return 1;
  }
}
