/*
 * Formats TOML errors, either with the source line and carets or with only a message and a path of
 * keys. toml_parse_error_text unpacks the parser's error for toml_error_text, which picks the form
 * by whether the region has a line. Line lengths are counted in characters, not bytes, to match
 * the reader's columns.
 */
#include "front/toml_error.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "common/utf8.h"

namespace kov::front {
namespace {

// Line `number` (1-based) of `text`, without its line feed; empty past the end.
std::string_view source_line(std::string_view text, size_t number) {
  size_t start = 0;
  for (size_t line = 1; line < number; ++line) {
    size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) return {};
    start = feed + 1;
  }
  // On the last line find returns npos, and substr cuts the oversized length down to the rest of
  // the text.
  std::string_view line = text.substr(start, text.find('\n', start) - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

size_t character_count(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    // Used as the step when the bytes form no valid sequence; the skipped bytes count as one
    // character, and the loop still advances.
    size_t invalid = 1;
    size_t length = common::utf8_sequence_length(text.substr(i), &invalid);
    i += length ? length : invalid;
  }
  return count;
}

}  // namespace

std::string located_toml_error(std::string_view source_text, const toml::source_region& region,
                               std::string_view message) {
  const size_t line_number = region.begin.line;
  const size_t column = std::max<size_t>(region.begin.column, 1);
  const std::string_view line = source_line(source_text, line_number);
  const std::string gutter(fmt::formatted_size("{}", line_number) + 1, ' ');

  const size_t line_length = character_count(line);
  // Characters from the column to the end of the line: with 10 characters, column 8 leaves 3 and
  // column 11 leaves 0.
  const size_t available = column <= line_length ? line_length + 1 - column : 0;
  size_t wanted = 1;
  if (region.end.line > region.begin.line) {
    wanted = available;
  } else if (region.end.line == region.begin.line && region.end.column > column) {
    // The end column is exclusive, so a region from column 5 to 8 wants 3 carets.
    wanted = region.end.column - column;
  }
  const size_t carets = std::max<size_t>(std::min(wanted, available), 1);

  std::string text = fmt::format("TOML parse error at line {}, column {}\n", line_number, column);
  text += fmt::format("{}|\n", gutter);
  text += fmt::format("{} | {}\n", line_number, line);
  // One of the `column` spaces matches the space after the bar above, and the other column - 1
  // stand for the text before the region.
  text += fmt::format("{}|{}{}\n", gutter, std::string(column, ' '), std::string(carets, '^'));
  text += fmt::format("{}\n", message);
  return text;
}

std::string unlocated_toml_error(std::string_view message, const std::vector<std::string>& keys) {
  std::string text = fmt::format("{}\n", message);
  if (!keys.empty()) text += fmt::format("in `{}`\n", fmt::join(keys, "."));
  return text;
}

std::string toml_parse_error_text(const toml::parse_error& error, std::string_view source_text) {
  return toml_error_text(source_text, error.source(), error.description());
}

std::string toml_error_text(std::string_view source_text, const toml::source_region& region,
                            std::string_view description) {
  if (region.begin.line == 0) return unlocated_toml_error(description, {});
  return located_toml_error(source_text, region, description);
}

}  // namespace kov::front
