/*
 * Checks `parse_cli_args` with tables of command lines, one test for the top-level word and one
 * for each of `target`, `run`, `fg` and `session`. A row gives the words and either the command
 * they must parse to or the error they must raise, and `check` runs the rows one by one. Small
 * helpers build the expected `CliCommand`, so a row compares the whole result and not single
 * fields. The error texts are written out, so rewording a message in the parser means changing its
 * row here.
 */
#include <gtest/gtest.h>

#include "client/commands/cli.h"
#include "tests/client/test_support.h"

namespace kov::client {
namespace {

using testing::expect_error;
using Words = std::vector<std::string>;

// One row: `words` leaves out the program name. `command` decides which outcome is tested: when
// set, parsing must succeed and `error` is not looked at; when empty (`{}` in the tables), parsing
// must fail with `error`.
struct ParseCase {
  Words words;
  std::optional<CliCommand> command;
  std::string error;
};

// Runs every row even after one fails, since `EXPECT_EQ` and `ADD_FAILURE` record a failure
// without leaving the loop.
void check(const std::vector<ParseCase>& cases) {
  for (const auto& c : cases) {
    // The parser takes the full argument vector, so the program name has to come first; without it
    // the first word of the row would stand in its place.
    Words argv{"kov-client"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    std::string name;
    // The label puts each word in brackets, so `run` and `x.kov` give `[run][x.kov]` and an empty
    // word still shows as `[]`. A row without words has an empty label.
    for (const auto& w : c.words) name += "[" + w + "]";
    if (c.command) {
      // An unexpected parse error is caught here so that it is reported with the label and its
      // message; left alone, it would end the test and skip the remaining rows.
      try {
        EXPECT_EQ(parse_cli_args(argv), *c.command) << name;
      } catch (const common::Error& e) {
        ADD_FAILURE() << name << ": " << e.message();
      }
    } else {
      expect_error([&] { parse_cli_args(argv); }, {c.error}, name);
    }
  }
}

// This and the helpers down to `session` wrap the value of one subcommand in `CliCommand`, the
// type that the parse result is compared with.
CliCommand help() {
  return CliCommand{CliCommand::Help{}};
}
CliCommand version() {
  return CliCommand{CliCommand::Version{}};
}
CliCommand target(TargetCommand t) {
  return CliCommand{std::move(t)};
}
// `refresh` defaults to false, so rows without `--session-refresh` name just the path. The path is
// expected back exactly as typed.
CliCommand run(std::string path, bool refresh = false) {
  return CliCommand{RunOptions{path, refresh}};
}
CliCommand fg(FgCommand f) {
  return CliCommand{std::move(f)};
}
CliCommand session(SessionCommand s) {
  return CliCommand{std::move(s)};
}

// No word at all means help, but an empty word is an unknown subcommand. A word that is not valid
// UTF-8 (`\xff`) also leads to help, and then obeys its rule against extra arguments. Matching is
// exact: `Help` and `-help` are unknown.
TEST(ParseCliArgs, RoutesTheSubcommandWord) {
  check({
      {{}, help(), ""},
      {{"help"}, help(), ""},
      {{"-h"}, help(), ""},
      {{"--help"}, help(), ""},
      {{"\xff"}, help(), ""},
      {{"-V"}, version(), ""},
      {{"version"}, version(), ""},
      {{"--version"}, version(), ""},
      {{"help", "run"}, {}, "`kov-client help` does not accept extra arguments"},
      {{"\xff", "x"}, {}, "`kov-client help` does not accept extra arguments"},
      {{"--version", "x", "y"}, {}, "`kov-client version` does not accept extra arguments"},
      {{"Help"},
       {},
       "unknown kov-client subcommand `Help`; supported: help, version, run, fg, "
       "session, target"},
      {{"-help"},
       {},
       "unknown kov-client subcommand `-help`; supported: help, version, run, fg, "
       "session, target"},
      {{"runn"},
       {},
       "unknown kov-client subcommand `runn`; supported: help, version, run, fg, "
       "session, target"},
      {{""},
       {},
       "unknown kov-client subcommand ``; supported: help, version, run, fg, session, "
       "target"},
  });
}

// Bad UTF-8 is treated by position: as the command word it gives help, as a later argument it is
// an error with its own text. A repeated `--json` is accepted, and it may follow the profile name.
// An empty profile name is passed on, while a lone `-` counts as an option.
TEST(ParseCliArgs, Target) {
  using T = TargetCommand;
  check({
      {{"target"}, target(T{T::Help{}}), ""},
      {{"target", "help"}, target(T{T::Help{}}), ""},
      {{"target", "-h"}, target(T{T::Help{}}), ""},
      {{"target", "--help"}, target(T{T::Help{}}), ""},
      {{"target", "\xfe"}, target(T{T::Help{}}), ""},
      {{"target", "help", "list"}, {}, "`kov-client target help` does not accept extra arguments"},
      {{"target", "lists"},
       {},
       "unknown kov-client target command `lists`; supported: resolve, list"},
      {{"target", "resolve"}, target(T{T::Resolve{}}), ""},
      {{"target", "resolve", "--json", "--json"}, target(T{T::Resolve{{}, true}}), ""},
      {{"target", "resolve", "gpu1", "--json"}, target(T{T::Resolve{"gpu1", true}}), ""},
      {{"target", "resolve", ""}, target(T{T::Resolve{"", false}}), ""},
      {{"target", "resolve", "a", "b"},
       {},
       "`kov-client target resolve` accepts at most one profile name"},
      {{"target", "resolve", "-x"}, {}, "unknown `kov-client target resolve` option `-x`"},
      {{"target", "resolve", "-"}, {}, "unknown `kov-client target resolve` option `-`"},
      {{"target", "resolve", "--JSON"}, {}, "unknown `kov-client target resolve` option `--JSON`"},
      {{"target", "resolve", "\xff"}, {}, "target profile names must be valid UTF-8"},
      {{"target", "list"}, target(T{T::List{}}), ""},
      {{"target", "list", "--json", "--json"}, target(T{T::List{true}}), ""},
      {{"target", "list", "all"}, {}, "unknown `kov-client target list` argument `all`"},
      {{"target", "list", "\xff"}, {}, "target list arguments must be valid UTF-8"},
  });
}

// The extension test looks at the last path component and needs a name before the dot: `./.a.kov`
// passes, `.kov` does not, and `x.kov/..` fails because it ends in `..`. A trailing slash does not
// spoil the match and stays in the path. Case matters, so `x.KOV` is refused. `--help` is no help
// request here but an unknown option.
TEST(ParseCliArgs, Run) {
  check({
      {{"run", "x.kov"}, run("x.kov"), ""},
      {{"run", "--session-refresh", "dir/x.tar.kov"}, run("dir/x.tar.kov", true), ""},
      {{"run", "dir/x.kov/"}, run("dir/x.kov/"), ""},
      {{"run", "./.a.kov"}, run("./.a.kov"), ""},
      {{"run"}, {}, "`kov-client run` expects a .kov file path"},
      {{"run", "x.KOV"}, {}, "`kov-client run` only accepts files with the .kov extension"},
      {{"run", ".kov"}, {}, "`kov-client run` only accepts files with the .kov extension"},
      {{"run", "x.kov.txt"}, {}, "`kov-client run` only accepts files with the .kov extension"},
      {{"run", "x.kov/.."}, {}, "`kov-client run` only accepts files with the .kov extension"},
      {{"run", ""}, {}, "`kov-client run` only accepts files with the .kov extension"},
      {{"run", "a.kov", "b.kov"}, {}, "`kov-client run` accepts exactly one .kov file path"},
      {{"run", "--help"}, {}, "unknown `kov-client run` option `--help`"},
      {{"run", "-"}, {}, "unknown `kov-client run` option `-`"},
      {{"run", "--session-refresh", "--session-refresh"},
       {},
       "`--session-refresh` may only be specified once"},
      {{"run", "\xff.kov"}, {}, "`kov-client run` file path must be valid UTF-8"},
  });
}

// `--session` takes the next word as its value even when it begins with a dash, so `--session
// -dash J2` selects session `-dash` and job `J2`. A missing value and an empty one have different
// errors, yet an empty job ID is accepted. Options may stand on either side of the job ID. Unlike
// `--json` of `target`, none of them may be repeated, and the repeat is reported even when the job
// ID is missing too.
TEST(ParseCliArgs, Fg) {
  using F = FgCommand;
  // The two flags at the end are both `bool`, so swapping them would still compile: `refresh`
  // comes first, then `jsonl`.
  auto watch = [](std::string job, std::optional<std::string> session, bool refresh, bool jsonl) {
    return fg(F{FgWatchOptions{std::move(job), std::move(session), refresh, jsonl}});
  };
  check({
      {{"fg"}, fg(F{F::Help{}}), ""},
      {{"fg", "-h"}, fg(F{F::Help{}}), ""},
      {{"fg", "\xff"}, fg(F{F::Help{}}), ""},
      {{"fg", "help", "x"}, {}, "`kov-client fg help` does not accept extra arguments"},
      {{"fg", "Watch"}, {}, "unknown kov-client fg command `Watch`; supported: watch"},
      {{"fg", "watch", "J1"}, watch("J1", {}, false, false), ""},
      {{"fg", "watch", "--jsonl", "--session", "-dash", "J2", "--session-refresh"},
       watch("J2", "-dash", true, true),
       ""},
      {{"fg", "watch", ""}, watch("", {}, false, false), ""},
      {{"fg", "watch"}, {}, "`kov-client fg watch` expects one job ID"},
      {{"fg", "watch", "J1", "J2"}, {}, "`kov-client fg watch` accepts exactly one job ID"},
      {{"fg", "watch", "--jsonl", "--jsonl"}, {}, "`--jsonl` may only be specified once"},
      {{"fg", "watch", "--session"}, {}, "`--session` expects a name or ID"},
      {{"fg", "watch", "--session", ""}, {}, "`--session` expects a non-empty name or ID"},
      {{"fg", "watch", "--session", "\xff"}, {}, "session selectors must be valid UTF-8"},
      {{"fg", "watch", "--session", "a", "--session", "b"},
       {},
       "`--session` may only be specified once"},
      {{"fg", "watch", "--session-refresh", "--session-refresh"},
       {},
       "`--session-refresh` may only be specified once"},
      {{"fg", "watch", "-x"}, {}, "unknown `kov-client fg watch` option `-x`"},
      {{"fg", "watch", "\xff"}, {}, "foreground job IDs must be valid UTF-8"},
  });
}

// `list` accepts one filter: a second one is an error even when it is the same, so `--all --all`
// is reported as exclusive with itself, the earlier option named first. A repeated `--json` is
// fine. An empty word is a valid selector for `create`, but `list` refuses it because it takes no
// selector. `--all` is unknown to `attach`, whose own flag is `--refresh`, not the
// `--session-refresh` of `run` and `fg watch`.
TEST(ParseCliArgs, Session) {
  using S = SessionCommand;
  check({
      {{"session"}, session(S{S::Help{}}), ""},
      {{"session", "--help"}, session(S{S::Help{}}), ""},
      {{"session", "\xff", "x"}, {}, "`kov-client session help` does not accept extra arguments"},
      {{"session", "drop"},
       {},
       "unknown kov-client session command `drop`; supported: create, list, archive, restore, "
       "attach, info"},
      {{"session", "create", "work", "--json"}, session(S{S::Create{"work", true}}), ""},
      {{"session", "create", ""}, session(S{S::Create{"", false}}), ""},
      {{"session", "create"}, {}, "`kov-client session create` expects one session selector"},
      {{"session", "archive", "a", "b"},
       {},
       "`kov-client session archive` accepts at most one session selector"},
      {{"session", "restore", "-x"}, {}, "unknown `kov-client session restore` option `-x`"},
      {{"session", "restore", "r"}, session(S{S::Restore{"r", false}}), ""},
      {{"session", "info", "\xff"}, {}, "session selectors must be valid UTF-8"},
      {{"session", "info", "i"}, session(S{S::Info{"i", false}}), ""},
      {{"session", "archive", "a"}, session(S{S::Archive{"a", false}}), ""},
      {{"session", "list"}, session(S{S::List{}}), ""},
      {{"session", "list", "--all", "--json", "--json"},
       session(S{S::List{SessionListFilter::All, true}}),
       ""},
      {{"session", "list", "--archived"},
       session(S{S::List{SessionListFilter::Archived, false}}),
       ""},
      {{"session", "list", "--archived", "--all"},
       {},
       "`kov-client session list` options `--archived` and `--all` are mutually exclusive"},
      {{"session", "list", "--all", "--all"},
       {},
       "`kov-client session list` options `--all` and `--all` are mutually exclusive"},
      {{"session", "list", "-q"}, {}, "unknown `kov-client session list` option `-q`"},
      {{"session", "list", ""}, {}, "`kov-client session list` does not accept a session selector"},
      {{"session", "list", "\xff"}, {}, "session list arguments must be valid UTF-8"},
      {{"session", "attach", "s", "--refresh", "--json"},
       session(S{S::Attach{"s", true, true}}),
       ""},
      {{"session", "attach"}, {}, "`kov-client session attach` expects one session selector"},
      {{"session", "attach", "a", "b"},
       {},
       "`kov-client session attach` accepts at most one session selector"},
      {{"session", "attach", "--all"}, {}, "unknown `kov-client session attach` option `--all`"},
  });
}

}  // namespace
}  // namespace kov::client
