/*
 * Builds the readable form of a command line for messages. Each word is quoted on its own, so an
 * argument holding a space still reads as one argument.
 */
#include "client/daemon/command_line_display.h"

#include "common/utf8.h"

namespace kov::client {
namespace {

bool is_plain_character(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '+':
    case '-':
    case '.':
    case '/':
    case ':':
    case '=':
    case '@':
    case '_':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string quote_word_for_display(std::string_view word) {
  const std::string text = common::to_utf8_lossy(word);
  // An empty word starts out as not plain, so it shows as `''` instead of vanishing between two
  // spaces.
  bool plain = !text.empty();
  for (char c : text) plain = plain && is_plain_character(c);
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and opens them again: `it's` becomes `'it'\''s'`.
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

std::string display_command_line(std::string_view program, const std::vector<std::string>& args) {
  std::string line = quote_word_for_display(program);
  for (const std::string& arg : args) {
    line.push_back(' ');
    line += quote_word_for_display(arg);
  }
  return line;
}

}  // namespace kov::client
