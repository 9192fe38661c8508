// The platform services page script may use through host commands — dialogs, default handlers, process
// control — behind one small interface; the GTK implementation is gtk_desktop_services.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "result.hpp"

namespace crema::host {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: {"csv", "xlsx"}
};

struct MessageDialogOptions {
  std::string title;
  std::string message;
  std::string kind = "info";   // info | warning | error
  std::string buttons = "ok";  // ok | okCancel | yesNo
};

struct OpenDialogOptions {
  std::string title;
  bool multiple = false;
  bool directory = false;
  std::vector<FileFilter> filters;
  std::string default_path;
};

struct SaveDialogOptions {
  std::string title;
  std::vector<FileFilter> filters;
  std::string default_path;  // a folder, a file name, or both
};

// Every call is made on the main thread; dialogs answer later, also on the main thread.
class DesktopServices {
 public:
  virtual ~DesktopServices() = default;

  // true for OK / Yes.
  virtual void message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) = 0;
  // The chosen paths; empty when cancelled.
  virtual void open_dialog(const OpenDialogOptions& options,
                           std::function<void(std::vector<std::string>)> done) = 0;
  virtual void save_dialog(const SaveDialogOptions& options,
                           std::function<void(std::optional<std::string>)> done) = 0;

  virtual Result<Unit> open_uri(const std::string& uri) = 0;
  virtual Result<Unit> reveal_file(const std::string& path) = 0;
  virtual void quit() = 0;
  virtual void relaunch() = 0;
};

}  // namespace crema::host
