#pragma once
// The widgets drawing is made of. Each is a plain value rendered into a rectangle of a buffer;
// rendering clips to the rectangle and to the buffer.
//
// - Block: borders on all four sides in the single-line set, a title on the top border and one on
//   the bottom border (both left-aligned from the second column, cut before the corner, in the
//   border style patched by the title's own styles), no inner margin. `block_inner` is the area
//   inside the borders.
// - Paragraph: the base style is patched over the whole area first, then the text is drawn from
//   its first line, left-aligned or centred per line. Without wrap each line is one row cut at the
//   right edge. With wrap, words move whole to the next row; a word wider than the area starts on
//   the current row and is broken at grapheme boundaries; white space at the start of a line is
//   kept (it fills rows and goes on to the next when longer than a row), white space at a break
//   stays on the row as far as it fits and the rest is dropped, white space at the end of a line is
//   kept like leading space. Rows below the area are not drawn. `scroll` rows (counted after
//   wrapping) are skipped before the first row drawn; `line_rows` counts the rows of one line.
// - List: one row per item from the state's offset. The offset follows the scroll rule: an offset
//   past the last item counts as the last item; a selection above the first visible row becomes
//   the first visible row, one below the last visible row becomes the last visible row (a
//   selection past the last item counts as the last item). The selected row gets the highlight
//   style over its whole width, under the item's own styles. The resulting offset is written back.
// - Clear: every cell of the area blank in the default style (used under popups).

#include <optional>
#include <vector>

#include "tui/term/buffer.h"
#include "tui/term/rect.h"
#include "tui/term/style.h"
#include "tui/term/text.h"

namespace kov::tui::term {

struct Block {
  Style border_style;
  std::optional<Line> title;
  std::optional<Line> bottom_title;
};

Rect block_inner(Rect area);
void render(const Block& block, Rect area, Buffer& buffer);

struct Paragraph {
  Text text;
  Style style;
  bool wrap = false;
  Alignment alignment = Alignment::Left;
  size_t scroll = 0;
};

void render(const Paragraph& paragraph, Rect area, Buffer& buffer);
// Rows `line` takes in a paragraph `width` columns wide (always 1 without wrap).
size_t line_rows(const Line& line, uint16_t width, bool wrap);

struct List {
  std::vector<Line> items;
  Style style;
  Style highlight_style;
};

struct ListState {
  std::optional<size_t> selected;
  size_t offset = 0;
};

// The list rule: the first item a list of `count` items shows in `visible` rows. The offset (at
// most the last item) moves only as far as brings the selection (at most the last item) into
// view; 0 without items.
size_t list_offset(std::optional<size_t> selected, size_t offset, size_t count, size_t visible);

// Draws the items from list_offset on and stores that offset in `state`.
void render(const List& list, Rect area, Buffer& buffer, ListState& state);

struct Clear {};

void render(Clear, Rect area, Buffer& buffer);

}  // namespace kov::tui::term
