#include "common/utf8.h"

#include <gtest/gtest.h>

namespace kov::common {
namespace {

TEST(Utf8, Validity) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xA9", true},           // é
      {"\xF0\x9F\x98\x80", true},   // emoji
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong 3-byte
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xC3", false},              // truncated
      {"\x80", false},              // lone continuation
      {"\xFF", false},
      {std::string("a\0b", 3), true},  // NUL is valid UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

}  // namespace
}  // namespace kov::common

namespace kov::common {
namespace {

TEST(Utf8, LossyReplacesMaximalSubparts) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"ok", "ok"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},  // truncated 3-byte sequence: one replacement
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // C0 never starts a sequence
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_utf8_lossy(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kov::common

TEST(AppendUtf8, EncodesEachLengthAtItsBoundaries) {
  struct Case {
    char32_t c;
    std::string bytes;
  };
  const Case cases[] = {
      {U'\0', std::string(1, '\0')},
      {0x7f, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7ff, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xffff, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10ffff, "\xf4\x8f\xbf\xbf"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    kov::common::append_utf8(out, c.c);
    EXPECT_EQ(out, "x" + c.bytes) << std::hex << std::uint32_t(c.c);
    EXPECT_TRUE(kov::common::is_valid_utf8(out));
  }
}

namespace kov::common {
namespace {

TEST(Utf8, CharacterStartBacksUpOnlyInsideAValidSequence) {
  struct Case {
    std::string text;
    size_t at;
    size_t start;
  } cases[] = {
      {"ab", 1, 1},
      {"a\xC3\xA9", 2, 1},          // inside é
      {"\xF0\x9F\x98\x80z", 3, 0},  // the last byte of a four-byte emoji
      {"\xF0\x9F\x98\x80z", 4, 4},  // just after it
      {"\x80\x80", 1, 1},           // lone continuation bytes start characters of their own
      {"\xE2\x82", 1, 1},           // a truncated sequence is no sequence
      {"\xC3\xA9", 0, 0},
      {"\xC3\xA9", 2, 2},  // the end of the text
  };
  for (const auto& c : cases) EXPECT_EQ(character_start(c.text, c.at), c.start) << c.text;
}

}  // namespace
}  // namespace kov::common
