#include "tui/emulator/sequence_guard.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kov::tui {
namespace {

// A guard with no library behind it: the cursor's row has `columns_left` columns left and no
// mark drawn alone lies under the cursor.
SequenceGuard guard_with_room(std::uint32_t columns_left = 1000) {
  return SequenceGuard(
      [columns_left](std::string&) { return SequenceGuard::LibraryCursor{columns_left}; });
}

// The guard's output for `bytes` fed at once, and fed one byte at a time (which must agree).
std::string guarded(const std::string& bytes, std::uint16_t columns = 80) {
  SequenceGuard whole = guard_with_room();
  whole.set_columns(columns);
  std::string out;
  whole.filter(bytes, out);
  SequenceGuard bytewise = guard_with_room();
  bytewise.set_columns(columns);
  std::string out_bytewise;
  for (char byte : bytes) bytewise.filter(std::string_view(&byte, 1), out_bytewise);
  EXPECT_EQ(out_bytewise, out) << testing::PrintToString(bytes);
  return out;
}

std::string repeated(const std::string& text, std::size_t count, const std::string& between) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += (i > 0 ? between : "") + text;
  return out;
}

std::string csi(const std::string& parameters, char final_byte) {
  return "\x1b[" + parameters + final_byte;
}

struct GuardCase {
  std::string name;
  std::string bytes;
  std::string passed_on;
};

void expect_cases(const std::vector<GuardCase>& cases) {
  for (const GuardCase& c : cases) {
    EXPECT_EQ(guarded(c.bytes), c.passed_on) << c.name;
  }
}

TEST(SequenceGuard, PassesWellFormedOutputUnchanged) {
  const std::string title = "\x1b]0;" + std::string(4096 - 2, 't') + "\x1b\\";
  expect_cases({
      {"text", "plain text\r\n", "plain text\r\n"},
      {"UTF-8", "caf\xc3\xa9 \xe2\x86\x92 \xe4\xb8\xad \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe2\x86\x92 \xe4\xb8\xad \xf0\x9f\x98\x80"},
      {"controls", "a\x07\x08\t\n\x0b\x0c\r\x0e\x0f", "a\x07\x08\t\n\x0b\x0c\r\x0e\x0f"},
      {"SGR of 16", csi(repeated("1", 16, ";"), 'm'), csi(repeated("1", 16, ";"), 'm')},
      {"SGR reset", "\x1b[m\x1b[0m", "\x1b[m\x1b[0m"},
      {"colours", csi("38;2;255;128;0;48;5;17;58:2::1:2:3;4:3", 'm'),
       csi("38;2;255;128;0;48;5;17;58:2::1:2:3;4:3", 'm')},
      {"modes", csi("?1049;2004;1;25", 'h'), csi("?1049;2004;1;25", 'h')},
      {"cursor", csi("12;40", 'H') + csi("65535", 'C'), csi("12;40", 'H') + csi("65535", 'C')},
      {"leader and intermediates", csi(">", 'c') + csi("2 ", 'q') + csi("!", 'p'),
       csi(">", 'c') + csi("2 ", 'q') + csi("!", 'p')},
      {"escapes",
       "\x1b"
       "7\x1b"
       "8\x1b(B\x1b(0\x1b#8\x1bM\x1b=",
       "\x1b"
       "7\x1b"
       "8\x1b(B\x1b(0\x1b#8\x1bM\x1b="},
      {"title of 4096 bytes", title, title},
      {"DCS", "\x1bP$qm\x1b\\", "\x1bP$qm\x1b\\"},
      {"combining marks", "e\xcc\x81\xcc\xa3 a\xcc\x81\xcc\x82\xcc\x83\xcc\x84\xcc\x85",
       "e\xcc\x81\xcc\xa3 a\xcc\x81\xcc\x82\xcc\x83\xcc\x84\xcc\x85"},
  });
}

