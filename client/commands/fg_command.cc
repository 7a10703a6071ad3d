/*
 * Parses the words after `fg` into either a help request or the options of `watch`. The outer
 * parser picks the subcommand and hands the remaining words to a single left-to-right pass, which
 * rejects the first bad word it meets. Nothing is read from the environment here; the session
 * variables named in the help text are left to the code that runs the watch.
 */
#include "client/commands/fg_command.h"

#include <fmt/format.h>

#include "client/commands/selector_error.h"
#include "client/config/session_settings.h"
#include "common/error.h"
#include "common/utf8.h"

namespace kov::client {

const std::string_view kFgUsage =
    "kov-client fg\n"
    "\n"
    "Usage:\n"
    "  kov-client fg watch <Jid> [--session <name-or-id>] [--session-refresh] [--jsonl]\n"
    "\n"
    "Commands:\n"
    "  watch    Attach as a persistent read-only observer; exits when the job exits\n"
    "\n"
    "Output:\n"
    "  default  Write the exact PTY snapshot and live output bytes to stdout; lifecycle status "
    "goes to stderr\n"
    "  --jsonl  Emit snapshot, output, control_changed, and exited records; byte fields use "
    "base64\n"
    "\n"
    "Options:\n"
    "  --session <name-or-id>  Select a named session, overriding KOV_SESSION\n"
    "  --session-refresh       Explicitly recover a selected needs_refresh session\n"
    "  --jsonl                 Emit newline-delimited JSON records\n"
    "\n"
    "Environment:\n"
    "  KOV_SOCKET           Override the local daemon socket\n"
    "  KOV_SESSION          Default named-session selector\n"
    "  KOV_SESSION_REFRESH  Set to 1 to opt into the same restart recovery as --session-refresh\n";
namespace {

// Options may stand before or after the job ID, since each word is classified on its own. Every
// word is checked for UTF-8 first, so the error messages can quote it.
FgWatchOptions parse_watch_args(const std::vector<std::string>& args) {
  FgWatchOptions options;
  bool has_job_id = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (!common::is_valid_utf8(word)) throw common::Error("foreground job IDs must be valid UTF-8");
    if (word == "--jsonl") {
      if (options.jsonl) throw common::Error("`--jsonl` may only be specified once");
      options.jsonl = true;
    } else if (word == "--session") {
      if (options.session) throw common::Error("`--session` may only be specified once");
      // The next word is the value, whatever it looks like.
      if (i + 1 >= args.size()) throw common::Error("`--session` expects a name or ID");
      // Advancing `i` consumes the value, so it is not classified as an option: `--session --jsonl
      // j1` selects a session named `--jsonl` and leaves `j1` as the job ID.
      const std::string& value = args[++i];
      if (!common::is_valid_utf8(value)) {
        throw selector_utf8_error();
      }
      if (value.empty()) throw common::Error("`--session` expects a non-empty name or ID");
      options.session = value;
    } else if (word == "--session-refresh") {
      take_session_refresh_flag(options.session_refresh);
    } else if (word.starts_with('-')) {
      throw common::Error(fmt::format("unknown `kov-client fg watch` option `{}`", word));
    } else if (has_job_id) {
      throw common::Error("`kov-client fg watch` accepts exactly one job ID");
    } else {
      options.job_id = word;
      // Tracked apart from `job_id` because an empty word is also taken as the job ID, and a test
      // for an empty string would miss it.
      has_job_id = true;
    }
  }
  if (!has_job_id) throw common::Error("`kov-client fg watch` expects one job ID");
  return options;
}

}  // namespace

FgCommand parse_fg_args(const std::vector<std::string>& args) {
  if (args.empty()) return FgCommand{FgCommand::Help{}};
  const std::string& first = args[0];
  // As with the main command word, invalid UTF-8 leads to help, so the unknown-command error below
  // quotes valid text.
  if (!common::is_valid_utf8(first) || first == "help" || first == "-h" || first == "--help") {
    if (args.size() > 1)
      throw common::Error("`kov-client fg help` does not accept extra arguments");
    return FgCommand{FgCommand::Help{}};
  }
  if (first != "watch") {
    throw common::Error(fmt::format("unknown kov-client fg command `{}`; supported: watch", first));
  }
  return FgCommand{parse_watch_args(std::vector<std::string>(args.begin() + 1, args.end()))};
}

}  // namespace kov::client
