/*
 * Checks how a terminal cell buffer becomes rows of text and how a snapshot hands them out.
 * capture_buffer yields a plain and an ANSI-styled rendering of the same cells; capture_frame puts
 * a rendering into a snapshot, from which read_snapshot_capture takes it. The snapshot readers
 * return a variant of value or error string, so the state can be read from the start, while a
 * capture before the first frame gives a message.
 */
#include "tui/debug/frame_capture.h"

#include <gtest/gtest.h>

#include <string>

#include "tui/debug/debug_snapshot.h"
#include "tui/term/buffer.h"

namespace kov::tui::debug {
namespace {

using term::Buffer;
using term::Color;
using term::Modifier;
using term::Rect;
using term::Style;

// Just U+0020 at the very end is cut: a tab or no-break space stays, and so does a styled blank,
// because its row ends in the `m` of the reset sequence.
TEST(TrimRowEnd, OnlyPlainSpacesGo) {
  struct Case {
    std::string row;
    std::string trimmed;
  } cases[] = {
      {"abc   ", "abc"},
      {"    ", ""},
      {"", ""},
      {" a b ", " a b"},
      {"a\t", "a\t"},
      {"a\u00a0", "a\u00a0"},
      {"\x1b[47m \x1b[0m", "\x1b[47m \x1b[0m"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_row_end(c.row), c.trimmed) << c.row;
}

TEST(CaptureBuffer, PlainAndStyledRows) {
  Buffer buffer(Rect{0, 0, 6, 4});
  buffer.set_string(0, 0, "a", term::fg(Color::Red).add_modifier(Modifier::Bold));
  buffer.set_string(1, 0, "b", Style{});
  buffer.set_string(0, 1, "abc", Style{});
  // A blank with a background counts as content in the styled row only: there it keeps the five
  // spaces before it, while the plain row 2 trims to nothing.
  buffer.set_string(5, 2, " ", term::Style{}.bg_color(Color::White));
  buffer.set_string(0, 3, "x",
                    term::fg_bg(Color::LightCyan, Color::Blue)
                        .add_modifier(Modifier::Bold | Modifier::Italic | Modifier::Underlined));
  // Reversed and RGB colours have no escape in the styled output, so `r` and `g` come out bare
  // between `x` and `d`.
  buffer.set_string(1, 3, "r", Style{}.add_modifier(Modifier::Reversed));
  buffer.set_string(2, 3, "g", term::fg(Color::rgb(1, 2, 3)));
  buffer.set_string(3, 3, "d", term::fg(Color::DarkGray));

  const CapturedFrame frame = capture_buffer(buffer);
  EXPECT_EQ(frame.width, 6);
  EXPECT_EQ(frame.height, 4);
  EXPECT_EQ(frame.text, "ab\nabc\n\nxrgd");
  EXPECT_EQ(frame.styled,
            "\x1b[1;31ma\x1b[0mb\n"
            "abc\n"
            "     \x1b[47m \x1b[0m\n"
            "\x1b[1;3;4;96;44mx\x1b[0mrg\x1b[90md\x1b[0m");
}

TEST(CaptureBuffer, AreaOffsetsAndEmptyBuffers) {
  Buffer offset(Rect{3, 2, 2, 2});
  offset.set_string(4, 3, "z", Style{});
  // Rows and columns count from the area's origin, so (4, 3) in an area starting at (3, 2) lands
  // in column 1 of row 1.
  EXPECT_EQ(capture_buffer(offset).text, "\n z");

  const CapturedFrame empty = capture_buffer(Buffer(Rect{0, 0, 0, 0}));
  EXPECT_EQ(empty, (CapturedFrame{"", "", 0, 0}));
  EXPECT_EQ(capture_buffer(Buffer(Rect{0, 0, 0, 3})).text, "\n\n");
}

TEST(DebugSnapshot, ReadsBeforeAndAfterTheFirstFrame) {
  auto snapshot = new_debug_snapshot();
  const auto state = read_snapshot_state(*snapshot);
  ASSERT_TRUE(std::holds_alternative<TuiDebugState>(state));
  EXPECT_EQ(std::get<TuiDebugState>(state),
            (TuiDebugState{
                "JOB", "input", "", false, false, 0, 0, std::nullopt, {}, false, false, 0, 0}));
  EXPECT_EQ(std::get<std::string>(read_snapshot_capture(*snapshot, false)),
            "no rendered frame is available yet");

  Buffer buffer(Rect{0, 0, 3, 1});
  buffer.set_string(0, 0, "hi", term::fg(Color::Green));
  capture_frame(buffer, *snapshot);
  EXPECT_EQ(std::get<TuiDebugCapture>(read_snapshot_capture(*snapshot, false)),
            (TuiDebugCapture{"hi", 3, 1, std::nullopt}));
  // Escapes are not merged across neighbours: two green cells give two complete set-and-reset
  // pairs.
  EXPECT_EQ(std::get<TuiDebugCapture>(read_snapshot_capture(*snapshot, true)),
            (TuiDebugCapture{"hi", 3, 1, "\x1b[32mh\x1b[0m\x1b[32mi\x1b[0m"}));

  // A poisoned lock refuses readers and keeps the last good contents.
  snapshot->poisoned = true;
  Buffer other(Rect{0, 0, 1, 1});
  capture_frame(other, *snapshot);
  store_state(*snapshot, TuiDebugState{});
  EXPECT_EQ(std::get<std::string>(read_snapshot_capture(*snapshot, false)),
            "debug snapshot lock poisoned");
  EXPECT_EQ(std::get<std::string>(read_snapshot_state(*snapshot)), "debug snapshot lock poisoned");
  // The fields are read directly here, since the readers now return just the error.
  EXPECT_EQ(snapshot->frame->text, "hi");
  EXPECT_EQ(snapshot->state.mode, "JOB");
}

}  // namespace
}  // namespace kov::tui::debug