TEST(SequenceGuard, SplitsOrCutsSequencesToWhatTheLibraryHolds) {
  const std::string ones = repeated("1", 17, ";");
  const std::string twelve = "1;2;3;4;5;6;7;8;9;10;11;12";
  const std::string twelve_passed = "1;11;3;4;5;6;7;8;9;2;2;2";  // faint as a font, fonts as 2
  const std::string deep = "4:" + repeated("1", 16, ":");        // 17 parameters in one attribute
  expect_cases({
      {"the SGR of 17 that crashed", "before" + csi(ones, 'm') + "after\n",
       "before" + csi(repeated("1", 16, ";"), 'm') + csi("1", 'm') + "after\n"},
      {"an extended colour stays whole", csi(twelve + ";38;2;10;20;30;1", 'm'),
       csi(twelve_passed, 'm') + csi("38;2;10;20;30;1", 'm')},
      {"an indexed colour stays whole", csi(twelve + ";1;2;3;48;5;200", 'm'),
       csi(twelve_passed + ";1;11;3", 'm') + csi("48;5;200", 'm')},
      {"sub-parameters stay whole", csi(twelve + ";1;2;3;4:3;5", 'm'),
       csi(twelve_passed + ";1;11;3", 'm') + csi("4:3;5", 'm')},
      {"an SGR of 300", csi(repeated("7", 300, ";"), 'm'), ""},
      {"an attribute beyond the library", csi("1;" + deep + ";3", 'm'),
       csi("1", 'm') + csi("3", 'm')},
      {"a colour without its palette", csi("1;38", 'm') + csi("48", 'm'), csi("1", 'm')},
      {"modes split between modes", csi("?" + repeated("1049", 20, ";"), 'h'),
       csi("?" + repeated("1049", 16, ";"), 'h') + csi("?" + repeated("1049", 4, ";"), 'h')},
      {"modes reset", csi(repeated("4", 18, ";"), 'l'),
       csi(repeated("4", 16, ";"), 'l') + csi("4;4", 'l')},
      {"others cut", csi(repeated("2", 40, ";"), 'H'), csi(repeated("2", 16, ";"), 'H')},
      {"sub-parameters cut", csi(repeated("2", 20, ":"), 'H'), csi(repeated("2", 16, ":"), 'H')},
      {"values above 65535", csi("99999999999999999999999", 'C') + csi("65536;070000", 'r'),
       csi("65535", 'C') + csi("65535;65535", 'r')},
      {"more than 256 parameters", csi(std::string(300, ';'), 'J') + "x", "x"},
      {"a long leader", csi(std::string(16, '?') + "1", 'h') + "x", "x"},
      {"long intermediates", csi("1" + std::string(16, ' '), 'q') + "x", "x"},
      {"many intermediates in an escape", "\x1b" + std::string(16, '(') + "Bx", "x"},
      {"an escape with intermediates that the library reads as a control sequence",
       "\x1b![" + std::string(16, ';') + "1;2H" + "\x1b([1m", std::string(16, ';') + "1;2H1m"},
      {"... or as a string", "\x1b!]0;t\x07\x1b ParP\x1b\\x",
       "0;t\x07"
       "arP\x1b\\x"},
  });
}

TEST(SequenceGuard, RepeatsOnlyACharacterThatTakesAColumn) {
  const std::string mark = "\xcc\x81";
  expect_cases({
      {"nothing drawn yet", csi("3", 'b') + "x", "x"},
      {"after a character", "x" + csi("3", 'b'), "x" + csi("3", 'b')},
      {"after a sequence", "x\x1b[1m\r\n" + csi("", 'b'), "x\x1b[1m\r\n" + csi("", 'b')},
      {"after a character with its marks", "e" + mark + mark + csi("2", 'b'),
       "e" + mark + mark + csi("2", 'b')},
      {"after a mark drawn alone", "x\r" + mark + csi("2", 'b'), "x\r" + mark},
      {"a mark first", mark + csi("2", 'b') + "y" + csi("2", 'b'), mark + "y" + csi("2", 'b')},
      {"a wide character", "\xe4\xb8\xad" + csi("", 'b'), "\xe4\xb8\xad" + csi("", 'b')},
      {"not a repeat", csi("?", 'b') + csi("1 ", 'b'), csi("?", 'b') + csi("1 ", 'b')},
  });
}

