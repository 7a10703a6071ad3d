/*
 * Walks the text once, character by character, tracking whether it is inside double quotes.
 * Outside them, each chain operator found has the characters on both sides tested for white space,
 * and a failed test adds a warning with a respaced copy of the text.
 */
#include "tui/app/prompt/submission.h"

#include <array>

#include "common/white_space.h"
#include "tui/app/prompt/chain_operators.h"

namespace kov::tui {

namespace {

// The operator that starts at `pos`, or an empty view.
std::string_view operator_at(std::string_view text, size_t pos) {
  // The first match in list order wins, so an operator that begins with another one would have to
  // be listed before it.
  std::string_view rest = text.substr(pos);
  for (std::string_view op : kChainOperators) {
    if (rest.starts_with(op)) return op;
  }
  return {};
}

// White space, or the start of the text, just before `pos`.
bool space_or_start_before(std::string_view text, size_t pos) {
  if (pos == 0) return true;
  // Step back to the start of the character that ends before `pos`.
  size_t start = pos - 1;
  // Skips UTF-8 continuation bytes (10xxxxxx) to reach the lead byte, going back four bytes at
  // most. For E3 80 80 ending at 3, start goes from 2 to 0.
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && pos - start < 4) {
    --start;
  }
  size_t len = 0;
  char32_t c = common::decode_code_point(text, start, &len);
  // A decoded length that does not end exactly at pos means malformed bytes, which then count as a
  // character other than white space.
  if (start + len != pos) c = U'\uFFFD';
  return common::is_white_space(c);
}

// White space, or the end of the text, at `pos`.
bool space_or_end_at(std::string_view text, size_t pos) {
  if (pos >= text.size()) return true;
  size_t len = 0;
  return common::is_white_space(common::decode_code_point(text, pos, &len));
}

std::string_view trim_spaces_and_tabs_right(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string_view trim_spaces_and_tabs_left(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

}  // namespace

std::vector<std::string> check_chain_spacing(std::string_view text) {
  std::vector<std::string> warnings;
  bool quoted = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t len = 0;
    char32_t c = common::decode_code_point(text, pos, &len);
    if (quoted) {
      if (c == U'\\') {
        // The escaped character is skipped unread, so \" does not close the quotes; a backslash at
        // the very end has nothing to skip.
        pos += len;
        if (pos < text.size()) {
          common::decode_code_point(text, pos, &len);
          pos += len;
        }
        continue;
      }
      if (c == U'"') quoted = false;
      pos += len;
      continue;
    }
    if (c == U'"') {
      quoted = true;
      pos += len;
      continue;
    }
    std::string_view op = operator_at(text, pos);
    if (op.empty()) {
      pos += len;
      continue;
    }
    size_t end = pos + op.size();
    if (!space_or_start_before(text, pos) || !space_or_end_at(text, end)) {
      // Only this operator is respaced: "a->b->c" gives "a -> b->c" and then "a->b -> c".
      std::string suggestion(trim_spaces_and_tabs_right(text.substr(0, pos)));
      suggestion += ' ';
      suggestion += op;
      suggestion += ' ';
      suggestion += trim_spaces_and_tabs_left(text.substr(end));
      warnings.push_back("Warning: missing spaces around `" + std::string(op) +
                         "`; did you mean `" + suggestion + "`?");
    }
    pos = end;
  }
  return warnings;
}

}  // namespace kov::tui
