// The Content-Type the asset scheme answers for a file, chosen by its extension.
#pragma once

#include <string>
#include <string_view>

namespace crema::host {

// Text types carry "; charset=utf-8" so Korean text is never decoded as Latin-1.
std::string content_type_for(std::string_view path);

bool is_html_path(std::string_view path);

}  // namespace crema::host
