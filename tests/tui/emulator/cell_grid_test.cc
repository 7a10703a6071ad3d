// The cell store of a foreground job's screen on its own: what each operation leaves in the
// cells and the rows' wrap flags, and that a wide character and the column it covers always
// come together.

#include "tui/emulator/cell_grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kov::tui {
namespace {

// Writes `text` from (row, column): an uppercase letter stands for a wide character and takes
// two columns, any other character one.
void write(CellGrid& grid, int row, int column, std::string_view text, bool protect = false) {
  for (const char c : text) {
    GridCell glyph;
    glyph.chars[0] = static_cast<char32_t>(c);
    glyph.width = c >= 'A' && c <= 'Z' ? 2 : 1;
    glyph.protected_cell = protect;
    grid.put(row, column, glyph);
    // The step is the width asked for, not what put() stored: "aBc" from column 0 puts a at 0, B
    // at 1 and c at 3. Nothing is checked against the edges, so put() also gets positions off the
    // screen.
    column += glyph.width;
  }
}

// A row whose text goes on in the next one: written from (row, 0), then marked as wrapping.
void wrapped(CellGrid& grid, int row, std::string_view text) {
  write(grid, row, 0, text);
  // The wrap has to be set by hand, as a full row alone does not count as wrapping: "ef" in a row
  // of two columns reads back without a '\'.
  grid.set_wraps(row, true);
}

// Each row cell by cell: '.' a blank cell, '_' the column a wide character covers, else the
// character; a row that wraps ends in '\'.
std::vector<std::string> rows_of(const CellGrid& grid) {
  std::vector<std::string> rows;
  for (int row = 0; row < grid.rows(); ++row) {
    std::string text;
    for (int column = 0; column < grid.columns(); ++column) {
      const GridCell& cell = grid.cell(row, column);
      // The cast to char loses nothing here because write() puts in ASCII only. A covered column
      // is recognised before blank() is asked, so it shows as '_' either way.
      text += cell.covered() ? '_' : cell.blank() ? '.' : static_cast<char>(cell.chars[0]);
    }
    if (grid.wraps(row)) text += '\\';
    rows.push_back(text);
  }
  return rows;
}

// Whether every wide character has its covered column beside it, and every covered column its
// wide character.
bool wide_pairs_whole(const CellGrid& grid) {
  for (int row = 0; row < grid.rows(); ++row) {
    for (int column = 0; column < grid.columns(); ++column) {
      const GridCell& cell = grid.cell(row, column);
      // In the last column there is no next cell, so a cell of width 2 there fails the check. This
      // is why a wide character written into the last column has to be stored with width 1.
      const bool next_covered = column + 1 < grid.columns() && grid.cell(row, column + 1).covered();
      const bool after_wide = column > 0 && grid.cell(row, column - 1).width == 2;
      if (cell.width == 2 && !next_covered) return false;
      if (cell.covered() && !after_wide) return false;
    }
  }
  return true;
}

struct GridCase {
  std::string name;
  std::uint16_t rows, columns;
  std::function<void(CellGrid&)> operations;
  std::vector<std::string> cells;  // as rows_of() gives them
};

void expect_grids(const std::vector<GridCase>& cases) {
  for (const GridCase& c : cases) {
    CellGrid grid(c.rows, c.columns);
    // A new grid for each case, so no cells, wraps or row order carry over from the one before.
    c.operations(grid);
    EXPECT_EQ(rows_of(grid), c.cells) << c.name;
    EXPECT_TRUE(wide_pairs_whole(grid)) << c.name;
  }
}

// What erase(), scroll() and set_attributes() leave in the cells they empty.
const GridCell kBlank{};

// A GridRect is first row, end row, first column, end column, with both ends left out: {0, 1, 2,
// 3} is the single cell at row 0, column 2.
void erase(CellGrid& grid, GridRect rect, bool selective = false) {
  grid.erase(rect, kBlank, selective);
}

// Each place takes what stood `downward` rows below it and `rightward` columns to its right, so
// positive counts move the text up and left, negative ones down and right. Rightward 2 over
// columns 1 to 3 of "abcd" gives "ad..": d comes to column 1 and b and c are gone.
void scroll(CellGrid& grid, GridRect rect, int downward, int rightward = 0) {
  grid.scroll(rect, downward, rightward, kBlank);
}

TEST(CellGrid, PutKeepsWideCharactersWhole) {
  expect_grids({
      {"a wide character covers the next column",
       1,
       4,
       [](CellGrid& g) { write(g, 0, 0, "aBc"); },
       {"aB_c"}},
      {"in the last column it takes one", 1, 3, [](CellGrid& g) { write(g, 0, 2, "B"); }, {"..B"}},
      {"writing over its covered column blanks it",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "B");
         write(g, 0, 1, "x");
       },
       {".x.."}},
      {"writing over it blanks its covered column",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "B");
         write(g, 0, 0, "x");
       },
       {"x..."}},
      {"a wide character over the halves of two",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "AB");
         // A holds columns 0 and 1, B holds 2 and 3. C takes 1 and 2, one half of each, so the
         // halves left over at 0 and 3 must go blank.
         write(g, 0, 1, "C");
       },
       {".C_."}},
      {"off the screen nothing is written",
       1,
       2,
       [](CellGrid& g) {
         // One step past each edge in turn: above, below, right and left.
         write(g, -1, 0, "a");
         write(g, 1, 0, "a");
         write(g, 0, 2, "a");
         write(g, 0, -1, "a");
       },
       {".."}},
  });
}

