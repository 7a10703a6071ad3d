/*
 * Turns one key press into an edit of the input line or into an event for the caller.
 * input_line_handle_key picks the action by key and then by modifiers, handing Enter and plain
 * Ctrl chords to their own helpers. Edits change the line in place and return nothing; only a
 * submission and the two toggles return an event.
 */
#include "tui/app/keys/input_line_keys.h"

#include <string>

namespace kov::tui {
namespace {

using term::Key;
using term::KeyModifiers;

// The modifiers the prompt tells apart; any other one only makes the set non-empty.
bool exactly(KeyModifiers set, KeyModifiers m) {
  // Whole-set equality, so Alt+Shift is not Alt: with Left it moves by a character, not by a word.
  return set == m;
}

// The character as UTF-8; nothing for a value that is no Unicode scalar value.
std::string utf8_of(char32_t c) {
  // The lead byte carries the top bits and each following byte six more: U+20AC becomes E2 82 AC.
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Surrogates yield an empty string, as do values above 0x10FFFF, which match no branch;
    // insert_character then leaves the line alone.
    if (c >= 0xD800 && c <= 0xDFFF) return out;
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

void insert_character(InputLine& line, char32_t c) {
  std::string text = utf8_of(c);
  if (!text.empty()) insert_at_cursor(line, text);
}

// Enter alone submits, Shift or Ctrl among the modifiers adds a line feed, and other modifiers
// without those two do nothing.
std::optional<AppEvent> enter(InputLine& line, KeyModifiers mods) {
  if (mods.empty()) {
    std::string text = take_submission(line);
    // An empty submission asks for no event, so nothing downstream has to handle an empty command.
    if (text.empty()) return std::nullopt;
    return app_event::Submit{std::move(text)};
  }
  if (mods.contains(KeyModifiers::Shift) || mods.contains(KeyModifiers::Ctrl)) {
    insert_at_cursor(line, "\n");
  }
  return std::nullopt;
}

std::optional<AppEvent> ctrl_character(InputLine& line, char32_t c) {
  switch (c) {
    case U'a':
      move_text_start(line);
      break;
    case U'e':
      move_text_end(line);
      break;
    case U'b':
      return app_event::ToggleSidebar{};
    // Has its own case so that Ctrl+C does not reach the default, which would type a "c".
    case U'c':
      break;
    case U'k':
      kill_to_line_end(line);
      break;
    case U'u':
      kill_to_line_start(line);
      break;
    case U'w':
      delete_word_back(line);
      break;
    default:
      insert_character(line, c);
  }
  return std::nullopt;
}

}  // namespace

std::optional<AppEvent> input_line_handle_key(InputLine& line, const term::KeyEvent& key) {
  if (key.kind != term::KeyEventKind::Press) return std::nullopt;
  KeyModifiers mods = key.modifiers;
  switch (key.code.key) {
    case Key::Enter:
      return enter(line, mods);
    case Key::Backspace:
      delete_char_before(line);
      break;
    case Key::Delete:
      delete_char_at(line);
      break;
    case Key::Left:
      // Alt must stand alone while Super may come with others, so Alt+Super moves to the start of
      // the line, not by a word.
      if (exactly(mods, KeyModifiers::Alt)) {
        move_word_left(line);
      } else if (mods.contains(KeyModifiers::Super)) {
        move_line_start(line);
      } else {
        move_char_left(line);
      }
      break;
    case Key::Right:
      if (exactly(mods, KeyModifiers::Alt)) {
        move_word_right(line);
      } else if (mods.contains(KeyModifiers::Super)) {
        move_line_end(line);
      } else {
        move_char_right(line);
      }
      break;
    case Key::Up:
      move_up(line);
      break;
    case Key::Down:
      move_down(line);
      break;
    case Key::Home:
      move_line_start(line);
      break;
    case Key::End:
      move_line_end(line);
      break;
    case Key::Char:
      // Only Ctrl by itself makes a chord; a character with Ctrl+Alt is inserted as text.
      if (exactly(mods, KeyModifiers::Ctrl)) return ctrl_character(line, key.code.ch);
      insert_character(line, key.code.ch);
      break;
    // route_key's global chord stage takes a BackTab press before the prompt sees it, so this case
    // serves callers that come here directly.
    case Key::BackTab:
      return app_event::ToggleMode{};
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace kov::tui
