/*
 * Holds the fixed version and help texts, joined with the version string at compile time.
 */
#include "client/commands/usage_text.h"

#include "common/version.h"

namespace kov::client {

// KOV_VERSION has to be a string literal for the neighbouring literals to join. A value of `1.2`
// would give `kov-client 1.2` and a line feed.
const std::string_view kVersionLine = "kov-client " KOV_VERSION "\n";

// Each output line ends with its own `\n`. The --session-refresh description is split over two
// literals without one, so it prints as a single line, and the space after `replace` keeps the
// words apart.
const std::string_view kMainUsage =
    "kov-client " KOV_VERSION
    "\n"
    "\n"
    "Usage:\n"
    "  kov-client run <file.kov> [--session-refresh]\n"
    "  kov-client fg <command> [args...]\n"
    "  kov-client session <command> [args...]\n"
    "  kov-client target <command> [args...]\n"
    "  kov-client --help\n"
    "  kov-client --version\n"
    "\n"
    "Commands:\n"
    "  run       Run a .kov script file (uses KOV_SESSION when set)\n"
    "  fg        Persistently watch a foreground PTY job\n"
    "  session   Named process-session commands\n"
    "  target    Client target/profile commands\n"
    "\n"
    "Run options:\n"
    "  --session-refresh  If KOV_SESSION needs recovery after daemon restart, explicitly replace "
    "its scope from this process environment\n"
    "\n"
    "Environment:\n"
    "  KOV_SESSION          Default session selector used by `run` and `fg watch`\n"
    "  KOV_SESSION_REFRESH  Set to 1 to opt into the same restart recovery as --session-refresh\n"
    "\n"
    "Options:\n"
    "  -h, --help     Print help\n"
    "  -V, --version  Print version information\n";

}  // namespace kov::client