// A selective erase keeps protected cells, and a protected wide character is protected in both
// its columns: it stays whole wherever the erase begins or ends.
TEST(CellGrid, EraseTakesWholeWideCharactersAndKeepsProtectedOnes) {
  expect_grids({
      {"an erase of one half takes the pair",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "aB");
         // Only column 2 is named, the covered half of B, yet column 1 is emptied with it.
         erase(g, {0, 1, 2, 3});
       },
       {"a..."}},
      {"a selective erase keeps a protected wide character",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "B", true);
         write(g, 0, 2, "cd");
         erase(g, {0, 1, 0, 4}, true);
       },
       {"B_.."}},
      {"... begun at its covered column",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "B", true);
         write(g, 0, 2, "cd");
         erase(g, {0, 1, 1, 4}, true);
       },
       {"B_.."}},
      {"... ended at its first column",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "x");
         write(g, 0, 1, "B", true);
         write(g, 0, 3, "y");
         // The range holds columns 0 and 1. x goes, while B keeps its cell at 1 and its covered
         // column at 2, and y at 3 is out of reach.
         erase(g, {0, 1, 0, 2}, true);
       },
       {".B_y"}},
      {"an unprotected one beside a protected cell goes whole",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "a", true);
         write(g, 0, 1, "B");
         // B at columns 1 and 2 is hit in its second half. The erase widens to column 1 to take it
         // whole but no further, so a at column 0 stays.
         erase(g, {0, 1, 2, 3}, true);
       },
       {"a..."}},
      {"a plain erase takes protected cells",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "Bc", true);
         erase(g, {0, 1, 0, 4});
       },
       {"...."}},
      {"erased to its end a row no longer wraps",
       2,
       4,
       [](CellGrid& g) {
         wrapped(g, 0, "abcd");
         // The range reaches column 3, the row's last, and that is what ends the wrap.
         erase(g, {0, 1, 2, 4});
       },
       {"ab..", "...."}},
      {"erased short of its end it still does",
       2,
       4,
       [](CellGrid& g) {
         wrapped(g, 0, "abcd");
         // Column 3 still holds d, so the text still goes on in the next row, gap or not.
         erase(g, {0, 1, 1, 2});
       },
       {"a.cd\\", "...."}},
      {"a rectangle off the screen is cut to it",
       2,
       2,
       [](CellGrid& g) {
         write(g, 1, 0, "ab");
         // Cut to the grid this is rows 0 and 1, column 1: b goes and a stays.
         erase(g, {-5, 9, 1, 9});
       },
       {"..", "a."}},
  });
}

