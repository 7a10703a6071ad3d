/*
 * Checks the exact bytes that take a terminal from one frame to the next. Each case draws two
 * buffers, has write_diff compare them, and matches the output in full. That output consists of
 * cursor moves with 1-based row and column, SGR sequences where the style changes, and the symbols
 * of the changed cells. A reset closes it if any SGR was sent, so the next frame can start from
 * the default style.
 */
#include "tui/term/diff_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kov::tui::term {
namespace {

// Both buffers start blank and the second is not drawn over the first. Whatever `before` draws and
// `after` does not repeat therefore counts as erased.
std::string diff(const std::function<void(Buffer&)>& before,
                 const std::function<void(Buffer&)>& after, Rect area = Rect{0, 0, 10, 3}) {
  Buffer prev(area), next(area);
  before(prev);
  after(next);
  std::string out;
  write_diff(prev, next, out);
  return out;
}

void nothing(Buffer&) {}

TEST(DiffWriter, ByteTable) {
  struct Case {
    const char* name;
    std::function<void(Buffer&)> before;
    std::function<void(Buffer&)> after;
    std::string want;
  } cases[] = {
      {"no change writes nothing", nothing, nothing, ""},
      {"one cell", nothing, [](Buffer& b) { b.set_string(4, 1, "x", Style{}); }, "\x1b[2;5Hx"},
      {"a run needs one move", nothing, [](Buffer& b) { b.set_string(2, 0, "abc", Style{}); },
       "\x1b[1;3Habc"},
      {"a gap needs another move", nothing,
       [](Buffer& b) {
         // Column 1 is unchanged between the two letters, so it is jumped over with a new move to
         // column 3 and not written as a space.
         b.set_string(0, 0, "a", Style{});
         b.set_string(2, 0, "b", Style{});
         b.set_string(0, 2, "c", Style{});
       },
       "\x1b[1;1Ha\x1b[1;3Hb\x1b[3;1Hc"},
      {"colours and reset at the end", nothing,
       [](Buffer& b) { b.set_string(0, 0, "ab", fg_bg(Color::Red, Color::Blue)); },
       "\x1b[1;1H\x1b[31;44mab\x1b[0m"},
      {"named, indexed and rgb colours", nothing,
       [](Buffer& b) {
         b.set_string(0, 0, "a", fg(Color::Gray));
         b.set_string(1, 0, "b", fg(Color::DarkGray));
         b.set_string(2, 0, "c", fg_bg(Color::White, Color::LightCyan));
         b.set_string(3, 0, "d", fg_bg(Color::indexed(208), Color::rgb(1, 2, 3)));
       },
       "\x1b[1;1H\x1b[37ma\x1b[90mb\x1b[97;106mc\x1b[38;5;208;48;2;1;2;3md\x1b[0m"},
      {"modifiers on and off", nothing,
       [](Buffer& b) {
         // SGR 22 ends Bold and Dim together, so in going from Bold to Dim the 22 must come before
         // the 2; the other order would lose Dim.
         b.set_string(0, 0, "a", Style{}.add_modifier(Modifier::Bold | Modifier::Reversed));
         b.set_string(1, 0, "b", Style{}.add_modifier(Modifier::Dim));
         b.set_string(2, 0, "c", Style{}.add_modifier(Modifier::Italic | Modifier::Underlined));
         b.set_string(3, 0, "d", Style{});
       },
       "\x1b[1;1H\x1b[1;7ma\x1b[27;22;2mb\x1b[22;3;4mc\x1b[23;24md\x1b[0m"},
      {"back to blank", [](Buffer& b) { b.set_string(3, 2, "hi", fg(Color::Green)); }, nothing,
       "\x1b[3;4H  "},
      {"wide symbol written once", nothing, [](Buffer& b) { b.set_string(0, 0, "中x", Style{}); },
       "\x1b[1;1H中x"},
      {"replaced wide symbol rewrites the cell it covered",
       [](Buffer& b) { b.set_string(0, 0, "中", Style{}); },
       [](Buffer& b) { b.set_string(0, 0, "a", Style{}); }, "\x1b[1;1Ha "},
      {"wide symbol over two narrow ones", [](Buffer& b) { b.set_string(0, 0, "ab", Style{}); },
       [](Buffer& b) { b.set_string(0, 0, "中", Style{}); }, "\x1b[1;1H中"},
  };
  // In the case of the replaced wide symbol, column 1 reads " " in both buffers. It must still be
  // written, because the terminal showed the right half of 中 there.
  for (const Case& c : cases) EXPECT_EQ(diff(c.before, c.after), c.want) << c.name;
}

TEST(DiffWriter, OneCellChangeOfAFullFrameIsSmall) {
  auto full = [](Buffer& b) {
    // Neighbouring rows use different letters, so a change written to the wrong row would not go
    // unnoticed as equal text.
    for (uint16_t y = 0; y < 60; ++y)
      b.set_string(0, y, std::string(200, 'a' + y % 26), fg_bg(Color::White, Color::Blue));
  };
  std::string out = diff(
      full,
      [&](Buffer& b) {
        // The same frame is drawn again, which leaves one differing cell among 12,000.
        full(b);
        b.set_string(150, 40, "#", fg_bg(Color::Yellow, Color::Blue).add_modifier(Modifier::Bold));
      },
      Rect{0, 0, 200, 60});
  // Column 150 and row 40 become 151 and 41 in the move. The whole update takes 24 bytes.
  EXPECT_EQ(out, "\x1b[41;151H\x1b[1;33;44m#\x1b[0m");
  EXPECT_LT(out.size(), 64u);
}

}  // namespace
}  // namespace kov::tui::term
