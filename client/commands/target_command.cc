/*
 * Parses the words after `target` into a command value, then runs it. Parsing touches neither the
 * environment nor the configuration, so a bad argument fails before anything is loaded. Running
 * goes from settings or listing to a plain record, and from the record to text or JSON. Both JSON
 * forms share one printing helper, which also deals with a record that fails halfway.
 */
#include "client/commands/target_command.h"

#include <fmt/format.h>

#include "client/commands/json_output.h"
#include "client/commands/standard_output.h"
#include "client/commands/target_listing.h"
#include "client/commands/target_output.h"
#include "client/config/transport_resolution.h"
#include "client/config/transport_settings.h"
#include "common/error.h"
#include "common/utf8.h"

namespace kov::client {

const std::string_view kTargetUsage =
    "kov-client target\n"
    "\n"
    "Usage:\n"
    "  kov-client target resolve [profile] [--json]\n"
    "  kov-client target list [--json]\n"
    "\n"
    "Commands:\n"
    "  resolve   Resolve the active or named client transport profile\n"
    "  list      List client transport profiles\n"
    "\n"
    "Examples:\n"
    "  kov-client target resolve --json\n"
    "  kov-client target resolve remote-dev --json\n"
    "  kov-client target list --json\n";
namespace {

TargetCommand::Resolve parse_resolve_args(const std::vector<std::string>& args) {
  TargetCommand::Resolve resolve;
  // Word 0 is the subcommand itself, so scanning starts at 1. For `resolve remote-dev --json` this
  // gives profile `remote-dev` and json true; the flag may stand before or after the name and may
  // be repeated.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Checked before the word is stored or quoted in a message, so both hold valid UTF-8 only.
    if (!common::is_valid_utf8(word)) {
      throw common::Error("target profile names must be valid UTF-8");
    }
    if (word == "--json") {
      resolve.json = true;
    } else if (word.starts_with('-')) {
      throw common::Error(fmt::format("unknown `kov-client target resolve` option `{}`", word));
    } else if (resolve.profile) {
      throw common::Error("`kov-client target resolve` accepts at most one profile name");
    } else {
      // An empty word lands here too and counts as the one profile name.
      resolve.profile = word;
    }
  }
  return resolve;
}

TargetCommand::List parse_list_args(const std::vector<std::string>& args) {
  TargetCommand::List list;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (!common::is_valid_utf8(word)) {
      throw common::Error("target list arguments must be valid UTF-8");
    }
    if (word != "--json") {
      throw common::Error(fmt::format("unknown `kov-client target list` argument `{}`", word));
    }
    list.json = true;
  }
  return list;
}

template <class WriteRecord>
void print_json(WriteRecord&& write_record) {
  std::string text;
  PrettyJsonWriter writer(text);
  // Only building the record is covered by this try. print_json_document stays outside because it
  // adds its own contexts; inside, a failed write would send the text again and be labelled twice.
  try {
    write_record(writer);
  } catch (common::Error& e) {
    // What was written before the failure stays written.
    try {
      // A write failure here is dropped, so that the error which stopped the record is the one
      // reported.
      write_stdout(text);
    } catch (const common::Error&) {
    }
    throw std::move(e).context("serialize JSON");
  }
  print_json_document(text);
}

void print_text(const std::string& text) {
  common::with_context("write standard output", [&] { write_stdout(text); });
}

}  // namespace

TargetCommand parse_target_args(const std::vector<std::string>& args) {
  if (args.empty()) return TargetCommand{TargetCommand::Help{}};
  const std::string& first = args[0];
  // A first word that is not valid UTF-8 is handled like a request for help, so it never reaches
  // the message at the end, which quotes the word.
  if (!common::is_valid_utf8(first) || first == "help" || first == "-h" || first == "--help") {
    if (args.size() > 1) {
      throw common::Error("`kov-client target help` does not accept extra arguments");
    }
    return TargetCommand{TargetCommand::Help{}};
  }
  if (first == "resolve") return TargetCommand{parse_resolve_args(args)};
  if (first == "list") return TargetCommand{parse_list_args(args)};
  throw common::Error(
      fmt::format("unknown kov-client target command `{}`; supported: resolve, list", first));
}

void run_target_command(const TargetCommand& command, const Environment& env) {
  // A Help value matches neither branch, so nothing is loaded or printed for it.
  if (const auto* resolve = std::get_if<TargetCommand::Resolve>(&command.value)) {
    const TransportConfig settings = load_transport_settings(env);
    // KOV_SOCKET is passed as an argument only when no profile was named on the command line.
    const ResolvedTransport resolved =
        resolve->profile ? resolve_named_transport(settings, *resolve->profile, env)
                         : resolve_active_transport(settings, env.get("KOV_SOCKET"), env);
    const TargetResolveRecord record = target_resolve_record(resolved);
    if (resolve->json) {
      print_json([&](PrettyJsonWriter& w) { write_target_resolve_json(w, record); });
    } else {
      print_text(target_resolve_text(record));
    }
  } else if (const auto* list = std::get_if<TargetCommand::List>(&command.value)) {
    const TargetListRecord record = target_list_record(load_target_listing(env));
    if (list->json) {
      print_json([&](PrettyJsonWriter& w) { write_target_list_record_json(w, record); });
    } else {
      print_text(target_list_text(record));
    }
  }
}

}  // namespace kov::client