// Rows that move together keep their wraps; a row whose next row is deleted, pushed out, moved
// away or replaced no longer wraps.
TEST(CellGrid, ScrollingRowsKeepsOnlyTheWrapsThatStillHold) {
  // One text over three rows: row 0 wraps into row 1 and row 1 into row 2.
  const auto three = [](CellGrid& g) {
    wrapped(g, 0, "ab");
    wrapped(g, 1, "cd");
    write(g, 2, 0, "ef");
  };
  expect_grids({
      {"the whole screen up",
       3,
       2,
       [&](CellGrid& g) {
         three(g);
         scroll(g, {0, 3, 0, 2}, 1);
       },
       {"cd\\", "ef", ".."}},
      {"the whole screen down",
       3,
       2,
       [&](CellGrid& g) {
         three(g);
         // "ef" is pushed off the bottom, so "cd" loses its wrap in the last row; "ab" keeps its
         // own because "cd" moved with it.
         scroll(g, {0, 3, 0, 2}, -1);
       },
       {"..", "ab\\", "cd"}},
      {"the ring turned both ways",
       3,
       2,
       [](CellGrid& g) {
         write(g, 0, 0, "a");
         write(g, 1, 0, "b");
         write(g, 2, 0, "c");
         scroll(g, {0, 3, 0, 2}, 2);
         scroll(g, {0, 3, 0, 2}, -1);
         // c went up to row 0 and back down to row 1. The write shows that row 2 still means the
         // third row on the screen after the turns.
         write(g, 2, 0, "x");
       },
       {"..", "c.", "x."}},
      {"rows deleted below a wrapping row",
       3,
       2,
       [](CellGrid& g) {
         wrapped(g, 0, "ab");
         write(g, 1, 0, "cd");
         write(g, 2, 0, "ef");
         // Row 0 is outside the region but its wrap depends on row 1, so a scroll has to look at
         // the row just above the region too.
         scroll(g, {1, 3, 0, 2}, 1);
       },
       {"ab", "ef", ".."}},
      {"a row inserted below it",
       3,
       2,
       [](CellGrid& g) {
         wrapped(g, 0, "ab");
         write(g, 1, 0, "cd");
         write(g, 2, 0, "ef");
         scroll(g, {1, 3, 0, 2}, -1);
       },
       {"ab", "..", "cd"}},
      {"a region lower down leaves it alone",
       4,
       2,
       [](CellGrid& g) {
         wrapped(g, 0, "ab");
         write(g, 1, 0, "cd");
         write(g, 2, 0, "ef");
         write(g, 3, 0, "gh");
         scroll(g, {2, 4, 0, 2}, 1);
       },
       {"ab\\", "cd", "gh", ".."}},
      {"its next row pushed out of the region",
       4,
       2,
       [](CellGrid& g) {
         wrapped(g, 1, "ab");
         write(g, 2, 0, "cd");
         write(g, 3, 0, "ef");
         // "ab" moves from row 1 to row 2 while "cd" drops out. "ef" in row 3 is now below it but
         // never was its continuation, so the wrap must not pass to it.
         scroll(g, {0, 3, 0, 2}, -1);
       },
       {"..", "..", "ab", "ef"}},
      {"every row of the region cleared",
       3,
       2,
       [&](CellGrid& g) {
         three(g);
         // A count larger than the region's two rows empties it, no more: row 0 keeps its text and
         // loses only its wrap.
         scroll(g, {1, 3, 0, 2}, 5);
       },
       {"ab", "..", ".."}},
  });
}

