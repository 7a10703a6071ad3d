/*
 * Holds the help text, joined at compile time from the version and a raw string.
 */
#include "front/usage.h"

#include "common/version.h"

namespace kov::front {

// KOV_VERSION has to be a string literal, since adjacent literals are what joins it to the text.
// Line breaks and spacing in the raw string are printed exactly as written. The header's extern
// declaration must stay visible here, because a const at namespace scope would otherwise have
// internal linkage.
const std::string_view usage_text = "kov " KOV_VERSION R"(

Usage:
  kov <namespace> [args...]
  kov run <file.kov> [--session-refresh]
  kov fg watch <Jid> [--session <name-or-id>] [--session-refresh] [--jsonl]
  kov --help
  kov --version
  kov <extension> [args...]

Namespaces:
  client      Client-side commands: target profiles, run, IPC utilities
  session     Named persistent session management
  tui         Interactive terminal UI
  daemon      Daemon lifecycle and gateway commands
  <extension>  Run a configured external command, or kov-<extension> when enabled

Shortcuts:
  run         Alias for `kov client run`
  fg          Alias for `kov client fg`
  session     Alias for `kov client session`

Examples:
  kov session create dev
  kov session list
  kov session archive old-dev
  kov session list --archived
  kov fg watch J1 --session dev
  kov client target resolve --json
  kov run script.kov
  kov tui --session dev
  kov daemon status

Options:
  --session-refresh  Explicitly recover a selected named session for `kov run` or `kov fg watch`
  -h, --help          Print help
  -V, --version       Print version information)";

}  // namespace kov::front
