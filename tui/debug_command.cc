#include "tui/debug_command.h"

#include "common/error.h"

namespace kov::tui {

// The debug control client is not part of this build yet: the command line is parsed and
// checked, and the command itself reports that it cannot run.
void run_debug_command(const std::string&, const debug::TuiDebugRequestBody&) {
  throw common::Error("the debug control client is not available in this build");
}

}  // namespace kov::tui
