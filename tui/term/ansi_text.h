#pragma once
// Job output and card bodies as styled lines. SGR sequences ("CSI ... m": bold, dim, italic,
// underline, blink, reverse, hidden, crossed out and their resets, the 8 + 8 named colours,
// 256-colour and RGB colours, default colours, full reset) become span styles; a colour reset
// leaves the colour to the widget's base style. Every other escape sequence (CSI, OSC, DCS, SOS,
// PM, APC, two-byte and character-set escapes, also unterminated ones) and every other control
// byte or C1 character is swallowed, so none reaches a cell; so is an SGR sequence whose
// parameters are longer than 1 KiB. "\n" ends a line (a final one adds no empty line), "\r" is
// dropped, a tab becomes spaces up to the next multiple of 8 columns, and bytes that are not
// valid UTF-8 become U+FFFD.
//
// AnsiConverter converts a text that arrives in pieces, each piece once: what a piece leaves
// unfinished (the style, an escape sequence, a UTF-8 sequence cut at its end) is carried to the
// next, so the lines are the same however the text was cut. ansi_to_text converts a whole text.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "tui/term/styled_lines.h"
#include "tui/term/text.h"

namespace kov::tui::term {

class AnsiConverter {
 public:
  // Stops converting once `max_lines` lines are complete (drawing that shows only the first rows
  // need not convert the rest); the rest of the text is ignored.
  explicit AnsiConverter(size_t max_lines = std::numeric_limits<size_t>::max());

  // Converts the next piece of the text.
  void feed(std::string_view bytes);
  // The text has ended: a UTF-8 sequence cut at its end becomes U+FFFD.
  void finish();
  // Ends the open line where the text stands, as a line feed would (a bound on one line).
  void break_line();
  // Bytes fed so far; lines().source() counts in these.
  std::uint64_t fed() const { return fed_; }

  // The converted lines: the complete ones and the open one.
  const StyledLines& lines() const { return lines_; }
  // Kept lines that belong to the text: the complete ones, then the open one when it counts (it
  // has text, or something other than a line feed came last; see the header comment). Line
  // lines().size() of these is the open line.
  size_t line_count() const;
  LineView line(size_t i) const;

 private:
  enum class State : std::uint8_t { Ground, Escape, EscapeIntermediate, Csi, String, StringEscape };

  size_t ground(std::string_view bytes, size_t i);
  void text_run(std::string_view run);
  void append_text(std::string_view valid_utf8);
  void tab();
  void newline(std::uint64_t next_source);
  void sgr(std::string_view params);

  StyledLines lines_;
  Style style_;
  State state_ = State::Ground;
  bool osc_ = false;          // the String state is an OSC string (BEL ends it too)
  bool sgr_params_ = true;    // the CSI parameters so far can be SGR parameters
  std::string csi_params_;    // the CSI parameters so far (up to 1 KiB)
  std::string utf8_pending_;  // the start of a UTF-8 sequence cut at the end of the last piece
  bool ended_with_newline_ = false;
  bool full_ = false;
  size_t max_lines_;
  std::uint64_t fed_ = 0;
  // The width of the open line's text before `measured_offset_` (a grapheme boundary), so that a
  // tab measures only what came since the last one.
  size_t measured_offset_ = 0;
  size_t measured_width_ = 0;
};

// Converts the whole of `bytes`, stopping after `max_lines` lines.
Text ansi_to_text(std::string_view bytes, size_t max_lines = std::numeric_limits<size_t>::max());

}  // namespace kov::tui::term
