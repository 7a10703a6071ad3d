#pragma once
// Key events as the terminal input gives them, written short: a press of a key or a character,
// with modifiers.

#include "tui/term/event.h"

namespace kov::tui::testing {

inline term::KeyEvent press(term::KeyCode code,
                            term::KeyModifiers modifiers = term::KeyModifiers::None) {
  return term::KeyEvent{code, modifiers, term::KeyEventKind::Press, term::KeyEventState::None};
}

// A character typed without modifiers.
inline term::KeyEvent typed(char32_t c) {
  return press(term::KeyCode::character(c));
}

inline term::KeyEvent ctrl(char32_t c) {
  return press(term::KeyCode::character(c), term::KeyModifiers::Ctrl);
}

}  // namespace kov::tui::testing
