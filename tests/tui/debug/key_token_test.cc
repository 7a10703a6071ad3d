/*
 * Checks the parser that turns a written key such as `ctrl+c` into a key event. parse_key_token
 * returns a variant of KeyEvent or KeyTokenError, so the accepted and refused tokens each have a
 * table, and the loops check which alternative is held before reading it.
 */
#include "tui/debug/key_token.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/tui/term/key_events.h"

namespace kov::tui::debug {
namespace {

using term::Key;
using term::KeyCode;
using term::KeyEvent;
using term::KeyEventKind;
using term::KeyEventState;
using term::KeyModifiers;
using testing::press;

// Names ignore case, but a single character keeps its own: `Ctrl+C` gives 'C', not 'c'. Only `+`
// separates modifiers, so `shift-tab` is a name for BackTab, while `shift+tab` is Tab with Shift
// held. Repeated modifiers collapse into one.
TEST(KeyToken, NamesAndCharacters) {
  const auto ctrl = KeyModifiers::Ctrl;
  const auto all = KeyModifiers::Ctrl | KeyModifiers::Alt | KeyModifiers::Shift;
  struct Case {
    std::string token;
    KeyEvent event;
  } cases[] = {
      {"Enter", press(Key::Enter)},
      {"ENTER", press(Key::Enter)},
      {" return ", press(Key::Enter)},
      {"enter", press(Key::Enter)},
      {"ctrl + c", press(KeyCode::character('c'), ctrl)},
      {"Ctrl+C", press(KeyCode::character('C'), ctrl)},
      {"control+x", press(KeyCode::character('x'), ctrl)},
      {"shift+tab", press(Key::Tab, KeyModifiers::Shift)},
      {"backtab", press(Key::BackTab)},
      {"shifttab", press(Key::BackTab)},
      {"shift-tab", press(Key::BackTab)},
      {"space", press(KeyCode::character(' '))},
      {"ctrl+alt+shift+delete", press(Key::Delete, all)},
      {"ctrl+ctrl+a", press(KeyCode::character('a'), ctrl)},
      {"shift+alt+left", press(Key::Left, KeyModifiers::Shift | KeyModifiers::Alt)},
      {"arrow-up", press(Key::Up)},
      {"down", press(Key::Down)},
      {"arrow-right", press(Key::Right)},
      {"Home", press(Key::Home)},
      {"end", press(Key::End)},
      {"pageup", press(Key::PageUp)},
      {"page-down", press(Key::PageDown)},
      {"esc", press(Key::Esc)},
      {"Escape", press(Key::Esc)},
      {"backspace", press(Key::Backspace)},
      {"del", press(Key::Delete)},
      {"-", press(KeyCode::character('-'))},
      {"\u3000x\u00a0", press(KeyCode::character('x'))},  // Unicode white space around
  };
  for (const auto& c : cases) {
    const auto result = parse_key_token(c.token);
    // std::get throws on the wrong alternative, so this must be an ASSERT; it ends the whole test
    // at the first such token, and the streamed token tells which one.
    ASSERT_TRUE(std::holds_alternative<KeyEvent>(result)) << c.token;
    EXPECT_EQ(std::get<KeyEvent>(result), c.event) << c.token;
  }
}

// Modifier segments are judged before the key, so `meta+` reports the unknown modifier and not the
// missing key. Messages quote the token after trimming (` ctrl + ` becomes `ctrl +`); an unknown
// modifier keeps its spelling, an unknown key is lowercased.
TEST(KeyToken, Refusals) {
  struct Case {
    std::string token;
    std::string message;
  } cases[] = {
      {"", "key token must not be empty"},
      {" ", "key token must not be empty"},
      {"+", "invalid key token `+`: empty modifier segment"},
      {"+a", "invalid key token `+a`: empty modifier segment"},
      {"ctrl++a", "invalid key token `ctrl++a`: empty modifier segment"},
      {"ctrl+", "invalid key token `ctrl+`: missing key after modifiers"},
      {" ctrl + ", "invalid key token `ctrl +`: missing key after modifiers"},
      {"meta+a", "unknown modifier `meta` in `meta+a`"},
      {"Hyper+a", "unknown modifier `Hyper` in `Hyper+a`"},
      {"meta+", "unknown modifier `meta` in `meta+`"},
      {"F5", "unknown key `f5`"},
      {"Insert", "unknown key `insert`"},
      {"\u00e9", "unknown key `\u00e9`"},
      {"ctrl+bogus", "unknown key `bogus`"},
  };
  for (const auto& c : cases) {
    const auto result = parse_key_token(c.token);
    ASSERT_TRUE(std::holds_alternative<KeyTokenError>(result)) << c.token;
    EXPECT_EQ(std::get<KeyTokenError>(result).message, c.message) << c.token;
  }
}

}  // namespace
}  // namespace kov::tui::debug
