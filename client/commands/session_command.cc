/*
 * Turns the words after `session` into one SessionCommand, then carries that command out over a
 * new daemon connection. Parsing stops at the first bad word by throwing, and running takes the
 * parsed command, so a mistyped line fails before the daemon is contacted. Create, list, archive
 * and restore send their request here and wait for the reply with its id, while attach and info
 * leave the exchange to the link helpers. Results go to standard output as text or, with `--json`,
 * as JSON.
 */
#include "client/commands/session_command.h"

#include <fmt/format.h>

#include <optional>

#include "client/commands/selector_error.h"
#include "client/commands/session_output.h"
#include "client/commands/standard_output.h"
#include "client/link/session_attach.h"
#include "client/reach/daemon_reach.h"
#include "common/error.h"
#include "common/utf8.h"

namespace kov::client {

// The header's `extern` declaration gives this constant external linkage; a namespace-scope const
// would otherwise be private to this file. The options listed here are matched by hand in the
// parsers below, so a change to either needs the other.
const std::string_view kSessionUsage =
    "kov-client session\n"
    "\n"
    "Usage:\n"
    "  kov-client session create <name> [--json]\n"
    "  kov-client session list [--archived | --all] [--json]\n"
    "  kov-client session archive <name-or-id> [--json]\n"
    "  kov-client session restore <name-or-id> [--json]\n"
    "  kov-client session attach <name-or-id> [--refresh] [--json]\n"
    "  kov-client session info <name-or-id> [--json]\n"
    "\n"
    "Commands:\n"
    "  create    Create a durable named session from the current scope\n"
    "  list      List active sessions by default, archived sessions, or both\n"
    "  archive   Reversibly hide an idle session from the default list\n"
    "  restore   Make an archived session active and attachable again\n"
    "  attach    Attach this control connection, print a probe result, then exit\n"
    "  info      Inspect a selected named session\n"
    "\n"
    "Options:\n"
    "  --archived  List only archived sessions\n"
    "  --all       List active and archived sessions\n"
    "  --refresh   Explicitly replace a scope that could not survive daemon restart\n"
    "  --json      Emit authoritative session metadata as JSON\n"
    "\n"
    "Archive safety:\n"
    "  Archiving never deletes state and refuses sessions with connected clients, non-terminal "
    "work, pending scripts/chains, or owned crons. Restore before attaching.\n"
    "\n"
    "Environment:\n"
    "  KOV_SOCKET           Override the local daemon socket\n"
    "  KOV_SESSION          Session selector used by `kov-client run` before submission\n"
    "  KOV_SESSION_REFRESH  Set to 1 to let `kov-client run` recover a needs_refresh session\n";
namespace {

// Reads left to right and keeps the first filter word, so that a conflict can name both options.
// `--all --json` gives filter All with json on; no words at all leave the defaults, active
// sessions as text.
SessionCommand::List parse_session_list_args(const std::vector<std::string>& args) {
  SessionCommand::List list;
  std::optional<std::string> filter_option;
  for (const std::string& word : args) {
    if (!common::is_valid_utf8(word)) {
      throw common::Error("session list arguments must be valid UTF-8");
    }
    if (word == "--archived" || word == "--all") {
      // A second filter word is refused even when it repeats the first, whereas `--json` may be
      // repeated without effect.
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
      throw common::Error(fmt::format("unknown `kov-client session list` option `{}`", word));
    } else {
      throw common::Error("`kov-client session list` does not accept a session selector");
    }
  }
  return list;
}

// One single-session request and its reply.
asio::awaitable<protocol::SessionInfo> request_session_info(Connection& connection,
                                                            const protocol::RequestPayload& request,
                                                            std::string_view operation) {
  // The id ties the reply to this request. `operation` is a view that must outlive the suspended
  // coroutine; callers here pass string literals.
  const std::uint32_t id = co_await send_request(connection, request);
  co_return co_await expect_session_info(connection, id, operation);
}

void print_session(std::string_view prefix, const protocol::SessionInfo& info, bool json) {
  if (json) {
    print_session_json(info);
  } else {
    print_session_line(prefix, info);
  }
}

// Both views point at string literals, so the struct can be returned and kept across a co_await
// without owning the text.
struct ListingRequest {
  protocol::RequestPayload request;
  std::string_view operation;
  std::string_view none_text;  // the text line of an empty listing
};

ListingRequest listing_request(SessionListFilter filter) {
  switch (filter) {
    case SessionListFilter::Archived:
      return {protocol::request::ListArchivedSessions{}, "listing archived sessions",
              "no archived named sessions\n"};
    case SessionListFilter::All:
      return {protocol::request::ListAllSessions{}, "listing all sessions", "no named sessions\n"};
    // Active leaves the switch for the return below, which also gives the function a result on
    // every path. With no `default`, compilers can warn when a new filter lacks a case.
    case SessionListFilter::Active:
      break;
  }
  return {protocol::request::ListSessions{}, "listing sessions", "no active named sessions\n"};
}

asio::awaitable<void> list_sessions(Connection& connection, const SessionCommand::List& list) {
  const ListingRequest listing = listing_request(list.filter);
  const std::uint32_t id = co_await send_request(connection, listing.request);
  const std::vector<protocol::SessionInfo> sessions =
      co_await await_session_response(connection, id, listing.operation);
  // JSON is chosen before emptiness is tested, so an empty listing still goes through the JSON
  // printer and the plain sentence never reaches a JSON reader.
  if (list.json) {
    print_session_list_json(sessions);
  } else if (sessions.empty()) {
    common::with_context("write standard output", [&] { write_stdout(listing.none_text); });
  } else {
    // No prefix is passed, since these lines report no action, unlike the `created` or `archived`
    // lines of print_session.
    for (const protocol::SessionInfo& info : sessions) print_session_line(std::nullopt, info);
  }
}

}  // namespace

// Flags and the selector may come in either order: `work --json` and `--json work` parse alike.
// `sub` only fills in the error texts. A word starting with `-` is never taken as a selector, and
// there is no `--` escape for one.
SessionSelectorArgs parse_session_selector_args(std::string_view sub,
                                                const std::vector<std::string>& args) {
  SessionSelectorArgs parsed;
  // Tracked apart from the string because an empty word is accepted as a selector; testing
  // `selector.empty()` would report it as absent and let a second word replace it.
  bool has_selector = false;
  for (const std::string& word : args) {
    if (!common::is_valid_utf8(word)) throw selector_utf8_error();
    if (word == "--json") {
      parsed.json = true;
    } else if (word.starts_with('-')) {
      throw common::Error(fmt::format("unknown `kov-client session {}` option `{}`", sub, word));
    } else if (has_selector) {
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

// Kept apart from parse_session_selector_args because `--refresh` belongs to attach alone; the
// other subcommands reject it as an unknown option. `work --refresh` gives selector `work` with
// refresh on, while `work other` fails at `other`.
SessionCommand::Attach parse_session_attach_args(const std::vector<std::string>& args) {
  SessionCommand::Attach attach;
  bool has_selector = false;
  for (const std::string& word : args) {
    if (!common::is_valid_utf8(word)) throw selector_utf8_error();
    if (word == "--json") {
      attach.json = true;
    } else if (word == "--refresh") {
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
  // Must come before `args[0]`, which does not exist for an empty list. A bare `kov-client
  // session` therefore means help.
  if (args.empty()) return SessionCommand{SessionCommand::Help{}};
  const std::string& sub = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // A first word that is not UTF-8 is handled as help too, so the unknown-command error at the end
  // formats only valid text. Extra words after any of these are an error.
  if (!common::is_valid_utf8(sub) || sub == "help" || sub == "-h" || sub == "--help") {
    if (!rest.empty()) {
      throw common::Error("`kov-client session help` does not accept extra arguments");
    }
    return SessionCommand{SessionCommand::Help{}};
  }
  if (sub == "create") {
    auto parsed = parse_session_selector_args(sub, rest);
    // For `create` the parsed selector is the new session's name.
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
  // The parser's return type picks the variant alternative, so no command tag is needed.
  if (sub == "attach") return SessionCommand{parse_session_attach_args(rest)};
  throw common::Error(fmt::format(
      "unknown kov-client session command `{}`; supported: create, list, archive, restore, "
      "attach, info",
      sub));
}

asio::awaitable<std::vector<protocol::SessionInfo>> await_session_response(
    Connection& connection, std::uint32_t id, std::string_view operation) {
  protocol::ResponsePayload payload = co_await await_response(connection, id);
  if (const auto* err = std::get_if<protocol::ResponseError>(&payload)) {
    throw daemon_error(operation, *err);
  }
  // With ResponseError ruled out, the payload must hold the Ok alternative, or std::get throws.
  // Binding by reference lets the list be moved out of `payload` instead of copied.
  auto& ok = std::get<protocol::OkPayload>(payload);
  if (auto* sessions = std::get_if<std::vector<protocol::SessionInfo>>(&ok)) {
    co_return std::move(*sessions);
  }
  // Reached for an Ok reply of another kind, such as a single session. Nothing has been moved from
  // `payload` yet, so the error can still describe it.
  throw unexpected_response(operation, payload);
}

// Both parameters are references, so the caller must keep them alive until the coroutine finishes.
// Help has no branch: it would contact the daemon and then print nothing.
asio::awaitable<void> run_session_command(const SessionCommand& command, const Environment& env) {
  // Lives in the coroutine frame until the command ends, so the connection outlasts the reply and
  // the printing, and is dropped on errors as well.
  Connection connection = co_await reach_active_daemon(env);
  if (const auto* create = std::get_if<SessionCommand::Create>(&command.value)) {
    const protocol::RequestPayload request(protocol::request::CreateSession{create->name});
    const protocol::SessionInfo info =
        co_await request_session_info(connection, request, "create session");
    print_session("created", info, create->json);
  } else if (const auto* list = std::get_if<SessionCommand::List>(&command.value)) {
    co_await list_sessions(connection, *list);
  } else if (const auto* archive = std::get_if<SessionCommand::Archive>(&command.value)) {
    const protocol::RequestPayload request(protocol::request::ArchiveSession{archive->selector});
    const protocol::SessionInfo info =
        co_await request_session_info(connection, request, "archiving session");
    print_session("archived", info, archive->json);
  } else if (const auto* restore = std::get_if<SessionCommand::Restore>(&command.value)) {
    const protocol::RequestPayload request(protocol::request::RestoreSession{restore->selector});
    const protocol::SessionInfo info =
        co_await request_session_info(connection, request, "restoring session");
    print_session("restored", info, restore->json);
  } else if (const auto* attach = std::get_if<SessionCommand::Attach>(&command.value)) {
    const protocol::SessionInfo info =
        co_await attach_named_session(connection, attach->selector, attach->refresh);
    print_session("attached/probed", info, attach->json);
    // Left out in JSON mode, where this sentence after the metadata would make standard output
    // invalid as a JSON document.
    if (!attach->json) {
      common::with_context("write standard output",
                           [] { write_stdout("control connection exits after this probe\n"); });
    }
  } else if (const auto* info_command = std::get_if<SessionCommand::Info>(&command.value)) {
    const protocol::SessionInfo info = co_await inspect_session(connection, info_command->selector);
    print_session("session", info, info_command->json);
  }
}

}  // namespace kov::client
