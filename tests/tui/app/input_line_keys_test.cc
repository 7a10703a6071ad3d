/*
 * Drives `input_line_handle_key` with single key events and checks both of its results: the edited
 * input line and the optional event handed back to the application. `parse` turns a text with `|`
 * at the cursor into an `InputLine`, `show` renders one back in that form, and `outcome` reduces
 * the returned event to words, so a key press fits in one table row. The later tests that send
 * several keys to one line do so because history browsing and stored submissions depend on the
 * keys before.
 */
#include "tui/app/keys/input_line_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tui/app/marked_input.h"
#include "tests/tui/term/key_events.h"

namespace kov::tui {
namespace {

using term::Key;
using term::KeyCode;
using term::KeyEvent;
using term::KeyEventKind;
using term::KeyModifiers;

constexpr KeyModifiers kNone = KeyModifiers::None;
constexpr KeyModifiers kShift = KeyModifiers::Shift;
constexpr KeyModifiers kCtrl = KeyModifiers::Ctrl;
constexpr KeyModifiers kAlt = KeyModifiers::Alt;
constexpr KeyModifiers kSuper = KeyModifiers::Super;
constexpr KeyModifiers kHyper = KeyModifiers::Hyper;

using testing::parse;
using testing::press;
using testing::show;

KeyCode ch(char32_t c) {
  return KeyCode::character(c);
}

// What the key asked the application to do next, as a word.
std::string outcome(const std::optional<AppEvent>& event) {
  if (!event) return "-";
  if (auto* submit = std::get_if<app_event::Submit>(&*event)) return "submit " + submit->text;
  if (std::holds_alternative<app_event::ToggleSidebar>(*event)) return "toggle sidebar";
  if (std::holds_alternative<app_event::ToggleMode>(*event)) return "toggle mode";
  return "other";
}

// `before` and `after` hold the text with `|` at the cursor. `returns` is compared with the result
// of `outcome`, so a submission must match to the last space: two typed spaces give "submit" and
// three spaces.
struct KeyCase {
  const char* before;
  KeyEvent key;
  const char* after;
  const char* returns;
};

// Rows for one key with different modifiers pin down which combination wins. Left with Alt goes
// back a word, but with Alt and Shift it moves one character, while Super goes to the line start
// even with Alt held. Enter with Ctrl and Alt breaks the line although Alt alone does nothing.
// Letters that form no chord are typed even with Ctrl or Alt held.
TEST(InputLineKeysTest, KeyTable) {
  const std::vector<KeyCase> cases = {
      {"ls|", press(Key::Enter), "|", "submit ls"},
      {"|", press(Key::Enter), "|", "-"},
      {"  |", press(Key::Enter), "|", "submit   "},
      {"a|b", press(Key::Enter, kShift), "a\n|b", "-"},
      {"a|b", press(Key::Enter, kCtrl), "a\n|b", "-"},
      {"a|b", press(Key::Enter, kCtrl | kAlt), "a\n|b", "-"},
      {"a|b", press(Key::Enter, kAlt), "a|b", "-"},
      {"a|b", press(Key::Enter, kSuper), "a|b", "-"},
      {"a|b", press(Key::Enter, kHyper), "a|b", "-"},
      {"ab|", press(Key::Backspace, kAlt), "a|", "-"},
      {"|ab", press(Key::Delete), "|b", "-"},
      {"foo  bar|", press(Key::Left, kAlt), "foo  |bar", "-"},
      {"foo |", press(Key::Left, kAlt), "|foo ", "-"},
      {"foo bar|", press(Key::Left, kAlt | kShift), "foo ba|r", "-"},
      {"a\nbc|", press(Key::Left, kSuper), "a\n|bc", "-"},
      {"a\nbc|", press(Key::Left, kSuper | kAlt), "a\n|bc", "-"},
      {"ab|", press(Key::Left, kCtrl), "a|b", "-"},
      {"|foo bar", press(Key::Right, kAlt), "foo| bar", "-"},
      {"|ab\nc", press(Key::Right, kSuper), "ab|\nc", "-"},
      {"|ab", press(Key::Right, kShift), "a|b", "-"},
      {"hello\nhi|", press(Key::Up), "he|llo\nhi", "-"},
      {"hello|\nhi", press(Key::Down), "hello\nhi|", "-"},
      {"ab\nc|d", press(Key::Home), "ab\n|cd", "-"},
      {"a|b\ncd", press(Key::End), "ab|\ncd", "-"},
      {"ab\nc|d", press(ch('a'), kCtrl), "|ab\ncd", "-"},
      {"a|b\ncd", press(ch('e'), kCtrl), "ab\ncd|", "-"},
      {"a|b", press(ch('b'), kCtrl), "a|b", "toggle sidebar"},
      {"a|b", press(ch('c'), kCtrl), "a|b", "-"},
      {"a|b\ncd", press(ch('k'), kCtrl), "a|\ncd", "-"},
      {"ab|\ncd", press(ch('k'), kCtrl), "ab|\ncd", "-"},
      {"ab\nc|d", press(ch('u'), kCtrl), "ab\n|d", "-"},
      {"echo hello  |", press(ch('w'), kCtrl), "echo |", "-"},
      {"a|", press(ch('q'), kCtrl), "aq|", "-"},
      {"a|", press(ch('r'), kCtrl), "ar|", "-"},
      {"a|", press(ch('A'), kCtrl), "aA|", "-"},  // only the lower-case letters are chords
      {"a|", press(ch('x'), kAlt), "ax|", "-"},
      {"a|", press(ch('k'), kCtrl | kAlt), "ak|", "-"},
      {"a|", press(ch('W'), kShift), "aW|", "-"},
      {"a|", press(ch(U'é')), "aé|", "-"},
      {"a|", press(ch(U'😀')), "a😀|", "-"},
      {"a|", press(ch(0xD800)), "a|", "-"},  // no scalar value: nothing to insert
      {"a|", press(Key::BackTab), "a|", "toggle mode"},
      {"a|", press(Key::BackTab, kShift), "a|", "toggle mode"},
      {"a|", press(Key::Tab), "a|", "-"},
      {"a|", press(Key::Esc), "a|", "-"},
      {"a|", press(Key::PageUp), "a|", "-"},
      {"a|", press(Key::Insert), "a|", "-"},
      {"a|", press(KeyCode::function(5)), "a|", "-"},
  };
  for (const auto& c : cases) {
    InputLine line = parse(c.before);
    std::optional<AppEvent> event = input_line_handle_key(line, c.key);
    EXPECT_EQ(show(line), c.after) << c.before << " key " << int(c.key.code.key);
    EXPECT_EQ(outcome(event), c.returns) << c.before << " key " << int(c.key.code.key);
  }
}

TEST(InputLineKeysTest, RepeatsAndReleasesChangeNothing) {
  for (KeyEventKind kind : {KeyEventKind::Repeat, KeyEventKind::Release}) {
    for (KeyCode code : {ch('x'), KeyCode(Key::Enter), KeyCode(Key::Backspace),
                         KeyCode(Key::BackTab), KeyCode(Key::Left)}) {
      InputLine line = parse("ab|");
      KeyEvent key = press(code);
      // Only the kind differs from a press: as a press, Enter would submit "ab" and Backspace
      // would leave "a|".
      key.kind = kind;
      EXPECT_FALSE(input_line_handle_key(line, key));
      EXPECT_EQ(show(line), "ab|");
    }
  }
}

TEST(InputLineKeysTest, TypingEndsHistoryBrowsingAndBackspaceDoesNot) {
  InputLine line = parse("draft|");
  line.history = {"one", "two"};
  input_line_handle_key(line, press(Key::Up));
  input_line_handle_key(line, press(Key::Backspace));
  EXPECT_EQ(show(line), "tw|");
  input_line_handle_key(line, press(Key::Up));  // still browsing: the edit is lost
  EXPECT_EQ(show(line), "one|");
  // The line break counts as typing, so the entry shown becomes ordinary text and the browse
  // position is cleared.
  input_line_handle_key(line, press(Key::Enter, kShift));
  EXPECT_FALSE(line.history_index);
  // The cursor is on the last line and browsing has ended, so Down has nowhere to go; were the
  // position still 0, it would show "two".
  input_line_handle_key(line, press(Key::Down));
  EXPECT_EQ(show(line), "one\n|");
}

TEST(InputLineKeysTest, EnterStoresTheSubmissionInTheHistory) {
  InputLine line;
  for (const char* typed : {"ls", "ls", "   "}) {
    // Passing each `char` on as one character works because these texts are ASCII; a multi-byte
    // character would arrive in pieces.
    for (char c : std::string_view(typed)) input_line_handle_key(line, press(ch(c)));
    EXPECT_EQ(outcome(input_line_handle_key(line, press(Key::Enter))),
              std::string("submit ") + typed);
  }
  input_line_handle_key(line, press(ch('a')));
  input_line_handle_key(line, press(Key::Enter, kShift));
  input_line_handle_key(line, press(ch('b')));
  EXPECT_EQ(outcome(input_line_handle_key(line, press(Key::Enter))), "submit a\nb");
  // The blank text was submitted like the others but is not stored, and the repeated "ls" is
  // stored twice.
  EXPECT_EQ(line.history, (std::vector<std::string>{"ls", "ls", "a\nb"}));
}

}  // namespace
}  // namespace kov::tui
