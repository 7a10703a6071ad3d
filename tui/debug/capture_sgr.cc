/*
 * Writes one drawn cell at a time as text with SGR sequences. Modifiers and colours are first
 * gathered into a parameter list, and an empty list means the symbol goes out bare. No state is
 * carried between cells, so neighbours of the same style each get their own sequence.
 */
#include "tui/debug/capture_sgr.h"

namespace kov::tui::debug {
namespace {

using term::Cell;
using term::Color;
using term::Modifier;

// Foreground code of a named colour in the capture table; 0 for none.
int capture_fg_code(const Color& c) {
  switch (c.kind) {
    case Color::Kind::Black:
      return 30;
    case Color::Kind::Red:
      return 31;
    case Color::Kind::Green:
      return 32;
    case Color::Kind::Yellow:
      return 33;
    case Color::Kind::Blue:
      return 34;
    case Color::Kind::Magenta:
      return 35;
    case Color::Kind::Cyan:
      return 36;
    case Color::Kind::Gray:
      return 90;
    case Color::Kind::DarkGray:
      return 90;
    case Color::Kind::LightRed:
      return 91;
    case Color::Kind::LightGreen:
      return 92;
    case Color::Kind::LightYellow:
      return 93;
    case Color::Kind::LightBlue:
      return 94;
    case Color::Kind::LightMagenta:
      return 95;
    case Color::Kind::LightCyan:
      return 96;
    case Color::Kind::White:
      return 37;
    // Zero can stand for "no code" because the colours with a code start at 30.
    case Color::Kind::Reset:
    case Color::Kind::Indexed:
    case Color::Kind::Rgb:
      return 0;
  }
  return 0;
}

void add(std::string& out, int code) {
  if (!out.empty()) out += ';';
  out += std::to_string(code);
}

}  // namespace

std::string capture_sgr_params(const Cell& cell) {
  std::string out;
  if (cell.modifiers.contains(Modifier::Bold)) add(out, 1);
  if (cell.modifiers.contains(Modifier::Dim)) add(out, 2);
  if (cell.modifiers.contains(Modifier::Italic)) add(out, 3);
  if (cell.modifiers.contains(Modifier::Underlined)) add(out, 4);
  if (int f = capture_fg_code(cell.fg)) add(out, f);
  // Background codes lie 10 above the foreground ones: red 31 becomes 41, gray 90 becomes 100.
  // Bold red on blue thus gives "1;31;44".
  if (int b = capture_fg_code(cell.bg)) add(out, b + 10);
  return out;
}

void append_captured_cell(std::string& styled, const Cell& cell) {
  std::string params = capture_sgr_params(cell);
  if (params.empty()) {
    styled += cell.symbol();
    return;
  }
  styled += "\x1b[";
  styled += params;
  styled += 'm';
  styled += cell.symbol();
  // The reset keeps this cell's style from running into the next, which may be appended bare.
  styled += "\x1b[0m";
}

}  // namespace kov::tui::debug
