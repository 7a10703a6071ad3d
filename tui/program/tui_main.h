#pragma once
// The entry of kov-tui: reads its three variables and its command line and carries out the
// command: usage, version, one debug client command, or the interactive interface.

#include <string>
#include <vector>

#include "client/config/environment.h"

namespace kov::tui {

// `args` without the program name. Failures are thrown as common::Error for the caller's report.
void tui_main(const std::vector<std::string>& args, const client::Environment& env);

}  // namespace kov::tui
