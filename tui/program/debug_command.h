#pragma once
// Running one `kov-tui debug` command against the debug control socket of a running interface.

#include <string>

#include "tui/debug/request_body.h"

namespace kov::tui {

// Sends `body` to the socket at `socket_path` and prints the reply; throws on failure.
void run_debug_command(const std::string& socket_path, const debug::TuiDebugRequestBody& body);

}  // namespace kov::tui
