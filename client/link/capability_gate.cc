/*
 * Sorts requests by the daemon capability they depend on. The kind of payload decides, except for
 * Eval, where the input text is parsed for a `:watch` command. send_request asks here before it
 * writes anything and, if the daemon did not announce the capability, throws the text built by
 * missing_capability_message.
 */
#include "client/link/capability_gate.h"

#include <fmt/format.h>

#include "common/white_space.h"

namespace kov::client {

bool is_watch_command(std::string_view input) {
  size_t pos = 0;
  while (pos < input.size()) {
    size_t len = 0;
    if (!common::is_white_space(common::decode_code_point(input, pos, &len))) break;
    // Steps by the decoded length, so a white space character of several bytes is skipped whole.
    pos += len;
  }
  if (pos >= input.size() || input[pos] != ':') return false;
  size_t word_start = ++pos;
  // Stays at the end of the input when no delimiter follows the word, as in `:watch` alone.
  size_t word_end = input.size();
  while (pos < input.size()) {
    size_t len = 0;
    const char32_t cp = common::decode_code_point(input, pos, &len);
    if (cp == '(' || common::is_white_space(cp)) {
      word_end = pos;
      break;
    }
    pos += len;
  }
  // The whole word must match. For "  :watch 5" the word starts at 3 and ends at 8, which gives
  // "watch"; ":watcher" gives a longer word and ": watch" an empty one, so both are false.
  return input.substr(word_start, word_end - word_start) == "watch";
}

std::optional<std::string_view> required_capability(const protocol::RequestPayload& payload) {
  namespace r = protocol::request;
  if (std::holds_alternative<r::CreateSession>(payload) ||
      std::holds_alternative<r::ListSessions>(payload) ||
      std::holds_alternative<r::AttachSession>(payload) ||
      std::holds_alternative<r::SessionInfo>(payload))
    return kCapabilityNamedSessions;
  if (std::holds_alternative<r::ListArchivedSessions>(payload) ||
      std::holds_alternative<r::ListAllSessions>(payload) ||
      std::holds_alternative<r::ArchiveSession>(payload) ||
      std::holds_alternative<r::RestoreSession>(payload))
    return kCapabilitySessionArchive;
  if (std::holds_alternative<r::FgWatch>(payload) ||
      std::holds_alternative<r::FgClaimControl>(payload) ||
      std::holds_alternative<r::FgReleaseControl>(payload))
    return kCapabilityForegroundObservers;
  if (const auto* eval = std::get_if<r::Eval>(&payload); eval && is_watch_command(eval->input))
    return kCapabilityForegroundObservers;
  // No capability needed: send_request lets the payload through.
  return std::nullopt;
}

std::string missing_capability_message(std::string_view capability) {
  std::string_view purpose;
  if (capability == kCapabilitySessionArchive) {
    purpose = "archiving, restoring, or listing archived sessions";
  } else if (capability == kCapabilityForegroundObservers) {
    purpose = "using :watch or shared foreground control";
  } else {
    // Any capability not matched above gets this wording; of those required_capability returns,
    // only named sessions gets here.
    purpose = "using named sessions";
  }
  return fmt::format(
      "daemon does not advertise IPC capability `{}`; upgrade/restart kovd before {}", capability,
      purpose);
}

}  // namespace kov::client