// A move inside left and right margins moves cells, not rows: a row keeps its wrap unless its
// last column, or the first column of the row below, moved.
TEST(CellGrid, MovingCellsKeepsWideCharactersWholeAndTheWrapsThatStillHold) {
  const auto rows = [](CellGrid& g) {
    wrapped(g, 0, "abcd");
    write(g, 1, 0, "efgh");
    write(g, 2, 0, "ijkl");
  };
  expect_grids({
      {"up inside the first columns",
       3,
       4,
       [&](CellGrid& g) {
         rows(g);
         // "ef", where the text of row 0 went on, has left the start of row 1, so the wrap ends.
         scroll(g, {0, 3, 0, 2}, 1);
       },
       {"efcd", "ijgh", "..kl"}},
      {"... inside the middle ones",
       3,
       4,
       [&](CellGrid& g) {
         rows(g);
         // Columns 1 and 2 move. The two cells a wrap joins, column 3 of row 0 and column 0 of row
         // 1, stay put, so it holds.
         scroll(g, {0, 3, 1, 3}, 1);
       },
       {"afgd\\", "ejkh", "i..l"}},
      {"... inside the last ones",
       3,
       4,
       [&](CellGrid& g) {
         rows(g);
         scroll(g, {0, 3, 2, 4}, 1);
       },
       {"abgh", "efkl", "ij.."}},
      {"down inside the middle ones",
       3,
       4,
       [&](CellGrid& g) {
         rows(g);
         scroll(g, {0, 3, 1, 3}, -1);
       },
       {"a..d\\", "ebch", "ifgl"}},
      {"characters inserted keep the row's wrap",
       3,
       4,
       [&](CellGrid& g) {
         rows(g);
         // Sideways moves are treated differently from vertical ones: d falls off the end and c
         // takes the last column, yet the wrap stays.
         scroll(g, {0, 1, 1, 4}, 0, -1);
       },
       {"a.bc\\", "efgh", "ijkl"}},
      {"characters deleted",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "abcd");
         scroll(g, {0, 1, 1, 4}, 0, 2);
       },
       {"ad.."}},
      {"a wide character moved whole",
       1,
       5,
       [](CellGrid& g) {
         write(g, 0, 0, "aBc");
         scroll(g, {0, 1, 1, 5}, 0, -1);
       },
       {"a.B_c"}},
      {"a wide character split by the moved columns",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "aBc");
         // The range starts at column 2, the covered half of B. B cannot move in part, so both
         // halves are blanked, and c is pushed out at the right.
         scroll(g, {0, 1, 2, 4}, 0, -1);
       },
       {"a..."}},
      {"a wide character split by a vertical move",
       2,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "xyzw");
         write(g, 1, 0, "aBc");
         // Only columns 0 and 1 move, which cuts B in row 1. Its other half at column 2 is blanked
         // although it lies outside the rectangle.
         scroll(g, {0, 2, 0, 2}, 1);
       },
       {"a.zw", "...c"}},
  });
}

TEST(CellGrid, ResizeAndLineAttributesCutWideCharactersWhole) {
  expect_grids({
      {"narrower through a wide character",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "aBc");
         // Column 1 would keep B without its covered column 2, so B goes as well.
         g.resize(1, 2);
       },
       {"a."}},
      {"fewer rows and more columns",
       3,
       2,
       [](CellGrid& g) {
         wrapped(g, 0, "ab");
         write(g, 1, 0, "cd");
         write(g, 2, 0, "ef");
         // Rows are dropped from the bottom, and row 0 keeps its wrap even though its text no
         // longer reaches the last column.
         g.resize(2, 4);
       },
       {"ab..\\", "cd.."}},
      {"after the ring turned",
       3,
       2,
       [](CellGrid& g) {
         write(g, 0, 0, "ab");
         write(g, 1, 0, "cd");
         scroll(g, {0, 3, 0, 2}, 1);
         // The new rows must come in below the last row on the screen, also after a scroll has
         // changed which row is first.
         g.resize(4, 2);
       },
       {"cd", "..", "..", ".."}},
      {"a row made double width loses its right half",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "abcd");
         g.set_attributes(0, LineAttributes{true, 0}, kBlank);
       },
       {"ab.."}},
      {"... and a wide character across the middle",
       1,
       4,
       [](CellGrid& g) {
         write(g, 0, 0, "aBc");
         // Half of four columns ends after column 1, between the two halves of B, so B is erased
         // whole.
         g.set_attributes(0, LineAttributes{true, 0}, kBlank);
       },
       {"a..."}},
  });
  // Checked apart from the table because rows_of() does not show line attributes. Row 1's
  // attributes go up to row 0, and the row that comes in at the bottom starts with the default
  // ones.
  CellGrid grid(2, 4);
  grid.set_attributes(1, LineAttributes{true, 1}, kBlank);
  scroll(grid, {0, 2, 0, 4}, 1);
  EXPECT_EQ(grid.attributes(0), (LineAttributes{true, 1}));  // it moved with its row
  EXPECT_EQ(grid.attributes(1), LineAttributes{});
}

}  // namespace
}  // namespace kov::tui
