// The scripts the host injects into its web view, compiled in from the .js files beside this header. Each is
// a function expression: the host appends the call with its settings (see host_script.hpp).
#pragma once

namespace crema::host::page_scripts {

extern const char host_bridge[];
extern const char host_relay[];
extern const char dom_ready[];

}  // namespace crema::host::page_scripts
