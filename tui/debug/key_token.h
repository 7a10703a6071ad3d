#pragma once
// Key tokens: the short names by which the debug socket's send-keys names the keys to inject,
// such as "enter", "ctrl+c" or "shift+alt+left". A token is optional modifiers ("shift", "ctrl"
// or "control", "alt"), each followed by "+", then one ASCII character (case kept) or a key name.
// Names are matched without regard to ASCII case; white space around every part is ignored.

#include <string>
#include <string_view>
#include <variant>

#include "tui/term/event.h"

namespace kov::tui::debug {

// Why a token names no key; `message` is sent back to the client as it is.
struct KeyTokenError {
  std::string message;
  bool operator==(const KeyTokenError&) const = default;
};

// The press the token names (no state flags), or the reason it names none:
//   "key token must not be empty"
//   "invalid key token `{token}`: empty modifier segment"
//   "unknown modifier `{segment}` in `{token}`"
//   "invalid key token `{token}`: missing key after modifiers"
//   "unknown key `{key in lower case}`"
std::variant<term::KeyEvent, KeyTokenError> parse_key_token(std::string_view token);

}  // namespace kov::tui::debug
