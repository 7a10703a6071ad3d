#include "tui/emulator/terminal_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/common/thread_cpu_seconds.h"

namespace kov::tui {
namespace {

using common::testing::thread_cpu_seconds;
using term::Color;
using term::Modifier;

// The row's cell texts, a blank cell as "", a covered column as "|".
std::vector<std::string> row_texts(const TerminalEmulator& emulator, std::uint16_t row) {
  std::vector<std::string> out;
  for (std::uint16_t column = 0; column < emulator.columns(); ++column) {
    EmulatorCell cell = emulator.cell(row, column);
    out.push_back(cell.width == 0 ? "|" : cell.text);
  }
  return out;
}

TEST(TerminalEmulator, WritesTextAndMovesTheCursor) {
  TerminalEmulator emulator(3, 5);
  EXPECT_EQ(emulator.rows(), 3);
  EXPECT_EQ(emulator.columns(), 5);
  emulator.feed("ab\r\nc\xc3\xa9");
  EXPECT_EQ(row_texts(emulator, 0), (std::vector<std::string>{"a", "b", "", "", ""}));
  EXPECT_EQ(row_texts(emulator, 1), (std::vector<std::string>{"c", "\xc3\xa9", "", "", ""}));
  EmulatorCursor cursor = emulator.cursor();
  EXPECT_EQ(cursor.row, 1);
  EXPECT_EQ(cursor.column, 2);
  EXPECT_TRUE(cursor.visible);
  emulator.feed("\x1b[?25l\x1b[3;4H");
  cursor = emulator.cursor();
  EXPECT_EQ(cursor.row, 2);
  EXPECT_EQ(cursor.column, 3);
  EXPECT_FALSE(cursor.visible);
}

TEST(TerminalEmulator, AUtf8CharacterSplitAcrossChunksIsOneCell) {
  TerminalEmulator emulator(1, 4);
  emulator.feed("\xe2\x86");
  emulator.feed("\x92x");
  EXPECT_EQ(row_texts(emulator, 0), (std::vector<std::string>{"\xe2\x86\x92", "x", "", ""}));
}

TEST(TerminalEmulator, AWideCharacterCoversTheNextColumn) {
  TerminalEmulator emulator(1, 5);
  emulator.feed(
      "a\xe4\xb8\xad"
      "b");
  EXPECT_EQ(row_texts(emulator, 0), (std::vector<std::string>{"a", "\xe4\xb8\xad", "|", "b", ""}));
  EXPECT_EQ(emulator.cell(0, 1).width, 2u);
  EXPECT_EQ(emulator.cell(0, 2).width, 0u);
  EXPECT_EQ(emulator.plain_text(),
            "a\xe4\xb8\xad"
            "b");
}

// A row read at once is the row's cells one by one, whatever the cells held before: wide and
// combined characters, colours and attributes, blanks after them.
TEST(TerminalEmulator, ARowReadAtOnceIsItsCellsOneByOne) {
  TerminalEmulator emulator(2, 8);
  emulator.feed(
      "\x1b[1;31ma\x1b[0;4;38;5;200;48;2;1;2;3m\xe4\xb8\xad"
      "e\xcc\x81\x1b[0;7m \x1b[m\r\n\x1b[5;9mz");
  auto same = [](const EmulatorCell& a, const EmulatorCell& b) {
    return a.text == b.text && a.width == b.width && a.fg == b.fg && a.bg == b.bg &&
           a.modifiers == b.modifiers;
  };
  // Storage left over from a longer row, with texts and looks of its own.
  std::vector<EmulatorCell> cells(12, EmulatorCell{"\xe4\xb8\xad", 2, Color::Red, Color::Blue,
                                                   Modifier::Bold | Modifier::Reversed});
  for (std::uint16_t row = 0; row < 2; ++row) {
    emulator.read_row(row, cells);
    ASSERT_EQ(cells.size(), 8u);
    for (std::uint16_t column = 0; column < 8; ++column) {
      EXPECT_TRUE(same(cells[column], emulator.cell(row, column)))
          << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(cells[0].text, "z");
  EXPECT_EQ(cells[0].modifiers, Modifier::SlowBlink | Modifier::CrossedOut);
}

TEST(TerminalEmulator, NoControlReachesACell) {
  struct Case {
    std::string bytes;
    std::string text;  // the plain text afterwards
  };
  const std::vector<Case> cases = {
      {"a\x7f\x07\x08"
       "b",
       "b"},  // DEL and BEL are not drawn, BS moves back
      {"x\xff\xfe"
       "c",
       "x\xef\xbf\xbd\xef\xbf\xbd"
       "c"},  // no UTF-8: U+FFFD
      {"\x1b]0;title\x07"
       "d",
       "d"},
      {"\x1b[31"
       "\x01"
       "me",
       "e"},                 // a control inside a sequence
      {"\xc2\x9bmf", "mf"},  // a C1 control written as UTF-8 is dropped
      {"\xc2\x85", ""},
      {"\x1bP1$r\x1b\\g", "g"},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(2, 8);
    emulator.feed(c.bytes);
    EXPECT_EQ(emulator.plain_text(), c.text) << ::testing::PrintToString(c.bytes);
    for (std::uint16_t row = 0; row < emulator.rows(); ++row) {
      for (std::uint16_t column = 0; column < emulator.columns(); ++column) {
        const std::string text = emulator.cell(row, column).text;
        for (unsigned char byte : text) EXPECT_FALSE(byte < 0x20 || byte == 0x7f);
        EXPECT_TRUE(text.empty() || text[0] != '\xc2' ||
                    static_cast<unsigned char>(text[1]) >= 0xa0);
      }
    }
  }
}

TEST(TerminalEmulator, RandomBytesNeverPutAControlIntoACell) {
  std::mt19937 random(19);
  // Bytes weighted towards escapes, controls and UTF-8 lead bytes.
  const std::string alphabet = std::string("\x1b\x1b[[]?;0123456789hlmHJ\x07\x08\x0d\x0a\x7f") +
                               "\x90\x9b\x9d\xc2\xe2\xf0\x80\x85\x9c\xff" + "abc ";
  for (int round = 0; round < 200; ++round) {
    TerminalEmulator emulator(4, 7);
    for (int chunk = 0; chunk < 8; ++chunk) {
      std::string bytes;
      for (int i = 0; i < 40; ++i) bytes.push_back(alphabet[random() % alphabet.size()]);
      emulator.feed(bytes);
    }
    for (std::uint16_t row = 0; row < emulator.rows(); ++row) {
      for (std::uint16_t column = 0; column < emulator.columns(); ++column) {
        const std::string text = emulator.cell(row, column).text;
        for (std::size_t i = 0; i < text.size(); ++i) {
          const auto byte = static_cast<unsigned char>(text[i]);
          ASSERT_FALSE(byte < 0x20 || byte == 0x7f) << round;
          if (byte == 0xc2 && i + 1 < text.size()) {
            ASSERT_GE(static_cast<unsigned char>(text[i + 1]), 0xa0) << round;  // no C1
          }
        }
      }
    }
    for (unsigned char byte : emulator.plain_text()) {
      ASSERT_TRUE(byte >= 0x20 || byte == '\n') << round;
    }
  }
}

TEST(TerminalEmulator, CellsCarryColoursAndAttributes) {
  TerminalEmulator emulator(1, 8);
  emulator.feed("\x1b[1;3;4;7;31;42ma\x1b[0;38;5;200;48;2;1;2;3mb\x1b[m\x1b[9;95mc\x1b[md");
  EmulatorCell a = emulator.cell(0, 0);
  EXPECT_EQ(a.fg, Color::indexed(1));
  EXPECT_EQ(a.bg, Color::indexed(2));
  EXPECT_EQ(a.modifiers,
            Modifier::Bold | Modifier::Italic | Modifier::Underlined | Modifier::Reversed);
  EmulatorCell b = emulator.cell(0, 1);
  EXPECT_EQ(b.fg, Color::indexed(200));
  EXPECT_EQ(b.bg, Color::rgb(1, 2, 3));
  EXPECT_EQ(b.modifiers, Modifier::None);
  EmulatorCell c = emulator.cell(0, 2);
  EXPECT_EQ(c.fg, Color::indexed(13));
  EXPECT_EQ(c.modifiers, Modifier::CrossedOut);
  EmulatorCell d = emulator.cell(0, 3);
  EXPECT_EQ(d.fg, Color::Reset);
  EXPECT_EQ(d.bg, Color::Reset);
  EXPECT_EQ(d.modifiers, Modifier::None);
}

TEST(TerminalEmulator, QueriesAreAnsweredIntoNothing) {
  TerminalEmulator emulator(2, 10);
  emulator.feed(
      "\x1b[c\x1b[6n\x1b[>c"
      "ok");
  EXPECT_GT(emulator.dropped_reply_bytes(), 0u);
  EXPECT_EQ(emulator.plain_text(), "ok");
}

TEST(TerminalEmulator, ModesComeFromTheBytesFed) {
  TerminalEmulator emulator(2, 10);
  EXPECT_FALSE(emulator.application_cursor());
  EXPECT_FALSE(emulator.bracketed_paste());
  emulator.feed("\x1b[?1h\x1b[?2004h");
  EXPECT_TRUE(emulator.application_cursor());
  EXPECT_TRUE(emulator.bracketed_paste());
  emulator.feed("\x1b[?1l");
  EXPECT_FALSE(emulator.application_cursor());
  EXPECT_TRUE(emulator.bracketed_paste());
}

TEST(TerminalEmulator, TheAlternateScreenHidesTheMainOneUntilLeft) {
  TerminalEmulator emulator(2, 10);
  emulator.feed("main");
  emulator.feed(
      "\x1b[?1049h\x1b[H"
      "alt");
  EXPECT_TRUE(emulator.alternate_screen());
  EXPECT_EQ(emulator.plain_text(), "alt");
  emulator.feed("\x1b[?1049l");
  EXPECT_FALSE(emulator.alternate_screen());
  EXPECT_EQ(emulator.plain_text(), "main");
}

TEST(TerminalEmulator, PlainTextKeepsInnerBlanksAndJoinsWrappedRows) {
  struct Case {
    std::uint16_t rows, columns;
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {3, 10, "a\x1b[5Gb", "a   b"},
      {4, 10, "one\r\n\r\nthree", "one\n\nthree"},
      {4, 10, "x\r\n", "x"},       // empty last rows: no trailing line feeds
      {3, 4, "abcdef", "abcdef"},  // wrapped by the terminal
      {3, 4, "", ""},
      {2, 6, "$ ", "$ "},  // a written space is a character
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(c.rows, c.columns);
    emulator.feed(c.bytes);
    EXPECT_EQ(emulator.plain_text(), c.text) << ::testing::PrintToString(c.bytes);
  }
}

// Every row of the screen is written whole, its trailing blank cells included.
TEST(TerminalEmulator, FormattedContentsRedrawTheScreen) {
  TerminalEmulator emulator(3, 6);
  emulator.feed("\x1b[1;31mab\x1b[m c\r\n\x1b[44m \x1b[m\r\nz\x1b[2;3H\x1b[4m");
  EXPECT_EQ(emulator.formatted_contents(),
            "\x1b[?25h\x1b[m\x1b[H\x1b[J"
            "\x1b[0;1;31mab\x1b[m c  \r\n"
            "\x1b[0;44m \x1b[m     \r\n"
            "z     "
            "\x1b[2;3H\x1b[0;4m");
  emulator.feed("\x1b[?25l");
  EXPECT_EQ(emulator.formatted_contents().substr(0, 6), "\x1b[?25l");
}

TEST(TerminalEmulator, ResizeKeepsTheTopAndIsAtLeastOneRowOfOneColumn) {
  TerminalEmulator emulator(3, 6);
  emulator.feed("top");
  emulator.resize(5, 8);
  EXPECT_EQ(emulator.rows(), 5);
  EXPECT_EQ(emulator.columns(), 8);
  EXPECT_EQ(emulator.plain_text(), "top");
  emulator.feed("\x1b[?1049h");
  emulator.resize(0, 0);
  EXPECT_EQ(emulator.rows(), 1);
  EXPECT_EQ(emulator.columns(), 1);
  TerminalEmulator tiny(0, 0);
  EXPECT_EQ(tiny.rows(), 1);
  EXPECT_EQ(tiny.columns(), 1);
}

// Losing rows resets the scrolling region to the whole screen, as terminals do on a resize; the
// cursor keeps its place, also in origin mode within margins.
TEST(TerminalEmulator, FewerRowsScrollTheWholeScreen) {
  TerminalEmulator emulator(6, 10);
  emulator.feed("1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[2;5r\x1b[3;4H");
  emulator.resize(4, 10);  // the library drops the top two rows; the cursor stays on its line
  EXPECT_EQ(emulator.plain_text(), "3\n4\n5\n6");
  EXPECT_EQ(emulator.cursor().row, 0);
  EXPECT_EQ(emulator.cursor().column, 3);
  emulator.feed("\x1b[4;1H\nx");  // the old region would have kept "3"
  EXPECT_EQ(emulator.plain_text(), "4\n5\n6\nx");

  TerminalEmulator margins(6, 10);
  margins.feed("\x1b[?69h\x1b[3;8s\x1b[2;5r\x1b[?6h\x1b[2;3H");
  margins.resize(5, 10);
  EXPECT_EQ(margins.cursor().row, 2);
  EXPECT_EQ(margins.cursor().column, 4);
  margins.resize(6, 10);  // more rows keep the region
  margins.feed("\x1b[1;1Hy");
  EXPECT_EQ(margins.cursor().row, 0);
  EXPECT_EQ(margins.cursor().column, 3);
}

TEST(TerminalEmulator, MovedEmulatorsKeepTheirScreen) {
  TerminalEmulator first(2, 6);
  first.feed("kept\x1b[?2004h");
  TerminalEmulator second = std::move(first);
  second.feed("!");
  EXPECT_EQ(second.plain_text(), "kept!");
  EXPECT_TRUE(second.bracketed_paste());
}

std::string sgr_of(std::size_t count, const std::string& parameter) {
  std::string out = "\x1b[";
  for (std::size_t i = 0; i < count; ++i) out += (i > 0 ? ";" : "") + parameter;
  return out + "m";
}

// Job output that made the emulator library write out of bounds, overflow its stack or spend
// minutes: each is shown (and the screen read) without a fault.
TEST(TerminalEmulator, OutputThatBrokeTheLibraryIsShownSafely) {
  struct Case {
    std::string name;
    std::uint16_t rows, columns;
    std::string bytes;
    std::string text;  // the plain text afterwards
  };
  const std::string wide = "\xe4\xb8\xad";
  const std::string mark = "\xcc\x81";
  const std::vector<Case> cases = {
      {"an SGR of 17", 24, 80, "before" + sgr_of(17, "1") + "after\n", "beforeafter"},
      {"an SGR of 10000", 24, 80, "a" + sgr_of(10000, "1") + "b", "ab"},
      {"C1 controls as UTF-8 at the left edge", 3, 10,
       "\xc2\x85\xc2\x85\xc2\x85X\r\nab\xc2\x9b\xc2\x9b\xc2\x9b\xc2\x9bY", "X\nabY"},
      // Each character fills its row and wraps into the next; a wide one has no room.
      {"a wide character on the narrowest screen", 3, 1, "a" + wide + wide,
       "a\xef\xbf\xbd\xef\xbf\xbd"},
      {"a line of double width on the narrowest screen", 3, 1, "\x1b#6\x1b[D\x1b[3Xok", "ok"},
      {"2.5 MB of text at once", 24, 80, std::string(2'500'000, 'a') + "\x1b[H\x1b[2Jend", "end"},
      {"4 MB of invalid bytes at once, each shown as U+FFFD", 3, 10,
       std::string(4'000'000, '\xff') + "\x1b[H\x1b[2Jend", "end"},
      {"4 MB of text wrapping down a tall narrow screen", 367, 2,
       std::string(4'000'000, 'y') + "\x1b[H\x1b[2Jend", "end"},
      {"a title of 9 MB at once", 24, 80, "\x1b]0;" + std::string(9'000'000, 't') + "\x07ok", "ok"},
      {"a repeat before any character", 24, 80, "\x1b[5bok", "ok"},
      {"a repeat of a mark drawn alone", 24, 80, "x\r\n\xcc\x81\x1b[bok", "x\nok"},
      {"a DCS of 9 MB at once", 24, 80, "\x1bP$q" + std::string(9'000'000, 'd') + "\x1b\\ok", "ok"},
      {"a repeat of a wide character up to an odd end of row", 3, 9, "\x1b[5G" + wide + "\x1b[4b",
       "    " + wide + wide},
      {"a repeat of a wide character that ends in the row's last column", 3, 10,
       "\x1b[5G" + wide + "\x1b[4b", "    " + wide + wide + wide},
      {"a repeat of a wide character from the last column", 3, 3, wide + "\x1b[b", wide},
      {"a repeat of a wide character on a double-width line", 3, 9,
       "\x1b#6\x1b[2G" + wide + "\x1b[9b", " " + wide},
      // The library reads the mark in a run of its own and draws it alone on the next row.
      {"a repeat after a mark on a character in the last column", 3, 10,
       "\x1b(B" + std::string(9, 'x') + "a" + mark + "\x1b[b\r\nafter",
       std::string(9, 'x') + "a" + mark + "\nafter"},
      {"... with autowrap off", 3, 10,
       "\x1b[?7l\x1b(B" + std::string(9, 'x') + "a" + mark + "\x1b[b\r\nafter",
       std::string(9, 'x') + mark + "\nafter"},
      {"... on a double-width line", 3, 10,
       "\x1b#6\x1b(B" + std::string(4, 'x') + "a" + mark + "\x1b[b", "xxxxa" + mark},
      {"... in the special graphics set", 3, 4, "\x1b(0xxxq" + mark + "\x1b[b",
       "\xe2\x94\x82\xe2\x94\x82\xe2\x94\x82\xe2\x94\x80" + mark},
      {"a repeat of a mark joined in the last column", 3, 4, "xxxe" + mark + "\x1b[b",
       "xxxe" + mark},
      {"a repeat of a mark joined within the row", 3, 6, "\x1b(Be" + mark + "\x1b[2b",
       "e" + mark + "e" + mark + "e" + mark},
      {"a settings query the library does not report", 3, 10, "\x1bP$qx\x1b\\ok", "ok"},
  };
  for (const Case& c : cases) {
    TerminalEmulator emulator(c.rows, c.columns);
    emulator.feed(c.bytes);
    EXPECT_EQ(emulator.plain_text(), c.text) << c.name;
    EXPECT_LT(emulator.cursor().column, emulator.columns()) << c.name;
    for (std::uint16_t row = 0; row < emulator.rows(); ++row) row_texts(emulator, row);
    EXPECT_FALSE(emulator.formatted_contents().empty()) << c.name;
  }
  TerminalEmulator narrowed(3, 10);
  narrowed.feed("\x1b#6ab");
  narrowed.resize(3, 1);
  narrowed.feed("\x1b[D\x1b[3X\x1b[K" + wide + "ok");
  EXPECT_EQ(narrowed.plain_text(), "\xef\xbf\xbdok");  // one column: no line of double width
  // A scrolling region below the rows left: the library scrolled a negative number of rows.
  TerminalEmulator shrunk(5, 3);
  shrunk.feed("\x1b[3r");
  shrunk.resize(1, 2);
  shrunk.feed("yz");
  EXPECT_EQ(shrunk.plain_text(), "yz");
  // A cursor saved low on the screen and restored once the screen has shrunk: the library put
  // it off the screen and the line attribute then wrote past its rows.
  TerminalEmulator restored(10, 10);
  restored.feed(
      "\x1b[10;8H\x1b"
      "7");
  restored.resize(3, 5);
  restored.feed(
      "\x1b"
      "8\x1b#6ok");
  EXPECT_EQ(restored.plain_text(), "\n\nok");
  TerminalEmulator emulator(24, 80);
  emulator.feed("before" + sgr_of(17, "1") + "after\n");
  EXPECT_EQ(emulator.cell(0, 6).modifiers, Modifier::Bold);
  EXPECT_EQ(emulator.cell(0, 0).modifiers, Modifier::None);
}

// A character and its marks anywhere on a row (its last columns too, with the wrap pending or
// autowrap off, on a line of double width, on the bottom row), the marks read in the
// character's run of text or in one of their own (after a charset selection, or in a later
// write): a repeat after them ends and leaves the cursor on the screen.
TEST(TerminalEmulator, ARepeatAfterMarksEndsWhereverTheyFall) {
  const std::vector<std::string> characters = {"a", "\xe4\xb8\xad", "\xef\xbf\xbd"};
  const std::vector<std::string> marks = {"\xcc\x81", "\xe2\x80\x8d",
                                          "\xef\xb8\x8f\xcc\x81\xe1\x85\xa1"};
  // Plain; charsets; autowrap off; a line of double width; insert mode; the bottom row, where
  // the wrap scrolls.
  const std::vector<std::string> setups = {"",       "\x1b(B",  "\x1b(0",       "\x1b[?7l",
                                           "\x1b#6", "\x1b[4h", "\x1b[3H\x1b(B"};
  for (std::uint16_t columns = 2; columns <= 7; ++columns) {
    for (std::uint16_t filled = 0; filled <= columns; ++filled) {
      for (const std::string& character : characters) {
        for (const std::string& mark : marks) {
          for (const std::string& setup : setups) {
            for (const bool later_write : {false, true}) {
              TerminalEmulator emulator(3, columns);
              emulator.feed(setup + std::string(filled, 'x') + character);
              if (later_write) {
                emulator.feed(mark);
                emulator.feed("\x1b[3b");
              } else {
                emulator.feed(mark + "\x1b[3b");
              }
              const EmulatorCursor cursor = emulator.cursor();
              ASSERT_TRUE(cursor.row < 3 && cursor.column < columns)
                  << testing::PrintToString(setup + std::string(filled, 'x') + character + mark);
            }
          }
        }
      }
    }
  }
}

// A cell shows a character and at most five combining marks; the library kept every mark of a
// run, at a cost that grew with the square of their number (16 MB took seconds, 64 MB minutes).
// Eight times the marks must cost about eight times as much, not sixty-four: a ratio holds in
// every build, where a fixed budget would not (a sanitized build is many times slower).
TEST(TerminalEmulator, EndlessCombiningMarksCostLittle) {
  const auto cost_of = [](int mebibytes) {
    std::string marks;
    for (int i = 0; i < 512 * 1024; ++i) marks += "\xcc\x81";
    TerminalEmulator emulator(24, 80);
    const double start = thread_cpu_seconds();
    emulator.feed("a");
    for (int i = 0; i < mebibytes; ++i) emulator.feed(marks);
    emulator.feed("b");
    const double spent = thread_cpu_seconds() - start;
    std::string shown = "a";
    for (int i = 0; i < 5; ++i) shown += "\xcc\x81";
    EXPECT_EQ(emulator.plain_text(), shown + "b") << mebibytes << " MiB";
    return spent;
  };
  const double small = std::min(cost_of(4), cost_of(4));
  const double large = cost_of(32);
  EXPECT_LT(large, 24 * std::max(small, 1e-3)) << small << " s for 4 MiB, " << large << " s for 32";
}

// A line feed at the bottom turns the screen's ring of rows and clears the one row that comes in:
// its cost does not grow with the screen (the library's own screen moved every cell, 170 times
// the cost at 240 x 60 of that at 8 x 10). A ratio holds in every build, sanitized ones too.
TEST(TerminalEmulator, ALineFeedCostsTheSameOnAnyScreen) {
  const std::string feeds(1 << 20, '\n');
  const auto cost_at = [&](std::uint16_t rows, std::uint16_t columns) {
    TerminalEmulator emulator(rows, columns);
    emulator.feed("\x1b[" + std::to_string(rows) + "Hbottom");
    const double start = thread_cpu_seconds();
    emulator.feed(feeds);
    emulator.feed("x");
    const double spent = thread_cpu_seconds() - start;
    EXPECT_EQ(emulator.plain_text(), std::string(rows - 1, '\n') + std::string(6, ' ') + "x");
    return spent;
  };
  const double small = std::min(cost_at(8, 10), cost_at(8, 10));
  const double large = std::min(cost_at(60, 240), cost_at(60, 240));
  EXPECT_LT(large, 4 * std::max(small, 1e-3))
      << small << " s at 8 x 10, " << large << " s at 60 x 240";
}

// What the guard splits keeps its meaning: the screen equals the one of the parts fed as such.
TEST(TerminalEmulator, SplitSequencesMeanWhatTheWholeDid) {
  struct Case {
    std::string whole;
    std::string parts;
  };
  const std::string twelve = "1;2;3;4;5;7;9;21;53;4;5;7";
  const std::vector<Case> cases = {
      {sgr_of(17, "1") + "x", sgr_of(16, "1") + "\x1b[1mx"},
      {"\x1b[" + twelve + ";38;2;10;20;30;48;5;200mx",
       "\x1b[" + twelve + "m\x1b[38;2;10;20;30;48;5;200mx"},
      {"\x1b[31;" + twelve + ";0;1;4:3;38:5:100mx",
       "\x1b[31;" + twelve + ";0;1m\x1b[4:3;38:5:100mx"},
      {"\x1b[?1;2;3;4;5;6;7;8;9;12;25;40;45;47;66;69;1000;1049;2004hx",
       "\x1b[?1;2;3;4;5;6;7;8;9;12;25;40;45;47;66;69h\x1b[?1000;1049;2004hx"},
  };
  for (const Case& c : cases) {
    TerminalEmulator whole(4, 20);
    TerminalEmulator parts(4, 20);
    whole.feed("ab\x1b[7m" + c.whole + "yz");
    parts.feed("ab\x1b[7m" + c.parts + "yz");
    EXPECT_EQ(whole.formatted_contents(), parts.formatted_contents()) << c.whole;
    EXPECT_EQ(whole.alternate_screen(), parts.alternate_screen()) << c.whole;
    EXPECT_EQ(whole.application_cursor(), parts.application_cursor()) << c.whole;
    EXPECT_EQ(whole.bracketed_paste(), parts.bracketed_paste()) << c.whole;
  }
}

}  // namespace
}  // namespace kov::tui
