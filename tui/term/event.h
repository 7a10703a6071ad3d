#pragma once
// What the terminal reports: key presses (with modifiers, kind and state), mouse events, a whole
// bracketed paste, a new size, and focus changes. The input decoder makes these from the bytes
// the terminal sends; the debug server makes key events of its own.

#include <cstdint>
#include <string>
#include <variant>

namespace kov::tui::term {

enum class Key : uint8_t {
  Backspace,
  Enter,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Tab,
  BackTab,
  Delete,
  Insert,
  F,     // a function key; its number is KeyCode::function_number
  Char,  // a character; its Unicode value is KeyCode::ch
  Null,
  Esc,
};

struct KeyCode {
  Key key = Key::Null;
  char32_t ch = 0;              // Key::Char
  uint8_t function_number = 0;  // Key::F

  constexpr KeyCode() = default;
  constexpr KeyCode(Key k) : key(k) {}
  static constexpr KeyCode character(char32_t c) {
    KeyCode k(Key::Char);
    k.ch = c;
    return k;
  }
  static constexpr KeyCode function(uint8_t n) {
    KeyCode k(Key::F);
    k.function_number = n;
    return k;
  }
  constexpr bool is_char(char32_t c) const { return key == Key::Char && ch == c; }
  friend constexpr bool operator==(const KeyCode&, const KeyCode&) = default;
};

struct KeyModifiers {
  uint8_t bits = 0;

  static const KeyModifiers None, Shift, Ctrl, Alt, Super, Hyper, Meta;

  constexpr bool contains(KeyModifiers m) const { return (bits & m.bits) == m.bits; }
  constexpr bool empty() const { return bits == 0; }
  constexpr KeyModifiers operator|(KeyModifiers m) const { return {uint8_t(bits | m.bits)}; }
  constexpr KeyModifiers& operator|=(KeyModifiers m) { return *this = *this | m; }
  friend constexpr bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

inline constexpr KeyModifiers KeyModifiers::None{0};
inline constexpr KeyModifiers KeyModifiers::Shift{1 << 0};
inline constexpr KeyModifiers KeyModifiers::Ctrl{1 << 1};
inline constexpr KeyModifiers KeyModifiers::Alt{1 << 2};
inline constexpr KeyModifiers KeyModifiers::Super{1 << 3};
inline constexpr KeyModifiers KeyModifiers::Hyper{1 << 4};
inline constexpr KeyModifiers KeyModifiers::Meta{1 << 5};

enum class KeyEventKind : uint8_t { Press, Repeat, Release };

// Flags the terminal reports beside the key: from the keypad, caps lock on, num lock on.
struct KeyEventState {
  uint8_t bits = 0;

  static const KeyEventState None, Keypad, CapsLock, NumLock;

  constexpr bool contains(KeyEventState s) const { return (bits & s.bits) == s.bits; }
  constexpr bool empty() const { return bits == 0; }
  constexpr KeyEventState operator|(KeyEventState s) const { return {uint8_t(bits | s.bits)}; }
  constexpr KeyEventState& operator|=(KeyEventState s) { return *this = *this | s; }
  friend constexpr bool operator==(const KeyEventState&, const KeyEventState&) = default;
};

inline constexpr KeyEventState KeyEventState::None{0};
inline constexpr KeyEventState KeyEventState::Keypad{1 << 0};
inline constexpr KeyEventState KeyEventState::CapsLock{1 << 1};
inline constexpr KeyEventState KeyEventState::NumLock{1 << 2};

struct KeyEvent {
  KeyCode code;
  KeyModifiers modifiers;
  KeyEventKind kind = KeyEventKind::Press;
  KeyEventState state;

  friend constexpr bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// A key pressed: neither a repeat nor a release.
constexpr bool is_press(const KeyEvent& key) {
  return key.kind == KeyEventKind::Press;
}

enum class MouseEventKind : uint8_t {
  Down,   // a button pressed
  Up,     // a button released
  Drag,   // moved with a button held
  Moved,  // moved with no button held
  ScrollDown,
  ScrollUp,
  ScrollLeft,
  ScrollRight,
};

enum class MouseButton : uint8_t { Left, Right, Middle };

struct MouseEvent {
  MouseEventKind kind = MouseEventKind::Moved;
  MouseButton button = MouseButton::Left;  // meaningful for Down, Up and Drag
  uint16_t column = 0;                     // 0-based
  uint16_t row = 0;                        // 0-based
  KeyModifiers modifiers;

  friend constexpr bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

struct PasteEvent {
  std::string text;
  friend bool operator==(const PasteEvent&, const PasteEvent&) = default;
};

struct ResizeEvent {
  uint16_t columns = 0;
  uint16_t rows = 0;
  friend constexpr bool operator==(const ResizeEvent&, const ResizeEvent&) = default;
};

struct FocusGained {
  friend constexpr bool operator==(const FocusGained&, const FocusGained&) = default;
};
struct FocusLost {
  friend constexpr bool operator==(const FocusLost&, const FocusLost&) = default;
};

using Event = std::variant<KeyEvent, MouseEvent, PasteEvent, ResizeEvent, FocusGained, FocusLost>;

}  // namespace kov::tui::term
