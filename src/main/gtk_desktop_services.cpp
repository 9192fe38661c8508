/*
 * Carries out desktop requests on GTK 3: message boxes and native open and save choosers are
 * shown, and their answer is reported later through a callback. URIs and folders are passed to the
 * default handler. Each dialog's response handler owns its callback and releases the dialog once
 * it answers. Before a chooser is shown, helper functions give it filter patterns and a starting
 * folder or name. quit and relaunch both hand off to the quit_app callback; relaunch first sets a
 * flag that relaunch_requested() reports. Dialogs attach to the window given to set_parent, or to
 * none if it was never called.
 */
#include "gtk_desktop_services.hpp"

#include <cctype>
#include <filesystem>

#include "glib_ptr.hpp"

namespace crema::host {
namespace fs = std::filesystem;

namespace {

// A dialog's "response" handler owns its callback through a destroy-notify, so a dialog that goes away
// without an answer still frees it (and the command's Reply then rejects itself).
template <typename Callback>
void on_response(GObject* dialog, Callback callback) {
  // The callback is moved to the heap so it outlives this call; the destroy-notify deletes it when
  // the handler is disconnected or the object is finalized.
  auto* heap = new Callback(std::move(callback));
  // The unary plus turns the captureless lambda into a plain function pointer, as G_CALLBACK
  // needs; the lambda reaches the callback through the data pointer.
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GObject* d, gint response, gpointer data) {
        (*static_cast<Callback*>(data))(d, response);
      }),
      heap, [](gpointer data, GClosure*) { delete static_cast<Callback*>(data); }, GConnectFlags{});
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();  // floating; the chooser sinks it
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
      std::string lower = ext, upper = ext;
      // Each extension is added in an all-lowercase and an all-uppercase form, so "csv" gives both
      // "*.csv" and "*.CSV".
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      gtk_file_filter_add_pattern(filter, ("*." + lower).c_str());
      gtk_file_filter_add_pattern(filter, ("*." + upper).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void apply_default_path(GtkFileChooser* chooser, const std::string& default_path, bool saving) {
  // An empty default leaves the chooser on its own starting folder.
  if (default_path.empty()) return;
  const fs::path path(default_path);
  std::error_code ec;
  // The error_code overload makes a missing or unreadable path count as not a directory instead of
  // throwing.
  if (fs::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  // For "/home/u/plan.pdf" the chooser opens in /home/u; a bare "plan.pdf" has no parent, so the
  // folder is left as it is.
  if (path.has_parent_path() && fs::is_directory(path.parent_path(), ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  }
  // Only a save chooser takes the file name, such as "plan.pdf"; an open chooser gets just the
  // folder.
  if (saving) gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
}

std::vector<std::string> chosen_files(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  // The returned list and its strings belong to the caller, so each name is copied into a
  // std::string and then all are freed with g_free.
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* n = names; n != nullptr; n = n->next) paths.emplace_back(static_cast<const char*>(n->data));
  g_slist_free_full(names, g_free);
  return paths;
}

GtkFileChooserNative* new_chooser(GtkWindow* parent, const std::string& title, GtkFileChooserAction action,
                                  const char* accept) {
  // An empty title is passed as null rather than as an empty string.
  return gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(), parent, action, accept,
                                     "_Cancel");
}

}  // namespace

GtkDesktopServices::GtkDesktopServices(std::function<void()> quit_app) : quit_app_(std::move(quit_app)) {}

void GtkDesktopServices::message_dialog(const MessageDialogOptions& options, std::function<void(bool)> done) {
  // An unknown kind falls back to info and an unknown button set to a single OK, although the host
  // commands reject both before calling this.
  const GtkMessageType type = options.kind == "error"     ? GTK_MESSAGE_ERROR
                              : options.kind == "warning" ? GTK_MESSAGE_WARNING
                                                          : GTK_MESSAGE_INFO;
  const GtkButtonsType buttons = options.buttons == "okCancel" ? GTK_BUTTONS_OK_CANCEL
                                 : options.buttons == "yesNo"  ? GTK_BUTTONS_YES_NO
                                                               : GTK_BUTTONS_OK;
  // The message is passed through "%s" so any percent signs in it are shown as text, not read as
  // format directives.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type, buttons,
      "%s", options.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  on_response(G_OBJECT(dialog), [done = std::move(done)](GObject* d, gint response) {
    // Only OK or Yes count as confirmed; Cancel, No and closing the dialog all report false.
    done(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
    gtk_widget_destroy(GTK_WIDGET(d));
  });
  gtk_widget_show(dialog);
}

void GtkDesktopServices::open_dialog(const OpenDialogOptions& options,
                                     std::function<void(std::vector<std::string>)> done) {
  GtkFileChooserNative* chooser = new_chooser(
      parent_, options.title,
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Open");
  auto* file_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(file_chooser, options.multiple);
  add_filters(file_chooser, options.filters);
  apply_default_path(file_chooser, options.default_path, false);
  // Any response other than Accept, including Cancel, yields an empty list.
  on_response(G_OBJECT(chooser), [done = std::move(done)](GObject* c, gint response) {
    done(response == GTK_RESPONSE_ACCEPT ? chosen_files(GTK_FILE_CHOOSER(c)) : std::vector<std::string>{});
    // Drops the reference taken by gtk_file_chooser_native_new, which lets the chooser and,
    // through the destroy-notify, this callback be freed.
    g_object_unref(c);
  });
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void GtkDesktopServices::save_dialog(const SaveDialogOptions& options,
                                     std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* chooser = new_chooser(parent_, options.title, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save");
  auto* file_chooser = GTK_FILE_CHOOSER(chooser);
  // GTK asks before replacing an existing file, so an accepted path may be a file the user agreed
  // to overwrite.
  gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
  add_filters(file_chooser, options.filters);
  apply_default_path(file_chooser, options.default_path, true);
  on_response(G_OBJECT(chooser), [done = std::move(done)](GObject* c, gint response) {
    std::vector<std::string> files =
        response == GTK_RESPONSE_ACCEPT ? chosen_files(GTK_FILE_CHOOSER(c)) : std::vector<std::string>{};
    // A cancelled save gives nullopt; otherwise only the first chosen name is passed on.
    done(files.empty() ? std::nullopt : std::optional<std::string>(files.front()));
    g_object_unref(c);
  });
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

Result<Unit> GtkDesktopServices::open_uri(const std::string& uri) {
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) {
    GErrorPtr error(raw);
    // The GError text is used when there is one; if the call failed without setting it, the URI
    // follows the prefix instead. GErrorPtr frees the error on return.
    return Error{"열기 실패: " + std::string(error ? error->message : uri)};
  }
  return Unit{};
}

// Opens the containing folder; file managers differ too much in how they select an item to rely on one.
Result<Unit> GtkDesktopServices::reveal_file(const std::string& path) {
  // A directory is opened as it is; any other path opens its parent folder.
  const fs::path folder = fs::is_directory(path) ? fs::path(path) : fs::path(path).parent_path();
  GCharPtr uri(g_filename_to_uri(folder.c_str(), nullptr, nullptr));
  // g_filename_to_uri returns null when the folder cannot become a file URI, for example when the
  // path is relative.
  if (!uri) return Error{"열기 실패: " + path};
  return open_uri(uri.get());
}

void GtkDesktopServices::quit() {
  quit_app_();
}

void GtkDesktopServices::relaunch() {
  // The flag is set before quitting so that relaunch_requested() already reads true by the time
  // control returns from the quit callback.
  relaunch_requested_ = true;
  quit_app_();
}

}  // namespace crema::host
