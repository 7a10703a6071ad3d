#include "tui/emulator/library_character_widths.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <string>

#include "common/utf8.h"

namespace kov::tui {
namespace {

// The tables against the library itself, character by character: "x" and the character are
// written on a cleared screen; a joined character lands in the first cell, a wide one takes two.
TEST(LibraryCharacterWidths, AgreeWithTheLibraryOnEveryCharacter) {
  VTerm* vt = vterm_new(2, 4);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  int joined_count = 0;
  int wide_count = 0;
  for (char32_t c = 0xa0; c <= 0x10ffff; ++c) {
    // Surrogates are no characters; U+FFFE and U+FFFF the library shows as U+FFFD.
    if ((c >= 0xd800 && c <= 0xdfff) || c == 0xfffe || c == 0xffff) continue;
    std::string bytes = "\x1b[H\x1b[2Jx";
    common::append_utf8(bytes, c);
    vterm_input_write(vt, bytes.data(), bytes.size());
    VTermScreenCell first{};
    VTermScreenCell second{};
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &first);
    vterm_screen_get_cell(screen, VTermPos{0, 1}, &second);
    const bool joined = first.chars[1] == c;
    const bool wide = second.chars[0] == c && second.width == 2;
    ASSERT_EQ(library_joins_to_previous(c), joined) << std::hex << std::uint32_t(c);
    ASSERT_EQ(library_draws_wide(c), wide) << std::hex << std::uint32_t(c);
    joined_count += joined;
    wide_count += wide;
  }
  vterm_free(vt);
  EXPECT_GT(joined_count, 1000);
  EXPECT_GT(wide_count, 100000);
}

}  // namespace
}  // namespace kov::tui
