/*
 * Holds the help and version texts as constants; including the header gives them external linkage,
 * which a const at namespace scope would otherwise lack.
 */
#include "tui/program/usage_text.h"

#include "common/version.h"

namespace kov::tui {

// KOV_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
// The line feed belongs to the text because the printing code adds none.
const std::string_view kTuiVersionLine = "kov-tui " KOV_VERSION "\n";

// Adjacent literals form one text, so a line ends only at "\n": the --session-refresh description
// spans two literals here but prints as a single line.
const std::string_view kTuiUsage =
    "kov-tui " KOV_VERSION
    "\n"
    "\n"
    "Usage:\n"
    "  kov-tui [--session <name-or-id>] [--session-refresh] [--debug-socket <path>]\n"
    "  kov-tui debug <command> [--socket <path>]\n"
    "  kov-tui --help\n"
    "  kov-tui --version\n"
    "\n"
    "Options:\n"
    "  --session <name-or-id>  Attach to a durable named session (or set KOV_SESSION)\n"
    "  --session-refresh       If that session needs recovery after daemon restart, explicitly "
    "replace its scope from this process environment (or set KOV_SESSION_REFRESH=1)\n"
    "  --debug-socket <path>   Enable the external debug control socket (or set "
    "KOV_TUI_DEBUG_SOCKET)\n"
    "  -h, --help              Print help\n"
    "  -V, --version           Print version information\n"
    "\n"
    "Debug commands:\n"
    "  capture [--styled]                 Print the current rendered frame\n"
    "  send-keys <key>...                 Inject named key events\n"
    "  write-chars <text>                 Inject character key events\n"
    "  state                              Print JSON app-state summary\n"
    "  subscribe [--styled]               Stream frame snapshots until disconnect\n";

}  // namespace kov::tui
