#pragma once
// The screen of a foreground job: the bytes of the job's terminal go in, cells, the cursor, the
// job's terminal modes and the screen's contents come out. It never writes to our own terminal.
//
// A fresh emulator is reset and decodes UTF-8; it keeps no scrollback and has an alternate
// screen. The bytes reach the emulator library's parser and terminal state (cursor, modes,
// charsets, pen, margins, tab stops) through a guard that keeps out what the library mishandles
// (sequence_guard.h), a bounded piece at a time, whatever the size fed at once; the cells are
// kept here (cell_grid.h), written by the state's callbacks. What the job's queries would have
// the terminal answer (device attributes, cursor reports) is drained and dropped: no one is
// there to read it. Cells never hold a control character.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tui/term/color.h"
#include "tui/term/modifier.h"

namespace kov::tui {

struct EmulatorCell {
  std::string text;    // one character with its combining marks; empty for a blank cell
  unsigned width = 1;  // 2 for a wide character; 0 for the column a wide character covers
  term::Color fg = term::Color::Reset;  // Reset: the terminal's default colour
  term::Color bg = term::Color::Reset;
  term::Modifier modifiers;  // Bold, Dim, Italic, Underlined, SlowBlink, Reversed, CrossedOut
};

struct EmulatorCursor {
  std::uint16_t row = 0;
  std::uint16_t column = 0;
  bool visible = true;
};

class TerminalEmulator {
 public:
  // The smallest screen: one row of one column.
  TerminalEmulator();
  // Fewer than 1 row or column counts as 1.
  TerminalEmulator(std::uint16_t rows, std::uint16_t columns);
  ~TerminalEmulator();
  TerminalEmulator(TerminalEmulator&&) noexcept;
  TerminalEmulator& operator=(TerminalEmulator&&) noexcept;

  void feed(std::span<const std::uint8_t> bytes);
  void feed(std::string_view bytes);
  // Both the main and the alternate screen take the new size (at least 1 x 1), keeping their
  // top-left part; the main screen, when shown, first scrolls up as far as its last rows with
  // text below the cursor's row need it to. A screen that loses rows scrolls as a whole again
  // (its scrolling region is reset, as terminals do on a resize); the cursor stays where it was
  // (on its text), or on the last row.
  void resize(std::uint16_t rows, std::uint16_t columns);

  std::uint16_t rows() const;
  std::uint16_t columns() const;
  // The visible cell at (row, column), which must lie on the screen. While the job has the
  // screen in reverse video (CSI ? 5 h), every cell reads with its reverse attribute flipped.
  EmulatorCell cell(std::uint16_t row, std::uint16_t column) const;
  // The visible cells of `row`, which must lie on the screen, one per column as cell() gives
  // them, into `cells` (resized to the screen's width), whose storage is reused: a frame reads
  // the whole screen this way without making a cell per call.
  void read_row(std::uint16_t row, std::vector<EmulatorCell>& cells) const;
  EmulatorCursor cursor() const;
  bool alternate_screen() const;
  bool application_cursor() const;
  bool bracketed_paste() const;
  // Bytes of replies dropped so far.
  std::size_t dropped_reply_bytes() const;

  // The visible screen as plain text: each row's characters, blank cells between characters as
  // spaces, trailing blank cells left out, "\n" after each row that does not wrap into the next
  // (a row wraps when the text written to its end went on at the start of the next row, not
  // when a line feed took it there), no "\n" at the end.
  std::string plain_text() const;
  // Bytes that redraw the visible screen on an empty terminal: cursor shown or hidden, attribute
  // reset, home and erase, every row whole (its trailing blank cells too) with the SGR codes of
  // its cells as cell() gives them (rows separated by "\r\n"), then the cursor position and the
  // current attributes.
  std::string formatted_contents() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kov::tui
