#pragma once
// How a named session is shown on the status row and in the foreground title.

#include <string>
#include <string_view>

namespace kov::tui {

// "session:{name}", the name cut after its first 20 characters (code points) with "…".
std::string session_label(std::string_view name);

}  // namespace kov::tui
