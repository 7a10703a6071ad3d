/*
 * Checks the editing functions on `InputLine` directly, without key events: motions, deletions,
 * pasting, history browsing, submission and the lookup of a token or line. They share the text, a
 * byte offset `cursor` into it, the stored `history`, an optional `history_index` that is set
 * while an entry is browsed, and `saved_text`, the draft put aside when browsing starts. Texts are
 * mostly written with `|` at the cursor. In the history tests the order of calls matters, as each
 * step starts from the state the last one left.
 */
#include "tui/app/state/screen/input_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tui/app/marked_input.h"

namespace kov::tui {
namespace {

using testing::parse;
using testing::show;

struct EditCase {
  const char* name;
  const char* before;
  void (*edit)(InputLine&);
  const char* after;
};

// Vertical motion aims for the same column, counted in characters from the line start. In
// "aéb\nx€|" the cursor is at column 2, though 4 bytes into its line, so Up lands after `aé`, at
// byte 3. A shorter line gives its end instead.
TEST(InputLineTest, EditsAndMotions) {
  const std::vector<EditCase> cases = {
      {"backspace removes a whole character", "aé|b", delete_char_before, "a|b"},
      {"backspace at 0", "|ab", delete_char_before, "|ab"},
      {"backspace joins lines", "a\n|b", delete_char_before, "a|b"},
      {"delete removes a whole character", "a|éb", delete_char_at, "a|b"},
      {"delete at the end", "ab|", delete_char_at, "ab|"},
      {"char left over a multi-byte character", "a€|", move_char_left, "a|€"},
      {"char left at 0", "|a", move_char_left, "|a"},
      {"char right over a multi-byte character", "|€a", move_char_right, "€|a"},
      {"char right at the end", "a|", move_char_right, "a|"},
      {"word left to the word start", "foo  bar|", move_word_left, "foo  |bar"},
      {"word left over trailing space", "foo |", move_word_left, "|foo "},
      {"word left across a line break", "ab\n|cd", move_word_left, "|ab\ncd"},
      {"word left from a word's middle", "foo ba|r", move_word_left, "foo |bar"},
      {"word left over a no-break space", "ab\u00a0|cd", move_word_left, "|ab\u00a0cd"},
      {"word right to the word end", "|foo bar", move_word_right, "foo| bar"},
      {"word right over leading space", "foo| bar", move_word_right, "foo bar|"},
      {"word right across a line break", "ab|\ncd e", move_word_right, "ab\ncd| e"},
      {"line start in the second line", "ab\ncd|e", move_line_start, "ab\n|cde"},
      {"line end in the first line", "a|b\ncd", move_line_end, "ab|\ncd"},
      {"text start", "ab\nc|d", move_text_start, "|ab\ncd"},
      {"text end", "a|b\ncd", move_text_end, "ab\ncd|"},
      {"kill to line end keeps the line break", "a|b\ncd", kill_to_line_end, "a|\ncd"},
      {"kill to line end at the line's end", "ab|\ncd", kill_to_line_end, "ab|\ncd"},
      {"kill to line start", "ab\ncd|e", kill_to_line_start, "ab\n|e"},
      {"kill to line start at the line's start", "ab\n|cd", kill_to_line_start, "ab\n|cd"},
      {"delete word back with trailing spaces", "echo hello  |", delete_word_back, "echo |"},
      {"delete word back mid-word", "echo hel|lo", delete_word_back, "echo |lo"},
      {"delete word back at 0", "|echo", delete_word_back, "|echo"},
      {"up keeps the column", "hello\nhi|", move_up, "he|llo\nhi"},
      {"up to a shorter line's end", "hi\nhello|", move_up, "hi|\nhello"},
      {"down to a shorter line's end", "hello|\nhi", move_down, "hello\nhi|"},
      {"down counts characters, not bytes", "é|\nab", move_down, "é\na|b"},
      {"up counts characters, not bytes", "aéb\nx€|", move_up, "aé|b\nx€"},
      {"down into an empty line", "ab|\n\ncd", move_down, "ab\n|\ncd"},
  };
  for (const auto& c : cases) {
    InputLine line = parse(c.before);
    c.edit(line);
    EXPECT_EQ(show(line), c.after) << c.name;
  }
}

TEST(InputLineTest, InsertionEndsBrowsingButDeletionsAndMotionsDoNot) {
  std::vector<std::pair<const char*, void (*)(InputLine&)>> keep = {
      {"backspace", delete_char_before},     {"delete", delete_char_at},
      {"kill to start", kill_to_line_start}, {"kill to end", kill_to_line_end},
      {"delete word", delete_word_back},     {"char left", move_char_left},
      {"word right", move_word_right},       {"line end", move_line_end},
  };
  for (const auto& [name, edit] : keep) {
    // With text on both sides of the cursor, each of these functions has something to remove or
    // somewhere to go, so browsing is seen to survive a real change.
    InputLine line = parse("ab c|d");
    line.history = {"ab cd"};
    line.history_index = 0;
    edit(line);
    EXPECT_EQ(line.history_index, 0u) << name;
  }
  InputLine line = parse("ab|");
  line.history = {"ab"};
  line.history_index = 0;
  insert_at_cursor(line, "é");
  EXPECT_EQ(show(line), "abé|");
  EXPECT_FALSE(line.history_index);
}

// Terminals send a multi-line paste with carriage returns: in the input line every line end is
// a line feed, so the pasted lines are the lines submitted.
TEST(InputLineTest, PasteInsertsTheTextWithLineFeedsForLineEnds) {
  // A CR with an LF right after it is one line end; otherwise each CR or LF counts alone. So
  // "x\r\r\ny" is a lone CR and then a pair, giving two line feeds, and "x\n\ry" gives two as
  // well. Tabs and escape bytes pass through unchanged, and even an empty paste ends browsing.
  struct Case {
    std::string pasted, shown;
  } cases[] = {
      {"x\r\ny", "ax\ny|b"},
      {"x\ry", "ax\ny|b"},
      {"x\ny", "ax\ny|b"},
      {"x\r\r\ny", "ax\n\ny|b"},
      {"x\n\ry", "ax\n\ny|b"},
      {"\r\n\r\n", "a\n\n|b"},
      {"x\r", "ax\n|b"},
      {"\r", "a\n|b"},
      {"tab\tand \xC3\xA9\x1b[A", "atab\tand \xC3\xA9\x1b[A|b"},
      {"", "a|b"},
  };
  for (const Case& c : cases) {
    InputLine line = parse("a|b");
    line.history = {"x"};
    line.history_index = 0;
    paste_into_input(line, c.pasted);
    EXPECT_EQ(show(line), c.shown) << c.pasted;
    EXPECT_FALSE(line.history_index);
  }
}

TEST(InputLineTest, AMegabytePasteOfCrLfLinesKeepsEveryLine) {
  std::string pasted;
  for (int i = 0; i < 100000; ++i) pasted += "echo line " + std::to_string(i) + "\r\n";
  ASSERT_GT(pasted.size(), 1u << 20);
  InputLine line;
  paste_into_input(line, pasted);
  // Each of the 100000 line ends loses just its CR: 1688890 bytes pasted leave 1588890 in the
  // line.
  EXPECT_EQ(line.text.size(), pasted.size() - 100000);
  EXPECT_EQ(line.text.find('\r'), std::string::npos);
  EXPECT_EQ(std::count(line.text.begin(), line.text.end(), '\n'), 100000);
  EXPECT_EQ(line.text.substr(line.text.size() - 16), "echo line 99999\n");
  EXPECT_EQ(line.cursor, line.text.size());
}

// Texts that are empty or only spaces are returned but not stored. Repeats are stored again and
// the spaces around `x` are kept, so an entry recalls exactly what was submitted.
TEST(InputLineTest, TakeSubmissionStoresNonBlankTextsUnchanged) {
  InputLine line;
  for (const char* text : {"ls", "ls", "   ", "", "a\nb", " x "}) {
    line.text = text;
    line.cursor = line.text.size();
    EXPECT_EQ(take_submission(line), text);
    EXPECT_EQ(show(line), "|");
  }
  EXPECT_EQ(line.history, (std::vector<std::string>{"ls", "ls", "a\nb", " x "}));
}

TEST(InputLineTest, TakeSubmissionEndsBrowsingAndKeepsTheDraft) {
  InputLine line = parse("draft|");
  line.history = {"one"};
  history_previous(line);
  EXPECT_EQ(take_submission(line), "one");
  EXPECT_FALSE(line.history_index);
  EXPECT_EQ(line.saved_text, "draft");
  EXPECT_EQ(line.history, (std::vector<std::string>{"one", "one"}));
}

// Up on the oldest entry stays there, Down past the newest brings back the draft and clears the
// index, and a further Down changes nothing. `saved_text` keeps its value even after the draft is
// back.
TEST(InputLineTest, HistoryBrowsingKeepsTheDraft) {
  InputLine line = parse("abc|");
  line.history = {"one", "two"};
  struct Step {
    void (*walk)(InputLine&);
    const char* shown;
    std::optional<size_t> index;
  };
  const std::vector<Step> steps = {
      {move_up, "two|", 1},   {move_up, "one|", 0},    {move_up, "one|", 0},
      {move_down, "two|", 1}, {move_down, "abc|", {}}, {move_down, "abc|", {}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i].walk(line);
    EXPECT_EQ(show(line), steps[i].shown) << "step " << i;
    EXPECT_EQ(line.history_index, steps[i].index) << "step " << i;
  }
  EXPECT_EQ(line.saved_text, "abc");
}

TEST(InputLineTest, UpWithAnEmptyHistoryChangesNothing) {
  InputLine line = parse("ab|c");
  line.saved_text = "old";
  // With no entry to show, browsing must not start: saving the current text first would overwrite
  // "old".
  history_previous(line);
  move_up(line);
  EXPECT_EQ(show(line), "ab|c");
  EXPECT_EQ(line.saved_text, "old");
  EXPECT_FALSE(line.history_index);
}

TEST(InputLineTest, MultiLineEntriesAreWalkedLineByLineBeforeTheHistoryMoves) {
  InputLine line = parse("|");
  line.history = {"a\nb", "c"};
  move_up(line);  // "c", a single line: the next Up goes on in the history
  move_up(line);
  EXPECT_EQ(show(line), "a\nb|");
  move_up(line);  // on the second line of the entry: a line up, not the history
  EXPECT_EQ(show(line), "a|\nb");
  EXPECT_EQ(line.history_index, 0u);
  // The first Down only returns to the second line, "a\nb|"; from there, the entry's last line,
  // the next one goes on to the newer entry "c".
  move_down(line);
  move_down(line);
  EXPECT_EQ(show(line), "c|");
}

// The stored entries stay as they are: the deletion from "two" touches only the shown text, so the
// later Up from "one!" shows "two" whole again.
TEST(InputLineTest, AnEditWhileBrowsingIsLostByTheNextStepUnlessTyped) {
  InputLine line = parse("|");
  line.history = {"one", "two"};
  move_up(line);
  delete_char_before(line);  // "tw": still browsing
  move_up(line);
  EXPECT_EQ(show(line), "one|");
  insert_at_cursor(line, "!");  // typing ends browsing: the next Up saves "one!"
  move_up(line);
  EXPECT_EQ(show(line), "two|");
  EXPECT_EQ(line.saved_text, "one!");
  move_down(line);
  EXPECT_EQ(show(line), "one!|");
}

// Ranges are byte offsets with the end excluded. The token runs on past the cursor to the next
// whitespace, and is empty when there is none at the cursor, as {3, 3} for "ab |". In the last row
// `a` takes 1 byte and U+3000 takes 3, so the token starts at 4; `b€` adds 1 and 3 and ends at 8.
TEST(InputLineTest, TokenBeforeCursor) {
  const std::vector<std::pair<const char*, TextRange>> cases = {
      {"ab c|d", {3, 5}},
      {"ab cd|", {3, 5}},
      {"ab |cd", {3, 5}},
      {"|ab", {0, 2}},
      {"ab |", {3, 3}},
      {"|", {0, 0}},
      {"ab\u00a0|cd", {4, 6}},  // a no-break space is
                                // stepped over whole
      {"x\nyz|", {2, 4}},
      {"a\u3000b€|", {4, 8}},
  };
  for (const auto& [marked, range] : cases) {
    EXPECT_EQ(token_before_cursor(parse(marked)), range) << marked;
  }
}

// The line feed is left out of the range. A cursor just before it is still on the line it ends,
// one just after it is on the next, and an empty line gives an empty range such as {2, 2}.
TEST(InputLineTest, CurrentLineBounds) {
  const std::vector<std::pair<const char*, TextRange>> cases = {
      {"a|b\ncd", {0, 2}}, {"ab|\ncd", {0, 2}}, {"ab\n|cd", {3, 5}},
      {"ab\ncd|", {3, 5}}, {"|", {0, 0}},       {"a\n|\nb", {2, 2}},
  };
  for (const auto& [marked, range] : cases) {
    EXPECT_EQ(current_line_bounds(parse(marked)), range) << marked;
  }
}

TEST(InputLineTest, ReplaceRangePlacesTheCursorAfterTheReplacement) {
  InputLine line = parse(":ta|il J1");
  line.history = {"x"};
  line.history_index = 0;
  // The token is all of ":tail", bytes 0 to 5, though the cursor is inside it. The replacement
  // ends in a space and the old space stays, so the cursor stands at byte 6, between the two.
  replace_range(line, token_before_cursor(line), ":tail ");
  EXPECT_EQ(show(line), ":tail | J1");
  EXPECT_FALSE(line.history_index);
}

// A byte that is not valid UTF-8 is stepped over and deleted alone: the cursor goes from 3 to 2,
// then the deletion removes `\xff` at byte 1 and leaves its neighbours.
TEST(InputLineTest, InvalidBytesCountAsOneCharacterEach) {
  InputLine line = parse("a\xff\xfe|");
  move_char_left(line);
  EXPECT_EQ(line.cursor, 2u);
  delete_char_before(line);
  EXPECT_EQ(line.text, "a\xfe");
  EXPECT_EQ(line.cursor, 1u);
}

}  // namespace
}  // namespace kov::tui
