#include "tui/app/state/screen/input_line.h"

#include <algorithm>

#include "common/white_space.h"

namespace kov::tui {
namespace {

// Byte length of the character at `pos` (an invalid byte counts as one character).
size_t char_length_at(std::string_view text, size_t pos) {
  size_t len = 0;
  common::decode_code_point(text, pos, &len);
  return len;
}

// Start of the character that ends at `pos`.
size_t previous_boundary(std::string_view text, size_t pos) {
  for (size_t back = 1; back <= 4 && back <= pos; ++back) {
    size_t start = pos - back;
    auto byte = static_cast<unsigned char>(text[start]);
    bool continuation = (byte & 0xC0) == 0x80;
    if (!continuation) {
      return start + char_length_at(text, start) == pos ? start : pos - 1;
    }
  }
  return pos - 1;
}

bool white_space_at(std::string_view text, size_t pos) {
  size_t len = 0;
  return common::is_white_space(common::decode_code_point(text, pos, &len));
}

bool white_space_before(std::string_view text, size_t pos) {
  return white_space_at(text, previous_boundary(text, pos));
}

size_t line_start_before(std::string_view text, size_t pos) {
  size_t nl = pos == 0 ? std::string_view::npos : text.rfind('\n', pos - 1);
  return nl == std::string_view::npos ? 0 : nl + 1;
}

size_t line_end_from(std::string_view text, size_t pos) {
  size_t nl = text.find('\n', pos);
  return nl == std::string_view::npos ? text.size() : nl;
}

size_t column_of(std::string_view text, size_t line_start, size_t pos) {
  size_t column = 0;
  for (size_t at = line_start; at < pos; at += char_length_at(text, at)) ++column;
  return column;
}

// The offset `column` characters into the line [start, end), or `end` when it is shorter.
size_t offset_at_column(std::string_view text, size_t start, size_t end, size_t column) {
  size_t at = start;
  for (size_t i = 0; i < column && at < end; ++i) at += char_length_at(text, at);
  return std::min(at, end);
}

void erase(InputLine& line, size_t from, size_t to) {
  line.text.erase(from, to - from);
  line.cursor = from;
}

}  // namespace

void insert_at_cursor(InputLine& line, std::string_view text) {
  line.text.insert(line.cursor, text);
  line.cursor += text.size();
  line.history_index.reset();
}

void paste_into_input(InputLine& line, std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r')) {
    lines.append(text.substr(0, cr)).push_back('\n');
    text.remove_prefix(text.substr(cr + 1, 1) == "\n" ? cr + 2 : cr + 1);
  }
  lines.append(text);
  insert_at_cursor(line, lines);
}

void replace_range(InputLine& line, TextRange range, std::string_view replacement) {
  line.text.replace(range.start, range.end - range.start, replacement);
  line.cursor = range.start + replacement.size();
  line.history_index.reset();
}

void delete_char_before(InputLine& line) {
  if (line.cursor == 0) return;
  erase(line, previous_boundary(line.text, line.cursor), line.cursor);
}

void delete_char_at(InputLine& line) {
  if (line.cursor >= line.text.size()) return;
  line.text.erase(line.cursor, char_length_at(line.text, line.cursor));
}

void move_char_left(InputLine& line) {
  if (line.cursor > 0) line.cursor = previous_boundary(line.text, line.cursor);
}

void move_char_right(InputLine& line) {
  if (line.cursor < line.text.size()) line.cursor += char_length_at(line.text, line.cursor);
}

void move_word_left(InputLine& line) {
  const std::string& t = line.text;
  size_t& c = line.cursor;
  while (c > 0 && white_space_before(t, c)) c = previous_boundary(t, c);
  while (c > 0 && !white_space_before(t, c)) c = previous_boundary(t, c);
}

void move_word_right(InputLine& line) {
  const std::string& t = line.text;
  size_t& c = line.cursor;
  while (c < t.size() && white_space_at(t, c)) c += char_length_at(t, c);
  while (c < t.size() && !white_space_at(t, c)) c += char_length_at(t, c);
}

void move_line_start(InputLine& line) {
  line.cursor = current_line_bounds(line).start;
}
void move_line_end(InputLine& line) {
  line.cursor = current_line_bounds(line).end;
}
void move_text_start(InputLine& line) {
  line.cursor = 0;
}
void move_text_end(InputLine& line) {
  line.cursor = line.text.size();
}

void move_up(InputLine& line) {
  TextRange current = current_line_bounds(line);
  if (current.start == 0) {
    history_previous(line);
    return;
  }
  size_t column = column_of(line.text, current.start, line.cursor);
  size_t previous_end = current.start - 1;
  size_t previous_start = line_start_before(line.text, previous_end);
  line.cursor = offset_at_column(line.text, previous_start, previous_end, column);
}

void move_down(InputLine& line) {
  TextRange current = current_line_bounds(line);
  if (current.end == line.text.size()) {
    history_next(line);
    return;
  }
  size_t column = column_of(line.text, current.start, line.cursor);
  size_t next_start = current.end + 1;
  size_t next_end = line_end_from(line.text, next_start);
  line.cursor = offset_at_column(line.text, next_start, next_end, column);
}

void kill_to_line_start(InputLine& line) {
  erase(line, current_line_bounds(line).start, line.cursor);
}

void kill_to_line_end(InputLine& line) {
  size_t end = current_line_bounds(line).end;
  line.text.erase(line.cursor, end - line.cursor);
}

void delete_word_back(InputLine& line) {
  size_t end = line.cursor;
  move_word_left(line);
  erase(line, line.cursor, end);
}

std::string take_submission(InputLine& line) {
  std::string taken = std::move(line.text);
  line.text.clear();
  line.cursor = 0;
  line.history_index.reset();
  if (!common::trim_white_space(taken).empty()) line.history.push_back(taken);
  return taken;
}

void history_previous(InputLine& line) {
  if (line.history.empty() || line.history_index == 0) return;
  size_t i = line.history.size();
  if (line.history_index) {
    i = *line.history_index;
  } else {
    line.saved_text = line.text;
  }
  line.history_index = i - 1;
  line.text = line.history[i - 1];
  line.cursor = line.text.size();
}

void history_next(InputLine& line) {
  if (!line.history_index) return;
  size_t next = *line.history_index + 1;
  if (next < line.history.size()) {
    line.history_index = next;
    line.text = line.history[next];
  } else {
    line.history_index.reset();
    line.text = line.saved_text;
  }
  line.cursor = line.text.size();
}

TextRange token_before_cursor(const InputLine& line) {
  const std::string& t = line.text;
  size_t start = line.cursor;
  while (start > 0 && !white_space_before(t, start)) start = previous_boundary(t, start);
  size_t end = line.cursor;
  while (end < t.size() && !white_space_at(t, end)) end += char_length_at(t, end);
  return {start, end};
}

TextRange current_line_bounds(const InputLine& line) {
  return {line_start_before(line.text, line.cursor), line_end_from(line.text, line.cursor)};
}

}  // namespace kov::tui
