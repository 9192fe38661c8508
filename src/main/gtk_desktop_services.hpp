// DesktopServices on GTK 3: native dialogs (GtkFileChooserNative, GtkMessageDialog), the default URI handler,
// and quit/relaunch requests that the program's main loop carries out.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "desktop_services.hpp"

namespace crema::host {

class GtkDesktopServices : public DesktopServices {
 public:
  explicit GtkDesktopServices(std::function<void()> quit_app);

  void set_parent(GtkWindow* window) { parent_ = window; }
  bool relaunch_requested() const { return relaunch_requested_; }

  void message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) override;
  void open_dialog(const OpenDialogOptions& options,
                   std::function<void(std::vector<std::string>)> done) override;
  void save_dialog(const SaveDialogOptions& options,
                   std::function<void(std::optional<std::string>)> done) override;
  Result<Unit> open_uri(const std::string& uri) override;
  Result<Unit> reveal_file(const std::string& path) override;
  void quit() override;
  void relaunch() override;

 private:
  GtkWindow* parent_ = nullptr;
  std::function<void()> quit_app_;
  bool relaunch_requested_ = false;
};

}  // namespace crema::host
