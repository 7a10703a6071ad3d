// The screen of a foreground job at its edges: bytes in, cells out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/emulator/terminal_emulator.h"

namespace kov::tui {
namespace {

using term::Color;
using term::Modifier;

// Each row cell by cell: a blank cell as '.', the column a wide character covers as '_'.
std::vector<std::string> screen_rows(const TerminalEmulator& emulator) {
  std::vector<std::string> rows;
  std::vector<EmulatorCell> cells;
  for (std::uint16_t row = 0; row < emulator.rows(); ++row) {
    emulator.read_row(row, cells);
    std::string text;
    for (const EmulatorCell& cell : cells) {
      // Width 0 is asked first, so a covered column never shows as blank. The text of a cell may
      // be several bytes, marks included, so the length of a row's string is not its number of
      // columns.
      text += cell.width == 0 ? "_" : cell.text.empty() ? "." : cell.text;
    }
    rows.push_back(text);
  }
  return rows;
}

struct ScreenCase {
  std::string name;
  std::uint16_t rows, columns;
  std::string bytes;
  std::vector<std::string> cells;  // as screen_rows() gives them
  // Rows that wrap are joined, others are parted by a line feed. Blank cells before text become
  // spaces; blanks at the end of a row and blank rows at the end of the screen are left out, while
  // blank rows above text stay as empty lines.
  std::string text;                // the plain text
};

void expect_screens(const std::vector<ScreenCase>& cases) {
  for (const ScreenCase& c : cases) {
    TerminalEmulator emulator(c.rows, c.columns);
    emulator.feed(c.bytes);
    EXPECT_EQ(screen_rows(emulator), c.cells) << c.name;
    EXPECT_EQ(emulator.plain_text(), c.text) << c.name;
    // A character in the last column leaves the wrap waiting for the next one. Even then the
    // cursor has to be reported inside the screen, not one column past it.
    const EmulatorCursor cursor = emulator.cursor();
    EXPECT_TRUE(cursor.row < emulator.rows() && cursor.column < emulator.columns()) << c.name;
  }
}

const std::string kWide = "\xe4\xb8\xad";  // 中
// It takes no column of its own but joins the text of the cell before it.
const std::string kMark = "\xcc\x81";      // a combining acute accent

// A row wraps only where its text went on at the start of the next row; a line feed, however it
// comes, ends the row.
TEST(EmulatorScreen, ARowWrapsOnlyWhereItsTextWentOn) {
  // A bare LF keeps the column, so in "abcd\nef" e lands in column 3 and f wraps. Moving the
  // cursor drops a waiting wrap: d replaces c in "abd" and only e goes on below. The column left
  // empty before a wide character that did not fit adds no space to the text. Below a scroll
  // region the last row has nowhere to go: d comes back to column 0 of the same row and nothing
  // scrolls, which gives "dbc".
  expect_screens({
      {"a wrap", 3, 4, "abcdef", {"abcd", "ef..", "...."}, "abcdef"},
      {"CR LF at the last column", 3, 4, "abcd\r\nef", {"abcd", "ef..", "...."}, "abcd\nef"},
      {"LF alone at the last column", 3, 4, "abcd\nef", {"abcd", "...e", "f..."}, "abcd\n   ef"},
      {"a wrap over several rows", 3, 2, "abcde", {"ab", "cd", "e."}, "abcde"},
      {"a wrap that scrolls", 2, 3, "abc\r\ndefgh", {"def", "gh."}, "defgh"},
      {"a wrap in a later write", 2, 3, "abc\x1b[31mde", {"abc", "de."}, "abcde"},
      {"the cursor moved at the last column", 2, 3, "abc\x1b[1;3Hde", {"abd", "e.."}, "abde"},
      {"a wide character with no room left",
       3,
       5,
       "abcd" + kWide,
       {"abcd.", kWide + "_...", "....."},
       "abcd" + kWide},
      {"a wide character in the last two columns",
       3,
       4,
       "ab" + kWide + "c",
       {"ab" + kWide + "_", "c...", "...."},
       "ab" + kWide + "c"},
      {"combining marks at a wrap",
       3,
       3,
       "abe" + kMark + "f" + kMark,
       {"abe" + kMark, "f" + kMark + "..", "..."},
       "abe" + kMark + "f" + kMark},
      {"erased to its end", 3, 4, "abcdef\x1b[A\x1b[K", {"ab..", "ef..", "...."}, "ab\nef"},
      {"autowrap off", 2, 3, "\x1b[?7labcde", {"abe", "..."}, "abe"},
      {"the bottom row below a region",
       3,
       3,
       "\x1b[1;2r\x1b[3;1Habcd",
       {"...", "...", "dbc"},
       "\n\ndbc"},
  });
}

TEST(EmulatorScreen, RegionsInsertsAndDeletesMoveOnlyWhatTheyHold) {
  // Four rows with no line feed after the last, so a screen of four rows is filled without
  // scrolling.
  const std::string rows = "1\r\n2\r\n3\r\n4";
  // A line feed at the bottom margin scrolls only between the margins: with rows 2 and 3 as the
  // region, 2 goes, 3 moves up, and 1 and 4 stay. Left and right margins need mode 69 before CSI s
  // sets them; then only columns 2 and 3 move. Deleting one character at the covered half of a
  // wide one first blanks both its halves, then closes up one column: a, blank, b, c. A half that
  // was cut off reads as a space in the text, as in " x".
  expect_screens({
      {"a scroll inside top and bottom margins",
       4,
       2,
       rows + "\x1b[2;3r\x1b[3;1H\nx",
       {"1.", "3.", "x.", "4."},
       "1\n3\nx\n4"},
      {"a reverse index at the top margin",
       4,
       2,
       rows + "\x1b[2;3r\x1b[2;1H\x1bMx",
       {"1.", "x.", "2.", "4."},
       "1\nx\n2\n4"},
      {"a scroll inside left and right margins",
       3,
       4,
       "abcd\r\nefgh\r\nijkl\x1b[?69h\x1b[2;3s\x1b[1;3r\x1b[3;2H\n",
       {"afgd", "ejkh", "i..l"},
       "afgd\nejkh\ni  l"},
      {"scroll up and down", 3, 2, "1\r\n2\r\n3\x1b[S", {"2.", "3.", ".."}, "2\n3"},
      {"... down", 3, 2, "1\r\n2\r\n3\x1b[2T", {"..", "..", "1."}, "\n\n1"},
      {"insert lines", 4, 2, rows + "\x1b[2;1H\x1b[2L", {"1.", "..", "..", "2."}, "1\n\n\n2"},
      {"delete lines", 4, 2, rows + "\x1b[2;1H\x1b[M", {"1.", "3.", "4.", ".."}, "1\n3\n4"},
      {"insert characters", 1, 6, "abcdef\x1b[1;2H\x1b[2@", {"a..bcd"}, "a  bcd"},
      {"delete characters", 1, 6, "abcdef\x1b[1;2H\x1b[2P", {"adef.."}, "adef"},
      {"insert mode", 1, 5, "abc\x1b[1;1H\x1b[4hxy", {"xyabc"}, "xyabc"},
      {"delete characters inside a wide one",
       1,
       5,
       "a" + kWide + "bc\x1b[1;3H\x1b[P",
       {"a.bc."},
       "a bc"},
      {"erase characters", 1, 5, "abcde\x1b[1;2H\x1b[2X", {"a..de"}, "a  de"},
      {"erase the right half of a wide character",
       1,
       4,
       "a" + kWide + "b\x1b[1;3H\x1b[X",
       {"a..b"},
       "a  b"},
      {"write over the right half of a wide character", 1, 4, kWide + "\x1b[1;2Hx", {".x.."}, " x"},
      {"erase the display below",
       3,
       2,
       "ab\r\ncd\r\nef\x1b[2;2H\x1b[J",
       {"ab", "c.", ".."},
       "ab\nc"},
  });
}

TEST(EmulatorScreen, ASelectiveEraseKeepsProtectedCells) {
  // CSI 1 " q protects what is written next and CSI 0 " q stops that. The '?' in CSI ? K and CSI ?
  // J makes the erase selective; without it protection does not count, nor does it for CSI X. An
  // erase leaves the cursor where it was: after the wide character and "ab" it stands at column 4,
  // so "zz" lands in columns 4 and 5.
  expect_screens({
      {"a plain erase takes them", 1, 6, "ab\x1b[1\"qcd\x1b[0\"qef\x1b[1K", {"......"}, ""},
      {"a selective erase keeps them",
       1,
       6,
       "ab\x1b[1\"qcd\x1b[0\"qef\x1b[?1K",
       {"..cd.."},
       "  cd"},
      {"a selective erase of the display",
       2,
       4,
       "ab\x1b[1\"qc\x1b[0\"q\r\nde\x1b[?2J",
       {"..c.", "...."},
       "  c"},
      {"a protected wide character stays whole",
       1,
       6,
       "\x1b[1\"q" + kWide + "\x1b[0\"qab\x1b[?2Kzz",
       {kWide + "_..zz"},
       kWide + "  zz"},
      {"... also when the erase starts at its second column",
       1,
       6,
       "\x1b[1\"q" + kWide + "\x1b[0\"qab\x1b[1;2H\x1b[?K",
       {kWide + "_...."},
       kWide},
      {"... and an erase of characters takes it",
       1,
       6,
       "\x1b[1\"q" + kWide + "\x1b[0\"qab\x1b[1;2H\x1b[X",
       {"..ab.."},
       "  ab"},
  });
}

// A row wraps only while the text that went on in the row below is still there: when the row
// below is deleted, inserted above, scrolled away or replaced by a scroll, the row no longer
// wraps; rows that move together keep their wraps.
TEST(EmulatorScreen, ARowNoLongerWrapsOnceItsContinuationMoves) {
  const std::string wrapped = "abcdef\r\nxyz";  // "abcd" wraps into "ef", then "xyz"
  // In the case of the row inserted off the region, "abcd" starts in the second row and "ef" in
  // the third. The new row at the top pushes "ef" out at the margin, and "abcd" ends up above
  // "xyz" without joining it. Inserting a character into "abcd" drops d but keeps the wrap, so the
  // text reads " abcef". A region that starts below both rows changes nothing for them.
  expect_screens({
      {"the row below deleted",
       4,
       4,
       wrapped + "\x1b[2;1H\x1b[M",
       {"abcd", "xyz.", "....", "...."},
       "abcd\nxyz"},
      {"a row inserted below",
       4,
       4,
       wrapped + "\x1b[2;1H\x1b[L",
       {"abcd", "....", "ef..", "xyz."},
       "abcd\n\nef\nxyz"},
      {"scrolled off the top of a region",
       4,
       4,
       wrapped + "\x1b[2;4r\x1b[S",
       {"abcd", "xyz.", "....", "...."},
       "abcd\nxyz"},
      {"a region scrolled down below it",
       4,
       4,
       wrapped + "\x1b[2;4r\x1b[T",
       {"abcd", "....", "ef..", "xyz."},
       "abcd\n\nef\nxyz"},
      {"its last row inserted off the region",
       4,
       4,
       "\x1b[2;1Habcdef\r\nxyz\x1b[1;3r\x1b[1;1H\x1b[L",
       {"....", "....", "abcd", "xyz."},
       "\n\nabcd\nxyz"},
      {"moved together",
       4,
       4,
       "\r\n" + wrapped + "\x1b[S",
       {"abcd", "ef..", "xyz.", "...."},
       "abcdef\nxyz"},
      {"below a region that scrolls",
       4,
       4,
       wrapped + "\x1b[3;4r\x1b[S",
       {"abcd", "ef..", "....", "...."},
       "abcdef"},
      {"its first columns moved inside left and right margins",
       3,
       4,
       wrapped + "\x1b[?69h\x1b[1;2s\x1b[S",
       {"efcd", "xy..", "..z."},
       "efcd\nxy\n  z"},
      {"characters inserted into it",
       3,
       4,
       wrapped + "\x1b[1;1H\x1b[@",
       {".abc", "ef..", "xyz."},
       " abcef\nxyz"},
  });
}

// With autowrap off the cursor never leaves its row: a wide character with one column left is
// dropped (with its marks), as a tmux pane drops it. In insert mode a wide character moves the
// rest of the row two columns.
TEST(EmulatorScreen, WideCharactersWithAutowrapOffAndInInsertMode) {
  // With five of six columns filled the wide character is dropped, its mark does not go to e, and
  // X, Y and Z replace one another in the last column. A wide character that just fits in columns
  // 4 and 5 is replaced by X at column 4, which leaves 5 blank. In insert mode "abcdefg" on eight
  // columns becomes "ab", the wide character and "cdef", with g pushed off the end. Once insert
  // mode is off, y overwrites b instead of moving it.
  expect_screens({
      {"no room left, autowrap off",
       3,
       6,
       "top\x1b[?7l\x1b[2;1Habcde" + kWide + kMark + "XYZ",
       {"top...", "abcdeZ", "......"},
       "top\nabcdeZ"},
      {"... on the last row, which does not scroll",
       2,
       6,
       "top\x1b[?7l\x1b[2;1Habcde" + kWide + "XYZ",
       {"top...", "abcdeZ"},
       "top\nabcdeZ"},
      {"... after the row was filled with autowrap on",
       2,
       6,
       "abcdef\x1b[?7l" + kWide,
       {"abcdef", "......"},
       "abcdef"},
      {"just room, autowrap off",
       2,
       6,
       "\x1b[?7labcd" + kWide + "X",
       {"abcdX.", "......"},
       "abcdX"},
      {"autowrap on again",
       2,
       6,
       "\x1b[?7l\x1b[?7habcde" + kWide,
       {"abcde.", kWide + "_...."},
       "abcde" + kWide},
      {"insert mode",
       1,
       8,
       "abcdefg\x1b[1;3H\x1b[4h" + kWide + "\x1b[4l",
       {"ab" + kWide + "_cdef"},
       "ab" + kWide + "cdef"},
      {"insert mode, then narrow characters",
       1,
       8,
       "abcdef\x1b[1;2H\x1b[4h" + kWide + "x\x1b[4ly",
       {"a" + kWide + "_xycde"},
       "a" + kWide + "xycde"},
      {"insert mode off by a full reset",
       1,
       6,
       "abc\x1b[4h\x1b"
       "c" +
           kWide + "x",
       {kWide + "_x..."},
       kWide + "x"},
  });
}

TEST(EmulatorScreen, TheAlternateScreenHasItsOwnCellsAndRows) {
  // Mode 1049 empties the alternate screen on each entry, so the x of the first visit is gone on
  // the second. With 1047 the cursor stays at column 2 and c is written there on the other screen.
  // Line attributes belong to a screen's rows: the first row of the main screen is double width,
  // yet the alternate one takes all of "wxyz".
  expect_screens({
      {"entered and left", 2, 4, "main\x1b[?1049h\x1b[Halt\x1b[?1049l", {"main", "...."}, "main"},
      {"entered clear", 2, 4, "main\x1b[?1049hx\x1b[?1049l\x1b[?1049h", {"....", "...."}, ""},
      {"1047 keeps the cursor", 2, 4, "ab\x1b[?1047hc", {"..c.", "...."}, "  c"},
      {"a double-width line stays on its screen",
       2,
       4,
       "\x1b#6ab\x1b[?1049h\x1b[Hwxyz",
       {"wxyz", "...."},
       "wxyz"},
  });
}

TEST(EmulatorScreen, ALineOfDoubleWidthHoldsHalfTheColumns) {
  // Six columns hold three characters, so "abcdef" wraps after c. ESC # 5 gives the row its full
  // width back, and "cdef" then fills it to the end. The rows of double height are halved too. In
  // the last case the line feed carries the double-width row from the second place to the first,
  // where "abcd" therefore wraps after b.
  expect_screens({
      {"text wraps at half the row",
       3,
       6,
       "\x1b#6abcdef",
       {"abc...", "def...", "......"},
       "abcdef"},
      {"the right half is erased", 2, 6, "abcdef\x1b[1;1H\x1b#6", {"abc...", "......"}, "abc"},
      {"back to single width", 2, 6, "\x1b#6ab\x1b#5cdef", {"abcdef", "......"}, "abcdef"},
      {"double height", 2, 4, "\x1b#3ab\r\n\x1b#4ab", {"ab..", "ab.."}, "ab\nab"},
      {"the attribute scrolls with its row",
       3,
       4,
       "\r\n\x1b#6ab\x1b[3;1H\n\x1b[1;1Habcd",
       {"ab..", "cd..", "...."},
       "abcd"},
  });
}

TEST(EmulatorScreen, ResizingKeepsBothScreens) {
  struct Case {
    std::string name;
    std::uint16_t rows, columns;
    std::string before;
    std::uint16_t new_rows, new_columns;
    // Fed after the resize to show where the cursor ended up; when empty, the cells are checked
    // just as the resize left them.
    std::string after;
    std::vector<std::string> cells;
  };
  // On the main screen blank rows below the cursor go first, then rows from the top: with the
  // cursor on row 4 of 4, two rows keep "3" and "4", while with the cursor at the top "1" and "2"
  // stay. The alternate screen is cut at the bottom even with the cursor there, and so is the main
  // screen while it waits behind the alternate one.
  const std::vector<Case> cases = {
      {"wider and taller", 2, 3, "abc\r\nd", 3, 5, "x", {"abc..", "dx...", "....."}},
      {"narrower cuts a wide character", 1, 4, "a" + kWide + "b", 1, 2, "", {"a."}},
      {"fewer rows keep the cursor's text", 4, 2, "1\r\n2\r\n3\r\n4", 2, 2, "", {"3.", "4."}},
      {"fewer rows with blank rows below", 4, 2, "1\r\n2\x1b[1;1H", 2, 2, "", {"1.", "2."}},
      {"the alternate screen cut at the bottom",
       3,
       2,
       "\x1b[?1049h1\r\n2\r\n3",
       2,
       2,
       "",
       {"1.", "2."}},
      {"the main screen behind it resized",
       3,
       4,
       "ab\r\ncd\r\nef\x1b[?1049hxy",
       2,
       2,
       "\x1b[?1049l",
       {"ab", "cd"}},
      {"down to one column", 2, 4, "ab\r\ncd", 1, 1, "x", {"x"}},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(c.rows, c.columns);
    emulator.feed(c.before);
    emulator.resize(c.new_rows, c.new_columns);
    emulator.feed(c.after);
    EXPECT_EQ(emulator.rows(), c.new_rows) << c.name;
    EXPECT_EQ(emulator.columns(), c.new_columns) << c.name;
    EXPECT_EQ(screen_rows(emulator), c.cells) << c.name;
  }
}

TEST(EmulatorScreen, DimIsSetAndReset) {
  struct Case {
    std::string bytes;
    // May be shorter than the row; cells past the last entry are not compared.
    std::vector<Modifier> looks;  // of the first cells
  };
  const Modifier dim = Modifier::Dim;
  const Modifier bold = Modifier::Bold;
  // SGR 22 ends bold and dim together, and parameters work from left to right: "22;2" leaves dim
  // on, "2;22" leaves it off. Entering the alternate screen with 1049 saves the attributes, so b
  // is dim again after leaving although they were reset in between. Some strings are split after
  // \x1b because a digit or the letter c next to it would be read as part of the hex escape.
  const std::vector<Case> cases = {
      {"\x1b[2ma\x1b[22mb\x1b[2mc\x1b[0md\x1b[2me\x1b[mf",
       {dim, Modifier::None, dim, Modifier::None, dim, Modifier::None}},
      {"\x1b[1;2ma\x1b[22mb\x1b[1mc", {bold | dim, Modifier::None, bold}},
      {"\x1b[22;2ma\x1b[2;22mb", {dim, Modifier::None}},
      {"\x1b[11ma\x1b[2;10mb\x1b[12mc", {Modifier::None, dim, dim}},  // fonts are not shown
      {"a\x1b[2m\x1b"
       "7\x1b[mb\x1b"
       "8c",
       {Modifier::None, dim}},  // saved and restored with the cursor
      {"\x1b[2m\x1b[?1049ha\x1b[m\x1b[?1049lb", {dim}},
      {"\x1b[2;7;31ma", {dim | Modifier::Reversed}},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(2, 8);
    emulator.feed(c.bytes);
    for (std::size_t i = 0; i < c.looks.size(); ++i) {
      EXPECT_EQ(emulator.cell(0, static_cast<std::uint16_t>(i)).modifiers, c.looks[i])
          << testing::PrintToString(c.bytes) << " cell " << i;
    }
  }
  TerminalEmulator emulator(1, 4);
  emulator.feed("\x1b[2;31ma\x1b[22mb\x1b[2m");
  // 22 takes away only the dim, so the red stays for b.
  EXPECT_EQ(emulator.cell(0, 0).fg, Color::indexed(1));
  // Each change of look starts with a reset, so no run depends on the one before. After the cells
  // come the cursor position and the attributes the next character would get: dim and red, though
  // no cell on the screen ends that way.
  EXPECT_EQ(emulator.formatted_contents(),
            "\x1b[?25h\x1b[m\x1b[H\x1b[J\x1b[0;2;31ma\x1b[0;31mb\x1b[m  \x1b[1;3H\x1b[0;2;31m");
}

// Reverse video (DECSCNM): while it is set every cell reads with its reverse attribute flipped,
// blank cells too, in the cells and in the formatted contents; CSI ? 5 l or a full reset ends it.
TEST(EmulatorScreen, ReverseVideoFlipsEveryCell) {
  const Modifier reversed = Modifier::Reversed;
  const Modifier none = Modifier::None;
  struct Case {
    std::string bytes;
    std::vector<Modifier> looks;  // of the three cells
  };
  // The flip is made on reading, so it does not matter whether a cell was written before or after
  // the mode was set. A cell that is itself reversed reads as plain and keeps its other
  // attributes: "1;7" comes out as bold alone.
  const std::vector<Case> cases = {
      {"a\x1b[7mb", {none, reversed, none}},
      {"a\x1b[7mb\x1b[?5h", {reversed, none, reversed}},
      {"\x1b[?5ha\x1b[1;7mb", {reversed, Modifier::Bold, reversed}},
      {"a\x1b[7mb\x1b[?5h\x1b[?5l", {none, reversed, none}},
      {"\x1b[?5h\x1b"
       "c"
       "a",
       {none, none, none}},
      {"\x1b[?5h\x1b[!pa", {reversed, reversed, reversed}},  // a soft reset keeps it
      {"\x1b[?5h\x1b[?1049ha", {reversed, reversed, reversed}},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(1, 3);
    emulator.feed(c.bytes);
    std::vector<EmulatorCell> cells;
    emulator.read_row(0, cells);
    for (std::uint16_t column = 0; column < 3; ++column) {
      EXPECT_EQ(cells[column].modifiers, c.looks[column])
          << testing::PrintToString(c.bytes) << " cell " << column;
      // Both ways of reading a cell must flip it, or they would disagree.
      EXPECT_EQ(emulator.cell(0, column).modifiers, c.looks[column]);
    }
  }
  TerminalEmulator emulator(1, 3);
  emulator.feed("a\x1b[7mb\x1b[m\x1b[?5h");
  // The flipped look is written into each cell, a as reversed and b as plain, and CSI ? 5 h is not
  // part of the output. The attributes at the end are those of the next character and are not
  // flipped.
  EXPECT_EQ(emulator.formatted_contents(),
            "\x1b[?25h\x1b[m\x1b[H\x1b[J\x1b[0;7ma\x1b[mb\x1b[0;7m \x1b[1;3H\x1b[m");
  EXPECT_EQ(emulator.plain_text(), "ab");
}

TEST(EmulatorScreen, OneRowOfOneColumnWorks) {
  // A wide character can never fit in one column, so U+FFFD stands in its place, also when it is
  // repeated. Half of one column still holds one character, or a double-width line could take no
  // text. In "ab" the b wraps and scrolls a away; after the last line feed of "a\r\nb\r\n" only
  // the blank row is left.
  expect_screens({
      {"a character", 1, 1, "a", {"a"}, "a"},
      {"a character replaced", 1, 1, "ab", {"b"}, "b"},
      {"a wide character", 1, 1, kWide, {"\xef\xbf\xbd"}, "\xef\xbf\xbd"},
      {"a mark", 1, 1, "e" + kMark, {"e" + kMark}, "e" + kMark},
      {"lines", 1, 1, "a\r\nb\r\n", {"."}, ""},
      {"a line of double width", 1, 1, "\x1b#6ab\x1b#3c\x1b[D\x1b[2X\x1bHd\t", {"d"}, "d"},
      {"inserts and deletes", 1, 1, "a\x1b[@\x1b[Pb\x1b[L\x1b[Mc\x1b[4hd", {"d"}, "d"},
      {"margins", 1, 1, "\x1b[?69h\x1b[1;1s\x1b[1;1rab\x1b[S\x1b[T", {"."}, ""},
      {"a repeat", 1, 1, "a\x1b[5b" + kWide + "\x1b[3b", {"\xef\xbf\xbd"}, "\xef\xbf\xbd"},
      {"the alternate screen", 1, 1, "a\x1b[?1049hb\x1b[?1049l", {"a"}, "a"},
  });
  // Without arguments the screen has one row and one column.
  TerminalEmulator emulator;
  EXPECT_EQ(emulator.rows(), 1);
  EXPECT_EQ(emulator.columns(), 1);
  emulator.feed("x");
  // x has filled the row and the next character would wrap, yet the cursor is given as 1;1, inside
  // the screen.
  EXPECT_EQ(emulator.formatted_contents(), "\x1b[?25h\x1b[m\x1b[H\x1b[Jx\x1b[1;1H\x1b[m");
  emulator.resize(3, 3);
  emulator.feed("\x1b#6yz");
  // Shrinks a screen whose row is double width and whose cursor has been moved by "yz", so cursor
  // and row must both be brought back to one column before the next bytes arrive.
  emulator.resize(1, 1);
  // The erase asks for three cells where the row has one, and is cut to it.
  emulator.feed("\x1b[D\x1bH\x1b[3X");
  EXPECT_EQ(screen_rows(emulator), std::vector<std::string>{"."});
}

}  // namespace
}  // namespace kov::tui
