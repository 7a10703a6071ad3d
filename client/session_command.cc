/*
 * Parses the words of a `kov-client session` command line into one SessionCommand alternative.
 * parse_session_args chooses by the first word and passes the rest on: create, archive, restore
 * and info share one parser, while list and attach have their own. Each parser walks the words
 * once, takes options in any order and throws at the first word it does not accept, so a caller
 * never sees a half-filled result.
 */
#include "client/session_command.h"

#include <fmt/format.h>

#include <optional>

#include "common/error.h"
#include "common/utf8.h"

namespace kov::client {
namespace {

common::Error selector_utf8_error() {
  return common::Error("session selectors must be valid UTF-8");
}

SessionCommand::List parse_session_list_args(const std::vector<std::string>& args) {
  SessionCommand::List list;
  std::optional<std::string> filter_option;
  for (const std::string& word : args) {
    // Checked before anything else because the word may be quoted in one of the messages below.
    if (!common::is_valid_utf8(word)) {
      throw common::Error("session list arguments must be valid UTF-8");
    }
    if (word == "--archived" || word == "--all") {
      // Any second filter is refused, even the same word again; the first one is kept so that the
      // message can name both.
      if (filter_option) {
        throw common::Error(
            fmt::format("`kov-client session list` options `{}` and `{}` are mutually exclusive",
                        *filter_option, word));
      }
      filter_option = word;
      list.filter = word == "--archived" ? SessionListFilter::Archived : SessionListFilter::All;
    } else if (word == "--json") {
      list.json = true;
    } else if (word.starts_with('-')) {
      // Known options have been matched by now, so whatever else starts with a dash is an unknown
      // option, a lone `-` included.
      throw common::Error(fmt::format("unknown `kov-client session list` option `{}`", word));
    } else {
      throw common::Error("`kov-client session list` does not accept a session selector");
    }
  }
  return list;
}

}  // namespace

// sub only goes into the messages; the rules are the same for every subcommand that comes here.
SessionSelectorArgs parse_session_selector_args(std::string_view sub,
                                                const std::vector<std::string>& args) {
  SessionSelectorArgs parsed;
  // Tells a missing selector from an empty one: an empty word is taken as the selector at this
  // stage.
  bool has_selector = false;
  for (const std::string& word : args) {
    if (!common::is_valid_utf8(word)) throw selector_utf8_error();
    if (word == "--json") {
      parsed.json = true;
    } else if (word.starts_with('-')) {
      // There is no `--` separator, as it is itself an unknown option here, so a selector cannot
      // start with a dash.
      throw common::Error(fmt::format("unknown `kov-client session {}` option `{}`", sub, word));
    } else if (has_selector) {
      // For `a --json b`, a becomes the selector, --json sets the flag and b ends the parse here.
      throw common::Error(
          fmt::format("`kov-client session {}` accepts at most one session selector", sub));
    } else {
      parsed.selector = word;
      has_selector = true;
    }
  }
  if (!has_selector) {
    throw common::Error(fmt::format("`kov-client session {}` expects one session selector", sub));
  }
  return parsed;
}

// The same walk as parse_session_selector_args with one more flag, so a change to the selector
// rules has to be made in both.
SessionCommand::Attach parse_session_attach_args(const std::vector<std::string>& args) {
  SessionCommand::Attach attach;
  bool has_selector = false;
  for (const std::string& word : args) {
    if (!common::is_valid_utf8(word)) throw selector_utf8_error();
    if (word == "--json") {
      attach.json = true;
    } else if (word == "--refresh") {
      // Only attach knows this option; the other parsers report it as unknown.
      attach.refresh = true;
    } else if (word.starts_with('-')) {
      throw common::Error(fmt::format("unknown `kov-client session attach` option `{}`", word));
    } else if (has_selector) {
      throw common::Error("`kov-client session attach` accepts at most one session selector");
    } else {
      attach.selector = word;
      has_selector = true;
    }
  }
  if (!has_selector)
    throw common::Error("`kov-client session attach` expects one session selector");
  return attach;
}

SessionCommand parse_session_args(const std::vector<std::string>& args) {
  // No words at all means help, and the return also makes args[0] valid below.
  if (args.empty()) return SessionCommand{SessionCommand::Help{}};
  const std::string& sub = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // A first word that is not valid UTF-8 is handled as help, so it never reaches the message at
  // the end, which quotes sub.
  if (!common::is_valid_utf8(sub) || sub == "help" || sub == "-h" || sub == "--help") {
    // `help create` is an error; the extra word is not silently dropped.
    if (!rest.empty()) {
      throw common::Error("`kov-client session help` does not accept extra arguments");
    }
    return SessionCommand{SessionCommand::Help{}};
  }
  if (sub == "create") {
    auto parsed = parse_session_selector_args(sub, rest);
    return SessionCommand{SessionCommand::Create{parsed.selector, parsed.json}};
  }
  if (sub == "list") return SessionCommand{parse_session_list_args(rest)};
  if (sub == "archive") {
    auto parsed = parse_session_selector_args(sub, rest);
    return SessionCommand{SessionCommand::Archive{parsed.selector, parsed.json}};
  }
  if (sub == "restore") {
    auto parsed = parse_session_selector_args(sub, rest);
    return SessionCommand{SessionCommand::Restore{parsed.selector, parsed.json}};
  }
  if (sub == "info") {
    auto parsed = parse_session_selector_args(sub, rest);
    return SessionCommand{SessionCommand::Info{parsed.selector, parsed.json}};
  }
  if (sub == "attach") return SessionCommand{parse_session_attach_args(rest)};
  // Names are compared exactly, so `List` or `ls` ends up here.
  throw common::Error(fmt::format(
      "unknown kov-client session command `{}`; supported: create, list, archive, restore, "
      "attach, info",
      sub));
}

void run_session_command(const SessionCommand&) {
  throw common::Error("`kov-client session` is not available yet");
}

}  // namespace kov::client
