// Owners for GLib/WebKit handles: one unique_ptr alias per kind of reference, so every ref has its unref.
#pragma once

#include <glib-object.h>

#include <memory>

namespace crema::host {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Adopts a reference the caller already owns; sinks a floating one so the owner holds a full reference.
template <typename T>
GObjectPtr<T> adopt_gobject(T* object) {
  if (object != nullptr && g_object_is_floating(object)) g_object_ref_sink(object);
  return GObjectPtr<T>(object);
}

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};

using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e != nullptr) g_error_free(e);
  }
};

using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

}  // namespace crema::host
