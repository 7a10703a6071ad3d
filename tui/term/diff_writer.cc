/*
 * Compares two frames cell by cell and appends the escape sequences and symbols that turn one into
 * the other. write_diff walks each row from left to right and decides which cells to send. Writer
 * tracks the cursor position and the attributes in force, so that neighbouring cells of the same
 * style need neither a move nor new codes. This tracking holds only if nothing else reaches the
 * terminal in the middle of the output.
 */
#include "tui/term/diff_writer.h"

#include <fmt/format.h>

#include <iterator>

namespace kov::tui::term {
namespace {

void param(std::string& p, int code) {
  // Codes are joined by semicolons so that all changes for a cell go out as one sequence.
  if (!p.empty()) p += ';';
  fmt::format_to(std::back_inserter(p), "{}", code);
}

// `base` 30 for a foreground, 40 for a background.
void color_params(std::string& p, const Color& c, int base) {
  // Bright colours lie 60 above the plain ones: dark gray is 90 as a foreground and 100 as a
  // background.
  switch (c.kind) {
    case Color::Kind::Reset:
      return param(p, base + 9);
    case Color::Kind::Black:
      return param(p, base + 0);
    case Color::Kind::Red:
      return param(p, base + 1);
    case Color::Kind::Green:
      return param(p, base + 2);
    case Color::Kind::Yellow:
      return param(p, base + 3);
    case Color::Kind::Blue:
      return param(p, base + 4);
    case Color::Kind::Magenta:
      return param(p, base + 5);
    case Color::Kind::Cyan:
      return param(p, base + 6);
    case Color::Kind::Gray:
      return param(p, base + 7);
    case Color::Kind::DarkGray:
      return param(p, base + 60);
    case Color::Kind::LightRed:
      return param(p, base + 61);
    case Color::Kind::LightGreen:
      return param(p, base + 62);
    case Color::Kind::LightYellow:
      return param(p, base + 63);
    case Color::Kind::LightBlue:
      return param(p, base + 64);
    case Color::Kind::LightMagenta:
      return param(p, base + 65);
    case Color::Kind::LightCyan:
      return param(p, base + 66);
    case Color::Kind::White:
      return param(p, base + 67);
    case Color::Kind::Indexed:
      param(p, base + 8);
      param(p, 5);
      return param(p, c.r);
    case Color::Kind::Rgb:
      param(p, base + 8);
      param(p, 2);
      param(p, c.r);
      param(p, c.g);
      return param(p, c.b);
  }
}

void modifier_params(std::string& p, Modifier from, Modifier to) {
  // Codes that end attributes go before those that start them, because 22 would undo a bold or dim
  // just set. Going from bold and dim to dim alone gives "22;2".
  Modifier removed = from & ~to;
  Modifier added = to & ~from;
  if (removed.contains(Modifier::Reversed)) param(p, 27);
  if (removed.contains(Modifier::Bold) || removed.contains(Modifier::Dim)) {
    param(p, 22);  // ends both bold and dim; whichever stays is set again
    added |= to & (Modifier::Bold | Modifier::Dim);
  }
  if (removed.contains(Modifier::Italic)) param(p, 23);
  if (removed.contains(Modifier::Underlined)) param(p, 24);
  if ((removed & (Modifier::SlowBlink | Modifier::RapidBlink)) != Modifier::None) {
    param(p, 25);
    added |= to & (Modifier::SlowBlink | Modifier::RapidBlink);
  }
  if (removed.contains(Modifier::Hidden)) param(p, 28);
  if (removed.contains(Modifier::CrossedOut)) param(p, 29);
  if (added.contains(Modifier::Bold)) param(p, 1);
  if (added.contains(Modifier::Dim)) param(p, 2);
  if (added.contains(Modifier::Italic)) param(p, 3);
  if (added.contains(Modifier::Underlined)) param(p, 4);
  if (added.contains(Modifier::SlowBlink)) param(p, 5);
  if (added.contains(Modifier::RapidBlink)) param(p, 6);
  if (added.contains(Modifier::Reversed)) param(p, 7);
  if (added.contains(Modifier::Hidden)) param(p, 8);
  if (added.contains(Modifier::CrossedOut)) param(p, 9);
}

struct Writer {
  std::string& out;
  std::string params;
  Color fg = Color::Reset;
  Color bg = Color::Reset;
  Modifier modifiers;
  bool styled = false;
  bool cursor_known = false;
  uint16_t cursor_x = 0;
  uint16_t cursor_y = 0;

  void cell(uint16_t x, uint16_t y, const Cell& c) {
    if (!cursor_known || cursor_x != x || cursor_y != y) {
      // Terminal positions count from 1, so cell (0, 0) becomes "1;1".
      fmt::format_to(std::back_inserter(out), "\x1b[{};{}H", y + 1, x + 1);
    }
    params.clear();
    if (c.modifiers != modifiers) modifier_params(params, modifiers, c.modifiers);
    if (c.fg != fg) color_params(params, c.fg, 30);
    if (c.bg != bg) color_params(params, c.bg, 40);
    if (!params.empty()) {
      out += "\x1b[";
      out += params;
      out += 'm';
      styled = true;
      fg = c.fg;
      bg = c.bg;
      modifiers = c.modifiers;
    }
    out += c.symbol();
    cursor_known = true;
    // The first cell written in a row never matches the old cursor_y, so it gets an explicit move
    // and does not depend on how the terminal wraps.
    cursor_x = uint16_t(x + c.width());
    cursor_y = y;
  }
};

}  // namespace

void write_diff(const Buffer& previous, const Buffer& next, std::string& out) {
  const Rect area = next.area();
  Writer w{out};
  for (uint16_t y = area.top(); y < area.bottom(); ++y) {
    unsigned to_skip = 0;
    bool force = false;
    for (uint16_t x = area.left(); x < area.right(); ++x) {
      const Cell& n = next.cell(x, y);
      const Cell& p = previous.cell(x, y);
      const bool changed = !(n == p);
      if (to_skip == 0 && (changed || force)) w.cell(x, y, n);
      // A replaced wide symbol also filled the next column, whose cell may compare equal and still
      // need drawing. Take "a", a wide symbol and its covered space turning into a wide symbol,
      // its covered space and a blank: column 0 is written, column 1 is skipped but sets force,
      // and column 2 is written although both frames hold a space there.
      force = changed && p.width() == 2;
      to_skip = to_skip > 0 ? to_skip - 1 : n.width() - 1;
    }
  }
  if (w.styled) out += "\x1b[0m";
}

}  // namespace kov::tui::term