// Marks right after a character were joined to it or, read in a run of their own once the
// cursor had stopped on a character in the row's last column, drawn alone: the guard asks the
// library what lies under its cursor before it passes on their repeat, and drops a repeat that
// something which may have moved the cursor separates from them.
TEST(SequenceGuard, ARepeatAfterMarksAsksTheLibraryWhetherTheyWereDrawnAlone) {
  struct Case {
    std::string name;
    std::string bytes;
    bool drawn_alone;  // the library's answer
    std::string passed_on;
    int asked;
  };
  const std::string mark = "\xcc\x81";
  const std::string wide = "\xe4\xb8\xad";
  const std::vector<Case> cases = {
      {"joined", "e" + mark + mark + csi("2", 'b'), false, "e" + mark + mark + csi("2", 'b'), 1},
      {"drawn alone", "e" + mark + csi("2", 'b') + "x", true, "e" + mark + "x", 1},
      {"asked once", "e" + mark + csi("", 'b') + csi("", 'b'), false,
       "e" + mark + csi("", 'b') + csi("", 'b'), 1},
      {"drawn alone, repeated twice", "e" + mark + csi("", 'b') + csi("", 'b'), true, "e" + mark,
       1},
      {"a wide character with its mark", wide + mark + csi("9", 'b'), false,
       wide + mark + csi("4", 'b'), 2},
      {"no mark", "e" + csi("2", 'b'), false, "e" + csi("2", 'b'), 0},
      {"a control between", "e" + mark + "\r" + csi("2", 'b'), false, "e" + mark + "\r", 0},
      {"a sequence between", "e" + mark + csi("1", 'm') + csi("2", 'b'), false,
       "e" + mark + csi("1", 'm'), 0},
      {"a string between", "e" + mark + "\x1b]0;t\x07" + csi("2", 'b'), false,
       "e" + mark + "\x1b]0;t\x1b\\", 0},
      {"a control inside the repeat", "e" + mark + "\x1b[2\nb", false, "e" + mark + "\n", 0},
      {"a character after", "e" + mark + "\ry" + csi("2", 'b'), true,
       "e" + mark + "\ry" + csi("2", 'b'), 0},
  };
  for (const Case& c : cases) {
    std::string fed;  // what reached the library before the guard asked
    int asked = 0;
    SequenceGuard guard([&](std::string& passed_on) {
      fed += passed_on;
      passed_on.clear();
      ++asked;
      return SequenceGuard::LibraryCursor{5, c.drawn_alone};
    });
    guard.set_columns(80);
    std::string out;
    guard.filter(c.bytes, out);
    EXPECT_EQ(fed + out, c.passed_on) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
  }
  // A resize between the marks and the repeat.
  int asked = 0;
  SequenceGuard guard([&](std::string& passed_on) {
    passed_on.clear();
    ++asked;
    return SequenceGuard::LibraryCursor{5, false};
  });
  guard.set_columns(80);
  std::string out;
  guard.filter("e" + mark, out);
  guard.set_columns(40);
  guard.filter(csi("2", 'b'), out);
  EXPECT_EQ(out, "e" + mark);
  EXPECT_EQ(asked, 0);
}

