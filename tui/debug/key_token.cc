/*
 * Reads a key token from left to right: each "+" closes a modifier, and what remains after the
 * last one is the key. Failures come back as values, and the first one found ends the parse. Names
 * are lowered before lookup because both name tables hold lower case.
 */
#include "tui/debug/key_token.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "common/white_space.h"

namespace kov::tui::debug {
namespace {

using term::Key;
using term::KeyCode;
using term::KeyModifiers;

// Changes A to Z alone; other bytes, such as those of UTF-8 sequences, pass through as they are.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<KeyModifiers> modifier_named(std::string_view name) {
  if (name == "shift") return KeyModifiers::Shift;
  if (name == "ctrl" || name == "control") return KeyModifiers::Ctrl;
  if (name == "alt") return KeyModifiers::Alt;
  return std::nullopt;
}

std::optional<KeyCode> key_named(std::string_view name) {
  // "space" has an entry because a literal space is trimmed away before it could be taken as a
  // character.
  static const std::pair<std::string_view, KeyCode> kNames[] = {
      {"up", Key::Up},
      {"arrow-up", Key::Up},
      {"down", Key::Down},
      {"arrow-down", Key::Down},
      {"left", Key::Left},
      {"arrow-left", Key::Left},
      {"right", Key::Right},
      {"arrow-right", Key::Right},
      {"home", Key::Home},
      {"end", Key::End},
      {"pageup", Key::PageUp},
      {"page-up", Key::PageUp},
      {"pagedown", Key::PageDown},
      {"page-down", Key::PageDown},
      {"tab", Key::Tab},
      {"backtab", Key::BackTab},
      {"shifttab", Key::BackTab},
      {"shift-tab", Key::BackTab},
      {"enter", Key::Enter},
      {"return", Key::Enter},
      {"esc", Key::Esc},
      {"escape", Key::Esc},
      {"backspace", Key::Backspace},
      {"del", Key::Delete},
      {"delete", Key::Delete},
      {"space", KeyCode::character(U' ')},
  };
  for (const auto& [n, code] : kNames) {
    if (n == name) return code;
  }
  return std::nullopt;
}

}  // namespace

std::variant<term::KeyEvent, KeyTokenError> parse_key_token(std::string_view raw) {
  const std::string_view token = common::trim_white_space(raw);
  if (token.empty()) return KeyTokenError{"key token must not be empty"};

  KeyModifiers modifiers;
  std::string_view rest = token;
  // For "ctrl+alt+x" the rounds take "ctrl", then "alt", and leave "x". A "+" ends a segment
  // wherever it stands, so "ctrl++" fails with an empty modifier segment in its second round.
  for (std::size_t plus = rest.find('+'); plus != std::string_view::npos; plus = rest.find('+')) {
    const std::string_view segment = common::trim_white_space(rest.substr(0, plus));
    if (segment.empty()) {
      return KeyTokenError{fmt::format("invalid key token `{}`: empty modifier segment", token)};
    }
    const std::optional<KeyModifiers> modifier = modifier_named(ascii_lower(segment));
    if (!modifier) {
      return KeyTokenError{fmt::format("unknown modifier `{}` in `{}`", segment, token)};
    }
    // Trimmed before the test, so "ctrl+ " counts as missing its key just as "ctrl+" does.
    rest = common::trim_white_space(rest.substr(plus + 1));
    if (rest.empty()) {
      return KeyTokenError{
          fmt::format("invalid key token `{}`: missing key after modifiers", token)};
    }
    modifiers |= *modifier;
  }

  term::KeyEvent event;
  event.modifiers = modifiers;
  // Comes before the lower-casing below, so "A" stays an upper-case A, and no Shift is added for
  // it. A character outside ASCII takes several bytes in UTF-8 and falls through to the name
  // lookup, which refuses it.
  if (rest.size() == 1 && static_cast<unsigned char>(rest[0]) < 0x80) {
    event.code = KeyCode::character(static_cast<unsigned char>(rest[0]));
    return event;
  }
  const std::string key = ascii_lower(rest);
  const std::optional<KeyCode> code = key_named(key);
  if (!code) return KeyTokenError{fmt::format("unknown key `{}`", key)};
  event.code = *code;
  return event;
}

}  // namespace kov::tui::debug
