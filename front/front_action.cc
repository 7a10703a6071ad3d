/*
 * Maps the first argument to an action without starting anything. Built-in words are compared
 * first and any other word becomes an extension name, so an extension cannot take over a built-in
 * word.
 */
#include "front/front_action.h"

#include "common/error.h"
#include "common/utf8.h"
#include "front/run_arguments.h"

namespace kov::front {
namespace {

std::vector<std::string> prepend(std::string first, std::vector<std::string> rest) {
  rest.insert(rest.begin(), std::move(first));
  return rest;
}

}  // namespace

FrontAction route_front_command(const std::vector<std::string>& args) {
  if (args.empty()) return Help{};
  const std::string& word = args.front();
  if (!common::is_valid_utf8(word)) throw common::Error("kov subcommand must be valid UTF-8");
  std::vector<std::string> rest(args.begin() + 1, args.end());

  if (word == "-h" || word == "help" || word == "--help") {
    if (!rest.empty()) throw common::Error("`kov help` does not accept extra arguments");
    return Help{};
  }
  if (word == "-V" || word == "version" || word == "--version") {
    if (!rest.empty()) throw common::Error("`kov version` does not accept extra arguments");
    return Version{};
  }
  if (word == "client") return FirstParty{"kov-client", std::move(rest)};
  // The word is put back because kov-client needs it to choose its own command: `kov session list`
  // runs `kov-client session list`, whereas `client` is dropped.
  if (word == "session") return FirstParty{"kov-client", prepend("session", std::move(rest))};
  if (word == "fg") return FirstParty{"kov-client", prepend("fg", std::move(rest))};
  if (word == "run") {
    // Has to come before `rest` is moved from below; it throws on bad arguments, so no action is
    // returned for them.
    check_run_arguments(rest);
    return FirstParty{"kov-client", prepend("run", std::move(rest))};
  }
  if (word == "tui") return FirstParty{"kov-tui", std::move(rest)};
  if (word == "daemon") return FirstParty{"kov-daemon", std::move(rest)};
  if (word == "target") {
    throw common::Error(
        "`kov target` is not supported; use `kov client target ...` or `kov-client target ...`");
  }
  // The form of the word is not checked here, so an unknown option such as `-x` also becomes an
  // extension name.
  return Extension{word, std::move(rest)};
}

}  // namespace kov::front