// A restored cursor may lie off a screen that shrank since it was saved: the library is fed what
// came up to ESC 8 (and its cursor brought onto the screen) before anything after it.
TEST(SequenceGuard, TheLibraryTakesARestoredCursorOnItsOwn) {
  std::vector<std::string> fed;
  SequenceGuard guard([&](std::string& passed_on) {
    fed.push_back(passed_on);
    passed_on.clear();
    return SequenceGuard::LibraryCursor{};
  });
  std::string out;
  guard.filter(
      "a\x1b"
      "8\x1b#6b\x1b(8c\x1b"
      "7d",
      out);
  EXPECT_EQ(fed, std::vector<std::string>{"a\x1b"
                                          "8"});
  EXPECT_EQ(out,
            "\x1b#6b\x1b(8c\x1b"
            "7d");
}

// The library counts a repeat in columns and writes past the row when a copy of a wide
// character starts in its last column: the count is cut to an even number of the columns left,
// which the guard asks for once the library has been fed what came before.
TEST(SequenceGuard, ARepeatOfAWideCharacterStaysInTheColumnsLeft) {
  struct Case {
    std::uint32_t columns_left;
    std::string bytes;
    std::string passed_on;
  };
  const std::string wide = "\xe4\xb8\xad";
  const std::vector<Case> cases = {
      {80, wide + csi("3", 'b'), wide + csi("3", 'b')},
      {80, wide + csi("", 'b') + csi("0", 'b'), wide + csi("", 'b') + csi("0", 'b')},
      {5, wide + csi("9", 'b'), wide + csi("4", 'b')},
      {4, wide + csi("9;5", 'b'), wide + csi("4", 'b')},
      {4, wide + csi("4;5", 'b'), wide + csi("4", 'b')},
      {3, wide + csi("3", 'b'), wide + csi("2", 'b')},
      {1, wide + csi("2", 'b') + "x", wide + "x"},
      {0, wide + csi("2", 'b') + "x", wide + "x"},
      {1, "x" + csi("9", 'b'), "x" + csi("9", 'b')},
      {1, wide + "x" + csi("9", 'b'), wide + "x" + csi("9", 'b')},
      {1, "\xef\xbd\x81" + csi("5", 'b'), "\xef\xbd\x81"},  // a fullwidth letter
  };
  for (const Case& c : cases) {
    std::string fed;  // what reached the library before the guard asked
    SequenceGuard guard([&](std::string& passed_on) {
      EXPECT_FALSE(passed_on.empty()) << "the character reaches the library first";
      fed += passed_on;
      passed_on.clear();
      return SequenceGuard::LibraryCursor{c.columns_left};
    });
    guard.set_columns(80);
    std::string out;
    guard.filter(c.bytes, out);
    EXPECT_EQ(fed + out, c.passed_on) << testing::PrintToString(c.bytes);
  }
}

// Insert mode and autowrap as the library follows them. In insert mode the emulator adds the
// second column a wide character needs, so the library is fed what came before each change of
// the mode on its own, and insert_mode() tells the mode of what it is fed. With autowrap off, a
// wide character without two columns left would still be taken to the next row: the guard asks
// for the columns left and drops it with its marks.
struct Fed {
  std::string bytes;
  bool insert_mode;
  friend bool operator==(const Fed&, const Fed&) = default;
};

void PrintTo(const Fed& fed, std::ostream* os) {
  *os << testing::PrintToString(fed.bytes) << (fed.insert_mode ? " in insert mode" : "");
}

