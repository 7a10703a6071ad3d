/*
 * Turns single styled buffer cells into terminal text and compares the exact escape sequences.
 * capture_sgr_params gives the parameters for a cell's style, and append_captured_cell adds the
 * symbol to a string, wrapped in those parameters and a reset. A cell whose style yields no
 * parameters is added bare, so both functions have to agree on what is left out.
 */
#include "tui/debug/capture_sgr.h"

#include <gtest/gtest.h>

#include <string>

#include "tui/term/buffer.h"

namespace kov::tui::debug {
namespace {

using term::Cell;
using term::Color;
using term::fg;
using term::fg_bg;
using term::Modifier;
using term::Style;

Cell cell(const char* symbol, Style style) {
  Cell c;
  c.set_symbol(symbol);
  c.set_style(style);
  return c;
}

// Foreground and background are tried apart. Gray shares 90 and 100 with DarkGray, while White
// takes 37 and 47. Indexed and RGB colours give no parameters at all.
TEST(Capture, SgrTable) {
  struct Case {
    Color color;
    std::string fg;
    std::string bg;
  } cases[] = {
      {Color::Reset, "", ""},
      {Color::Black, "30", "40"},
      {Color::Red, "31", "41"},
      {Color::Green, "32", "42"},
      {Color::Yellow, "33", "43"},
      {Color::Blue, "34", "44"},
      {Color::Magenta, "35", "45"},
      {Color::Cyan, "36", "46"},
      {Color::Gray, "90", "100"},
      {Color::DarkGray, "90", "100"},
      {Color::LightRed, "91", "101"},
      {Color::LightGreen, "92", "102"},
      {Color::LightYellow, "93", "103"},
      {Color::LightBlue, "94", "104"},
      {Color::LightMagenta, "95", "105"},
      {Color::LightCyan, "96", "106"},
      {Color::White, "37", "47"},
      {Color::indexed(3), "", ""},
      {Color::rgb(9, 9, 9), "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(capture_sgr_params(cell("x", fg(c.color))), c.fg);
    EXPECT_EQ(capture_sgr_params(cell("x", Style{}.bg_color(c.color))), c.bg);
  }
}

TEST(Capture, ModifiersInOrderAndOnlyTheFirstFour) {
  // The modifiers are combined in reverse to show that the output order is fixed: 1, 3 and 4 for
  // the modifiers, then 96 for the foreground and 44 for the background.
  Style all = fg_bg(Color::LightCyan, Color::Blue)
                  .add_modifier(Modifier::Underlined | Modifier::Italic | Modifier::Bold);
  std::string styled;
  append_captured_cell(styled, cell("a", all));
  EXPECT_EQ(styled, "\x1b[1;3;4;96;44ma\x1b[0m");
  EXPECT_EQ(capture_sgr_params(cell("a", Style{}.add_modifier(Modifier::Dim))), "2");
  // Cells are appended, so the earlier text has to go first.
  styled.clear();
  append_captured_cell(styled,
                       cell("r", Style{}.add_modifier(Modifier::Reversed | Modifier::CrossedOut)));
  append_captured_cell(styled, cell("g", fg(Color::rgb(1, 2, 3))));
  append_captured_cell(styled, cell(" ", Style{}.bg_color(Color::White)));
  EXPECT_EQ(styled, "rg\x1b[47m \x1b[0m");
}

}  // namespace
}  // namespace kov::tui::debug
