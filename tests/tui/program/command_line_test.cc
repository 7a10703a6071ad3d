// The kov-tui command line: every word and variable turned into one command or one error.

#include "tui/program/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "tui/program/usage_text.h"

namespace kov::tui {
namespace {

using Body = debug::TuiDebugRequestBody;
using Words = std::vector<std::string>;

// The tests feed argument words and an environment to the parser and compare the result with a
// whole expected command, or the thrown error with its exact message. Two tables carry most of the
// work: one pairs inputs with commands built by small helpers, the other pairs inputs with
// refusals. Many rows exist for precedence, such as words over variables or which of two errors is
// reported first, so a change in the parser's order of checks shows up here. The last tests pin
// the raw bytes of a socket path and the fixed usage and version texts.
TuiCommand run(std::optional<std::string> session = std::nullopt, bool refresh = false,
               std::optional<std::string> debug_socket = std::nullopt) {
  return {TuiCommand::Run{std::move(session), refresh, std::move(debug_socket)}};
}

// `B` is deduced from the argument and must be one of the request body's alternatives, such as
// `Body::State`. The inner braces wrap it into the request.
template <class B>
TuiCommand debug_command(std::string socket, B body) {
  return {TuiCommand::Debug{std::move(socket), {std::move(body)}}};
}

// `args` holds the words without the program name, so an empty list stands for a bare start.
struct Parsed {
  Words args;
  TuiStartEnvironment env;
  TuiCommand expected;
};

// An option takes the next word whatever it looks like, so `--session --help` names a session
// "--help". A variable overridden by a word is not checked: with `--session cli` an empty session
// variable does no harm, and with `--session-refresh` neither does the value "yes". Of repeated
// `--debug-socket` options the last wins, while `--styled` may be repeated without effect.
TEST(TuiCommandLine, ParsesCommands) {
  const TuiStartEnvironment none;
  const TuiStartEnvironment socket_env{.debug_socket = "/env.sock"};
  // For debug commands `--socket` beats `--debug-socket`, which beats the variable, and a session
  // variable is ignored. The words of `write-chars` are joined with single spaces, so "a", "" and
  // "b" become "a  b" with two spaces.
  const std::vector<Parsed> cases = {
      {{}, none, run()},
      {{"--help"}, none, {TuiCommand::Help{}}},
      {{"-h"}, none, {TuiCommand::Help{}}},
      {{"help"}, none, {TuiCommand::Help{}}},
      {{"-V"}, none, {TuiCommand::Version{}}},
      {{"version"}, none, {TuiCommand::Version{}}},
      // Unrecognised words are ignored, option values are not checked before help or version.
      {{"stray", "--help"}, none, {TuiCommand::Help{}}},
      {{"--session", "", "help"}, {.session = "", .session_refresh = "bad"}, {TuiCommand::Help{}}},
      {{"--sesion", "x"}, none, run()},
      {{"--session", "--help"}, none, run("--help")},
      {{"--session", "work", "--session-refresh"}, none, run("work", true)},
      {{}, {.session = "work", .session_refresh = "true"}, run("work", true)},
      {{}, {.session = "work", .session_refresh = "0"}, run("work", false)},
      {{"--session", "cli"}, {.session = "", .session_refresh = "1"}, run("cli", true)},
      {{"--session", "s", "--session-refresh"}, {.session_refresh = "yes"}, run("s", true)},
      {{"--debug-socket", "/a", "--debug-socket", "/b"}, none, run({}, false, "/b")},
      {{}, socket_env, run({}, false, "/env.sock")},
      {{"--debug-socket", "/cli"}, socket_env, run({}, false, "/cli")},
      // Debug commands and their socket.
      {{"debug", "state"},
       {.debug_socket = "/e", .session = "s"},
       debug_command("/e", Body::State{})},
      {{"--socket", "/s", "debug", "state"}, none, debug_command("/s", Body::State{})},
      {{"--debug-socket", "/d", "debug", "--socket", "/s", "state"},
       none,
       debug_command("/s", Body::State{})},
      {{"--debug-socket", "/d", "debug", "state"}, socket_env, debug_command("/d", Body::State{})},
      {{"debug", "capture", "--styled", "--styled"},
       socket_env,
       debug_command("/env.sock", Body::Capture{true})},
      {{"debug", "capture"}, socket_env, debug_command("/env.sock", Body::Capture{false})},
      {{"debug", "subscribe", "--styled"},
       socket_env,
       debug_command("/env.sock", Body::Subscribe{true})},
      {{"debug", "send-keys", "C-c", "Enter"},
       socket_env,
       debug_command("/env.sock", Body::SendKeys{{"C-c", "Enter"}})},
      {{"debug", "write-chars", "hello", "world"},
       socket_env,
       debug_command("/env.sock", Body::WriteChars{"hello world"})},
      {{"debug", "write-chars", "a", "", "b"},
       socket_env,
       debug_command("/env.sock", Body::WriteChars{"a  b"})},
  };
  for (const Parsed& c : cases) {
    // The trace prints only the words; rows that differ just in their environment, such as the
    // empty lists, have to be told apart by the commands printed on failure.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(parse_tui_command(c.args, c.env), c.expected);
  }
}

// `message` is the entire error text, compared exactly, so rewording a message in the parser means
// changing its row here.
struct Refused {
  Words args;
  TuiStartEnvironment env;
  std::string message;
};

// Several rows hold two faults and fix which is reported. A missing debug socket comes before a
// missing or unknown subcommand, misplaced session flags before a missing subcommand, and a bad
// session name before a bad refresh value.
TEST(TuiCommandLine, RefusesWithOneMessage) {
  const TuiStartEnvironment none;
  const TuiStartEnvironment socket_env{.debug_socket = "/env.sock"};
  // Words before `help` are ignored, but any after it are refused, even a second `-h`. Once
  // `debug` is present a stray word in front of it is no longer ignored: it is taken as the
  // subcommand. After `debug`, `--help` is an unknown subcommand too. An invalid byte in a
  // subcommand is shown as the replacement character, EF BF BD, which keeps the message valid
  // UTF-8. Refresh values are case-sensitive, so "TRUE" is refused where "true" is accepted.
  const std::vector<Refused> cases = {
      {{"--help", "x"}, none, "`kov-tui help` does not accept extra arguments"},
      {{"-h", "-h"}, none, "`kov-tui help` does not accept extra arguments"},
      {{"version", "x"}, none, "`kov-tui version` does not accept extra arguments"},
      {{"--session", "a", "--session", "b"}, none, "`--session` may only be specified once"},
      {{"--session"}, none, "`--session` requires a name or id"},
      {{"--session-refresh", "--session-refresh"},
       none,
       "`--session-refresh` may only be specified once"},
      {{"--debug-socket"}, none, "`--debug-socket` requires a path"},
      {{"--session", "s", "debug", "state"},
       socket_env,
       "session flags are only valid for the interactive TUI"},
      {{"--session-refresh", "debug"},
       socket_env,
       "session flags are only valid for the interactive TUI"},
      {{"debug", "state", "--socket"}, socket_env, "`--socket` requires a path"},
      {{"debug"}, none, "debug commands require `--socket <path>` or `KOV_TUI_DEBUG_SOCKET`"},
      {{"debug", "bogus"},
       none,
       "debug commands require `--socket <path>` or `KOV_TUI_DEBUG_SOCKET`"},
      {{"debug"},
       socket_env,
       "missing debug subcommand; supported: capture, send-keys, write-chars, state, subscribe"},
      {{"stray", "debug", "state"},
       socket_env,
       "unknown debug subcommand `stray`; supported: capture, send-keys, write-chars, state, "
       "subscribe"},
      {{"debug", "capture", "--Styled"},
       socket_env,
       "`kov-tui debug capture` only accepts `--styled`"},
      {{"debug", "subscribe", "x"},
       socket_env,
       "`kov-tui debug subscribe` only accepts `--styled`"},
      {{"debug", "send-keys"},
       socket_env,
       "`kov-tui debug send-keys` requires at least one key token"},
      {{"debug", "write-chars"}, socket_env, "`kov-tui debug write-chars` requires text"},
      {{"debug", "write-chars", ""}, socket_env, "`kov-tui debug write-chars` requires text"},
      {{"debug", "state", "x"},
       socket_env,
       "`kov-tui debug state` does not accept extra arguments"},
      {{"debug", "--help"},
       socket_env,
       "unknown debug subcommand `--help`; supported: capture, send-keys, write-chars, state, "
       "subscribe"},
      {{"debug", "\xff"},
       socket_env,
       "unknown debug subcommand `\xEF\xBF\xBD`; supported: capture, send-keys, write-chars, "
       "state, subscribe"},
      {{"--session", " work"}, none, "--session must not have leading or trailing whitespace"},
      {{"--session", "work\xE2\x80\x83"},
       none,
       "--session must not have leading or trailing whitespace"},
      {{"--session", "\xff"}, none, "--session must be valid UTF-8"},
      {{"--session", ""}, none, "--session must not be empty"},
      {{}, {.session = ""}, "KOV_SESSION must not be empty"},
      {{}, {.session = "\xc3"}, "KOV_SESSION must be valid UTF-8"},
      {{}, {.session = "", .session_refresh = "bad"}, "KOV_SESSION must not be empty"},
      {{},
       {.session = "s", .session_refresh = "TRUE"},
       "KOV_SESSION_REFRESH must be one of: 1, true, 0, false"},
      {{},
       {.session = "s", .session_refresh = "yes"},
       "KOV_SESSION_REFRESH must be one of: 1, true, 0, false"},
      {{},
       {.session = "s", .session_refresh = ""},
       "KOV_SESSION_REFRESH must be one of: 1, true, 0, false"},
      {{}, {.session = "s", .session_refresh = "\xff"}, "KOV_SESSION_REFRESH must be valid UTF-8"},
      {{},
       {.session_refresh = "1"},
       "session refresh requires `--session <name-or-id>` or KOV_SESSION"},
      {{"--session-refresh"},
       none,
       "session refresh requires `--session <name-or-id>` or KOV_SESSION"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    try {
      parse_tui_command(c.args, c.env);
      // Reached only if the parser accepted the words. The failure is recorded without leaving the
      // loop, so the remaining rows still run.
      ADD_FAILURE() << "no error";
    } catch (const common::Error& error) {
      // Comparing with a one-element list also checks that the error carries no further context or
      // cause.
      EXPECT_EQ(error.messages(), std::vector<std::string>{c.message});
    }
  }
}

// A socket path may hold bytes that are not UTF-8, unlike a session name, and must reach the
// command unchanged. Replacing the 0xff would make it name a different file.
TEST(TuiCommandLine, OptionValuesKeepTheirBytes) {
  const TuiCommand command =
      parse_tui_command({"--debug-socket", "/tmp/\xff.sock", "debug", "state"}, {});
  // `std::get` throws if the command is not a debug one, which also fails the test.
  EXPECT_EQ(std::get<TuiCommand::Debug>(command.value).socket_path, "/tmp/\xff.sock");
}

TEST(TuiUsage, ExactTexts) {
  EXPECT_EQ(kTuiVersionLine, "kov-tui 0.1.1\n");
  // The size is in bytes. Together with the newline count and the last line it catches accidental
  // edits, so a deliberate change to the usage text must update these numbers.
  EXPECT_EQ(kTuiUsage.size(), 984u);
  EXPECT_EQ(std::count(kTuiUsage.begin(), kTuiUsage.end(), '\n'), 21);
  // The expected ending includes the newline, so the text must finish with a complete line.
  EXPECT_TRUE(kTuiUsage.ends_with(
      "  subscribe [--styled]               Stream frame snapshots until disconnect\n"));
}

}  // namespace
}  // namespace kov::tui
