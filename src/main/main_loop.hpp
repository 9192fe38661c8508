// Hands work to the GLib main loop from any thread: the only way command results reach the web view.
#pragma once

#include <functional>

namespace crema::host {

// Runs `fn` on the thread that runs the default main context: at once when called there, else from an idle
// source.
void run_on_main(std::function<void()> fn);

}  // namespace crema::host
