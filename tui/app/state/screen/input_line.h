#pragma once
// The multi-line prompt: the text being composed, its cursor, and the prompt history that Up and
// Down walk through. A plain value edited by the free functions below; nothing here fails, and an
// operation at a boundary does nothing.
//
// Positions are byte offsets into `text` on character boundaries; a column counts characters
// (code points). White space is every character with the Unicode White_Space property ("\n"
// included); a word is a maximal run of other characters.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/eval_mode.h"

namespace kov::tui {

struct InputLine {
  std::string text;                     // may hold several lines separated by "\n"
  size_t cursor = 0;                    // 0 <= cursor <= text.size()
  std::vector<std::string> history;     // every submitted non-blank text, oldest first
  std::optional<size_t> history_index;  // set while browsing the history
  std::string saved_text;               // the draft kept when browsing began
  protocol::EvalMode mode = protocol::EvalMode::Job;  // copy of the prompt mode for the badge
};

// A byte range [start, end) of `InputLine::text`.
struct TextRange {
  size_t start = 0;
  size_t end = 0;
  bool operator==(const TextRange&) const = default;
};

// Inserting ends history browsing: the typed character (or "\n"), a paste, a completion's
// replacement. A paste is inserted as received except for its line ends: terminals send a
// multi-line paste with carriage returns, so CR LF and a lone CR become LF.
void insert_at_cursor(InputLine& line, std::string_view text);
void paste_into_input(InputLine& line, std::string_view text);
// Replaces `range` by `replacement` and puts the cursor right after it.
void replace_range(InputLine& line, TextRange range, std::string_view replacement);

// Backspace and Delete: one character before / at the cursor. Like every deletion and motion
// they leave history browsing as it is.
void delete_char_before(InputLine& line);
void delete_char_at(InputLine& line);

void move_char_left(InputLine& line);
void move_char_right(InputLine& line);
void move_word_left(InputLine& line);   // over white space, then over the word before it
void move_word_right(InputLine& line);  // over white space, then over the word after it
void move_line_start(InputLine& line);
void move_line_end(InputLine& line);
void move_text_start(InputLine& line);
void move_text_end(InputLine& line);
// Up and Down: the same column on the previous / next line (its end when it is shorter); on the
// first / last line they browse the history instead.
void move_up(InputLine& line);
void move_down(InputLine& line);

void kill_to_line_start(InputLine& line);  // Ctrl+U
void kill_to_line_end(InputLine& line);    // Ctrl+K; the "\n" ending the line stays
void delete_word_back(InputLine& line);    // Ctrl+W

// Takes the whole text out (cursor 0, browsing ends) and appends it, untrimmed, to the history
// unless it is blank. No duplicate check and no limit.
std::string take_submission(InputLine& line);

// history_previous saves the draft in `saved_text` when browsing begins and steps to older
// entries down to the oldest; history_next steps to newer ones and, past the newest, ends
// browsing and restores the draft. Both put the cursor at the end of the text.
void history_previous(InputLine& line);
void history_next(InputLine& line);

// The white-space-delimited token the cursor touches, also the part after the cursor.
TextRange token_before_cursor(const InputLine& line);
// The line holding the cursor: after the last "\n" before it, up to the first "\n" at or after it.
TextRange current_line_bounds(const InputLine& line);

}  // namespace kov::tui
