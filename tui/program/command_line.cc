/*
 * Turns the words into a command in up to two passes over one shrinking list. The first pass
 * removes the options it knows together with their values, and leaves unknown words in place. Help
 * and version return at once, while `debug` hands the remaining words and the socket found so far
 * to a second pass with its own option and subcommands. If neither happens, the session choice is
 * settled from flags and environment and the result is an interactive run.
 */
#include "tui/program/command_line.h"

#include <fmt/format.h>

#include "client/config/session_settings.h"
#include "common/error.h"
#include "common/utf8.h"

namespace kov::tui {
namespace {

using common::Error;
using debug::TuiDebugRequestBody;

constexpr std::string_view kSupportedDebugCommands =
    "supported: capture, send-keys, write-chars, state, subscribe";

// The conversion is for comparing only; the word itself stays as given, so that a value taken from
// the list keeps its raw bytes.
bool word_is(const std::string& word, std::string_view keyword) {
  return common::to_utf8_lossy(word) == keyword;
}

// Every argument must be `--styled`; true when there is at least one.
bool parse_styled_flag(const std::vector<std::string>& args, std::string_view command) {
  for (const std::string& arg : args) {
    if (!word_is(arg, "--styled")) {
      throw Error(fmt::format("`kov-tui debug {}` only accepts `--styled`", command));
    }
  }
  return !args.empty();
}

TuiDebugRequestBody parse_debug_body(const std::string& command,
                                     const std::vector<std::string>& args) {
  if (command == "capture") {
    return {TuiDebugRequestBody::Capture{parse_styled_flag(args, command)}};
  }
  if (command == "subscribe") {
    return {TuiDebugRequestBody::Subscribe{parse_styled_flag(args, command)}};
  }
  if (command == "send-keys") {
    if (args.empty()) throw Error("`kov-tui debug send-keys` requires at least one key token");
    TuiDebugRequestBody::SendKeys keys;
    for (const std::string& arg : args) keys.keys.push_back(common::to_utf8_lossy(arg));
    return {std::move(keys)};
  }
  // The words are joined by single spaces, so "a", "" and "b" give "a  b" with two spaces. The
  // test for emptiness comes after joining: no argument or one empty argument is refused, while
  // two empty ones make a single space and pass.
  if (command == "write-chars") {
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) {
      if (i > 0) text += ' ';
      text += common::to_utf8_lossy(args[i]);
    }
    if (text.empty()) throw Error("`kov-tui debug write-chars` requires text");
    return {TuiDebugRequestBody::WriteChars{std::move(text)}};
  }
  if (command == "state") {
    if (!args.empty()) throw Error("`kov-tui debug state` does not accept extra arguments");
    return {TuiDebugRequestBody::State{}};
  }
  throw Error(fmt::format("unknown debug subcommand `{}`; {}", command, kSupportedDebugCommands));
}

// `args`: the unrecognised words before `debug`, then every word after it.
TuiCommand parse_debug_pass(std::vector<std::string> args, std::optional<std::string> socket) {
  // `--socket` is taken out wherever it stands, even among a subcommand's arguments: `write-chars
  // a --socket /s b` sends "a b" to /s. The last one given wins, over `--debug-socket` and the
  // environment too.
  for (size_t i = 0; i < args.size();) {
    if (!word_is(args[i], "--socket")) {
      ++i;
      continue;
    }
    if (i + 1 >= args.size()) throw Error("`--socket` requires a path");
    socket = args[i + 1];
    args.erase(args.begin() + i, args.begin() + i + 2);
  }
  if (!socket) throw Error("debug commands require `--socket <path>` or `KOV_TUI_DEBUG_SOCKET`");
  if (args.empty()) {
    throw Error(fmt::format("missing debug subcommand; {}", kSupportedDebugCommands));
  }
  // Copied before the erase below, which shifts the arguments down over the first element. Since
  // unknown words from before `debug` come first, `foo debug capture` is reported as the unknown
  // subcommand `foo`.
  const std::string command = common::to_utf8_lossy(args.front());
  args.erase(args.begin());
  return {TuiCommand::Debug{std::move(*socket), parse_debug_body(command, args)}};
}

}  // namespace

TuiCommand parse_tui_command(std::vector<std::string> args, const TuiStartEnvironment& env) {
  std::optional<std::string> session_option;
  bool refresh_option = false;
  std::optional<std::string> debug_socket = env.debug_socket;
  // The index moves only past words that stay. After an erase the next unread word already stands
  // at i, so advancing as well would skip it.
  for (size_t i = 0; i < args.size();) {
    const std::string word = common::to_utf8_lossy(args[i]);
    const bool last = i + 1 == args.size();
    // Help must be the last word, but words before it do no harm unless one of them has already
    // thrown or selected `debug`.
    if (word == "-h" || word == "--help" || word == "help") {
      if (!last) throw Error("`kov-tui help` does not accept extra arguments");
      return {TuiCommand::Help{}};
    }
    if (word == "-V" || word == "--version" || word == "version") {
      if (!last) throw Error("`kov-tui version` does not accept extra arguments");
      return {TuiCommand::Version{}};
    }
    // The following word is taken as the value without being looked at, so `--session --help` asks
    // for a session named "--help" and does not print the help.
    if (word == "--session") {
      if (session_option) throw Error("`--session` may only be specified once");
      if (last) throw Error("`--session` requires a name or id");
      session_option = args[i + 1];
      args.erase(args.begin() + i, args.begin() + i + 2);
    } else if (word == "--session-refresh") {
      client::take_session_refresh_flag(refresh_option);
      args.erase(args.begin() + i);
    } else if (word == "--debug-socket") {
      // Starts from the environment's value and may be repeated; the last path given replaces the
      // earlier ones.
      if (last) throw Error("`--debug-socket` requires a path");
      debug_socket = args[i + 1];
      args.erase(args.begin() + i, args.begin() + i + 2);
    } else if (word == "debug") {
      // Only the flags are refused here. KOV_SESSION and KOV_SESSION_REFRESH may be set in the
      // user's shell for other runs, and a debug command ignores them.
      if (session_option || refresh_option) {
        throw Error("session flags are only valid for the interactive TUI");
      }
      // From here on the first pass reads no more words, so a `--session` or `--help` after
      // `debug` is left to the subcommand's own checks.
      args.erase(args.begin() + i);
      return parse_debug_pass(std::move(args), std::move(debug_socket));
    } else {
      ++i;
    }
  }

  // KOV_SESSION is validated only when `--session` is absent, so a bad value in the environment
  // cannot block a name given explicitly. The second argument says which source the name came
  // from.
  client::SessionSettings session = client::choose_session(
      session_option ? client::validate_session_name(session_option, "--session")
                     : client::validate_session_name(env.session, "KOV_SESSION"),
      refresh_option, env.session_refresh,
      "session refresh requires `--session <name-or-id>` or KOV_SESSION");
  return {TuiCommand::Run{std::move(session.selector), session.refresh, std::move(debug_socket)}};
}

}  // namespace kov::tui