TEST(SequenceGuard, FollowsInsertModeAndAutowrap) {
  struct Case {
    std::string name;
    std::string bytes;
    std::uint32_t columns_left;
    std::vector<Fed> fed;  // what reached the library each time the guard asked, in which mode
    std::string rest;      // what the guard passed on after that
    bool insert_mode;      // at the end
  };
  const std::string wide = "\xe4\xb8\xad";
  const std::string mark = "\xcc\x81";
  const std::string full_reset =
      "\x1b"
      "c";
  const std::vector<Case> cases = {
      {"insert mode on and off",
       "ab" + csi("4", 'h') + "cd" + csi("4", 'l') + "e",
       80,
       {{"ab", false}, {csi("4", 'h') + "cd", true}},
       csi("4", 'l') + "e",
       false},
      {"among other modes",
       csi("20;4", 'h') + "a",
       80,
       {{"", false}},
       csi("20;4", 'h') + "a",
       true},
      {"set twice",
       csi("4", 'h') + csi("4;4", 'h') + "a",
       80,
       {{"", false}},
       csi("4", 'h') + csi("4;4", 'h') + "a",
       true},
      {"a private mode 4 is another", csi("?4", 'h') + "a", 80, {}, csi("?4", 'h') + "a", false},
      {"a full reset",
       csi("4", 'h') + "a" + full_reset + "b",
       80,
       {{"", false}, {csi("4", 'h') + "a", true}},
       full_reset + csi("?5", 'l') + "b",
       false},
      {"a soft reset",
       csi("4", 'h') + "a" + csi("!", 'p'),
       80,
       {{"", false}, {csi("4", 'h') + "a", true}},
       csi("!", 'p'),
       false},
      {"autowrap off, no room",
       csi("?7", 'l') + "a" + wide + mark + mark + "b",
       1,
       {{csi("?7", 'l') + "a", false}},
       "b",
       false},
      {"autowrap off, room",
       csi("?7", 'l') + "a" + wide + mark + "b",
       2,
       {{csi("?7", 'l') + "a", false}},
       wide + mark + "b",
       false},
      {"autowrap off among other modes",
       csi("?25;7", 'l') + wide + "b",
       0,
       {{csi("?25;7", 'l'), false}},
       "b",
       false},
      {"autowrap on again",
       csi("?7", 'l') + csi("?7", 'h') + wide,
       0,
       {},
       csi("?7", 'l') + csi("?7", 'h') + wide,
       false},
      {"autowrap on after a full reset",
       csi("?7", 'l') + full_reset + wide,
       0,
       {},
       csi("?7", 'l') + full_reset + csi("?5", 'l') + wide,
       false},
      {"autowrap on after a soft reset",
       csi("?7", 'l') + csi("!", 'p') + wide,
       0,
       {},
       csi("?7", 'l') + csi("!", 'p') + wide,
       false},
      {"mode 7 without the leader is another",
       csi("7", 'l') + wide,
       0,
       {},
       csi("7", 'l') + wide,
       false},
  };
  for (const Case& c : cases) {
    std::vector<Fed> fed;
    SequenceGuard* asked = nullptr;
    SequenceGuard guard([&](std::string& passed_on) {
      fed.push_back(Fed{passed_on, asked->insert_mode()});
      passed_on.clear();
      return SequenceGuard::LibraryCursor{c.columns_left};
    });
    asked = &guard;
    guard.set_columns(80);
    std::string out;
    guard.filter(c.bytes, out);
    EXPECT_EQ(fed, c.fed) << c.name;
    EXPECT_EQ(out, c.rest) << c.name;
    EXPECT_EQ(guard.insert_mode(), c.insert_mode) << c.name;
  }
}

TEST(SequenceGuard, StringsPassWholeOrNotAtAll) {
  const std::string long_title = "\x1b]0;" + std::string(5000, 't') + "\x07";
  expect_cases({
      {"BEL ends an OSC", "\x1b]2;title\x07x", "\x1b]2;title\x1b\\x"},
      {"too long", long_title + "x", "x"},
      {"too long, megabytes", "\x1b]0;" + std::string(3 << 20, 'u') + "\x1b\\x", "x"},
      {"controls act at once", "\x1b]0;a\nb\x07", "\n\x1b]0;ab\x1b\\"},
      {"an APC", "a\x1b_Gf=100;AAAA\x1b\\b", "ab"},
      {"a PM and an SOS",
       "a\x1b^pm\x07"
       "b\x1bXsos\x1b\\c",
       "abc"},
      {"an escape ends a string", "\x1b]0;x\x1b[1mB", "\x1b[1mB"},
      {"CAN cancels", "\x1b]0;x\x18y", "y"},
      {"settings the library reports",
       "\x1bP$qm\x1b\\\x1bP$qr\x1b\\\x1bP$qs\x1b\\\x1bP$q q\x1b\\\x1bP$q\"q\x07",
       "\x1bP$qm\x1b\\\x1bP$qr\x1b\\\x1bP$qs\x1b\\\x1bP$q q\x1b\\\x1bP$q\"q\x1b\\"},
      {"settings it does not", "a\x1bP$qx\x1b\\\x1bP$q m\x1b\\\x1bP$qmm\x07\x1bP$q\x1b\\b", "ab"},
      {"not a settings query", "\x1bP1$qx\x1b\\\x1bP $qx\x1b\\", "\x1bP1$qx\x1b\\\x1bP $qx\x1b\\"},
  });
}

