/*
 * Maps a request to the IPC capability the daemon must offer for it, and builds the error text for
 * a capability that is absent. Session and foreground requests are decided by their variant
 * alternative alone. An eval request is decided by its source text, which is scanned for a leading
 * `:watch` word with a small UTF-8 decoder, so that Unicode white space is recognised as well as
 * ASCII.
 */
#include "client/capability_gate.h"

#include <fmt/format.h>

#include <cstdint>

#include "common/utf8.h"

namespace kov::client {
namespace {

bool is_white_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Decodes the code point at `pos` (input is valid UTF-8 text); advances `pos`.
uint32_t next_code_point(std::string_view s, size_t& pos) {
  // A zero length still consumes one byte, so the loops in is_watch_command keep advancing. The
  // U+FFFD returned is neither white space nor `(`, so it counts as ordinary text.
  size_t len = common::utf8_sequence_length(s.substr(pos));
  if (len == 0) {
    ++pos;
    return 0xFFFD;
  }
  auto b = [&](size_t i) { return static_cast<uint8_t>(s[pos + i]); };
  uint32_t cp;
  switch (len) {
    case 1:
      cp = b(0);
      break;
    case 2:
      // The lead byte's length bits are masked off and each continuation byte adds six bits: C2 A0
      // gives (0x02 << 6) | 0x20 = 0xA0, the no-break space.
      cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
      break;
    case 3:
      cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
      break;
    default:
      cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
  pos += len;
  return cp;
}

}  // namespace

bool is_watch_command(std::string_view input) {
  size_t pos = 0;
  while (pos < input.size()) {
    size_t at = pos;
    if (!is_white_space(next_code_point(input, pos))) {
      // The decoder has already moved past this character, so step back to its first byte for the
      // colon test.
      pos = at;
      break;
    }
  }
  // Input that is empty or all white space leaves `pos` at the end; the size test must come first
  // to keep the index in range.
  if (pos >= input.size() || input[pos] != ':') return false;
  size_t word_start = ++pos;
  size_t word_end = input.size();
  while (pos < input.size()) {
    size_t at = pos;
    uint32_t cp = next_code_point(input, pos);
    // The whole word is compared, not a prefix: `  :watch(x)` yields "watch" and matches,
    // `:watcher` does not, and `: watch` yields an empty word.
    if (cp == '(' || is_white_space(cp)) {
      word_end = at;
      break;
    }
  }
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
  // An eval with any other input falls through to nullopt, as do the request kinds not listed
  // above.
  if (const auto* eval = std::get_if<r::Eval>(&payload); eval && is_watch_command(eval->input))
    return kCapabilityForegroundObservers;
  return std::nullopt;
}

std::string missing_capability_message(std::string_view capability) {
  std::string_view purpose;
  if (capability == kCapabilitySessionArchive) {
    purpose = "archiving, restoring, or listing archived sessions";
  } else if (capability == kCapabilityForegroundObservers) {
    purpose = "using :watch or shared foreground control";
  } else {
    // The fallback wording: a capability string that matches neither test above also gets the
    // named-session text, so a new capability needs its own branch.
    purpose = "using named sessions";
  }
  return fmt::format(
      "daemon does not advertise IPC capability `{}`; upgrade/restart kovd before {}", capability,
      purpose);
}

}  // namespace kov::client