TEST(SequenceGuard, TextReachesTheLibraryAsValidUtf8) {
  expect_cases({
      {"invalid bytes", "a\xff\xc0\x80z", "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz"},
      {"a surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"cut by a control", "\xe2\x86\n", "\xef\xbf\xbd\n"},
      {"cut by a sequence", "\xe2\x86\x1b[m\x92", "\xef\xbf\xbd\x1b[m\xef\xbf\xbd"},
      {"C1 controls as UTF-8",
       "a\xc2\x85\xc2\x9b"
       "1mb\xc2\xa0",
       "a1mb\xc2\xa0"},
      {"raw C1 bytes",
       "\x9b"
       "31m",
       "\xef\xbf\xbd"
       "31m"},
      {"NUL, DEL, CAN, SUB",
       std::string("a\0b\x7f"
                   "c\x18"
                   "d\x1a"
                   "e",
                   9),
       "abcde"},
      {"an ESC before text", "\x1b\xc3\xa9!", "\xc3\xa9!"},
      {"a broken sequence", "A\x1b[1$2mB", "AmB"},
      {"too many combining marks", "a" + repeated("\xcc\x81", 8, "") + "b" + "\xcc\x82",
       "a" + repeated("\xcc\x81", 5, "") + "b\xcc\x82"},
      {"marks across a sequence", "a\xcc\x81\xcc\x81\xcc\x81\x1b[m\xcc\x81\xcc\x81\xcc\x81",
       "a\xcc\x81\xcc\x81\xcc\x81\x1b[m\xcc\x81\xcc\x81"},
  });
}

TEST(SequenceGuard, AOneColumnScreenGetsNoWideCharacter) {
  const std::string text = "a\xe4\xb8\xad\xe2\x86\x92\xf0\x9f\x98\x80\xef\xbc\xa1";
  EXPECT_EQ(guarded(text, 1), "a\xef\xbf\xbd\xe2\x86\x92\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(guarded(text, 2), text);
}

TEST(SequenceGuard, SequencesAndCharactersSplitAcrossCallsArePassedOnWhole) {
  std::mt19937 random(7);
  const std::string bytes = "ab\xe4\xb8\xad" + csi(repeated("1", 20, ";"), 'm') + "\x1b]0;t\x07" +
                            "\xf0\x9f\x98\x80" + csi("?1049", 'h') + "\x1bP$qm\x1b\\z";
  const std::string whole = guarded(bytes);
  for (int round = 0; round < 200; ++round) {
    SequenceGuard guard = guard_with_room();
    guard.set_columns(80);
    std::string out;
    std::vector<std::string> calls;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t length = 1 + random() % 9;
      std::string call;
      guard.filter(std::string_view(bytes).substr(at, length), call);
      calls.push_back(call);
      out += call;
      at += length;
    }
    EXPECT_EQ(out, whole);
    for (const std::string& call : calls) {
      // A call's output never ends inside a sequence or a character.
      SequenceGuard check = guard_with_room();
      check.set_columns(80);
      std::string again;
      check.filter(call, again);
      EXPECT_EQ(again, call);
    }
  }
}

}  // namespace
}  // namespace kov::tui
