#pragma once
// The guard between a foreground job's bytes and the emulator library. The library (libvterm
// 0.1.4, the version Debian 12 ships) trusts what it is fed: a control sequence with more
// parameters than it holds overwrites its own state, a C1 control written as UTF-8 moves the
// cursor off the left edge, a wide character on a screen one column wide is written past its
// row, a long string or run of text in one write overflows the stack, and combining marks pile
// up on one character without end. The guard reads the bytes as the library does and passes on
// only what it handles safely; a well-formed program's output keeps its meaning.
//
// Text
// - Passes on as valid UTF-8: each invalid sequence becomes U+FFFD, as the library shows it; a
//   sequence cut short by a control is invalid.
// - C1 controls written as UTF-8 (U+0080 to U+009F) are dropped.
// - On a screen one column wide, a character the library draws wide becomes U+FFFD.
// - With autowrap off (CSI ? 7 l), a wide character with fewer than two columns left on the
//   cursor's row is dropped with its marks: the library would still take it to the next row
//   (scrolling at the bottom) and write it there. The guard asks the library for the cursor
//   before each wide character while autowrap is off.
// - A character keeps at most 5 combining marks, as many as a cell shows; further ones are
//   dropped until the next character.
// Control sequences (CSI)
// - Each parameter value above 65535 is cut to 65535 (the library's arithmetic on larger ones
//   overflows).
// - The library holds 16 parameters and sub-parameters. An SGR with more is split into several,
//   between attributes; a mode change (SM, RM, DECSET, DECRST) with more is split between modes;
//   any other sequence is cut to its first 16, which are all the library reads of it.
// - Left out of an SGR: an attribute of more than 16 parameters, and an extended colour (38,
//   48) that ends the sequence before its palette, which the library would read from past the
//   end.
// - Faint (SGR 2), which the library ignores, is passed on as the first alternative font (SGR
//   11), which the library keeps in its pen, saves and restores with the cursor and reports to
//   the emulator in its place among the glyphs; the fonts (SGR 10 to 19), which cells do not
//   show, are passed on as SGR 2. An SGR that ends in normal intensity (22) is followed by SGR
//   10, as 22 turns faint off but leaves the font.
// - Dropped whole: a sequence of more than 256 parameters, or of more than 15 leader or 15
//   intermediate bytes (more than the library keeps).
// - Insert mode (SM / RM 4) and autowrap (DECSET / DECRST 7) are followed here, and reset as the
//   library resets them (ESC c, CSI ! p). In insert mode the library moves the rest of the row
//   one column for each glyph, also for a wide one; the emulator moves it the other column and
//   reads insert_mode() while the library writes: the guard feeds the library what came before
//   each change of insert mode, so all it is fed at once was sent in one mode.
// Escape sequences
// - One with intermediate bytes that ends in '[', ']' or 'P' is dropped: the library would read
//   it as the start of a control sequence or string, and the text after it as its contents.
// - REP (CSI b) repeats the library's last glyph; the library loops forever when that glyph has
//   no width or when it drew none yet. A character's glyph takes its columns. Combining marks
//   join it when the library reads them in the character's run of text, or later while its
//   cursor still stands right after the glyph; otherwise it draws them alone, a glyph of no
//   width, and leaves its cursor on them. So they are drawn alone after anything but text, and
//   after a character that reached the last column of its row (where the cursor stays on it,
//   with the wrap pending or autowrap off) when they come in a run of their own (once a charset
//   is selected, text of 7 bits and the rest are separate runs; a later write is a new run). A
//   repeat therefore passes on only after a character; when marks followed it, the guard asks
//   the library whether the cell under its cursor holds a mark drawn alone, and drops the repeat
//   if so, or if a control, a sequence or a resize came between the marks and the repeat (the
//   cursor may have left them). The count of a repeat of a wide character is cut to an even
//   number of the columns left on the cursor's row (dropped when that is none): the library
//   counts columns and writes the second half of a copy that starts in the row's last column
//   past the row.
// - A line of double width or height (ESC # 3, 4, 6) is dropped on a screen one column wide,
//   where the library would give it no columns and then write before its tab stops.
// - A full reset (ESC c) is followed by CSI ? 5 l: the library leaves reverse video (DECSCNM) on
//   through a reset.
// - ESC 8 restores the saved cursor as it was: off the screen if the screen has lost rows or
//   columns since, where a line attribute then writes past the library's rows. The library is
//   fed ESC 8 at the end of a write, and its cursor is then moved onto the screen (to the
//   nearest row and column), as terminals keep a restored cursor.
// Strings
// - OSC and DCS strings pass on whole up to 4096 bytes and are dropped whole beyond. SOS, PM and
//   APC strings, whose contents the library would print as text, are dropped.
// - A settings query (DCS $ q) passes on only for a setting the library reports (SGR, scrolling
//   region, margins, cursor style, protection): for any other it forms its reply from a bad
//   address.
// Everywhere
// - Controls inside a sequence act at once, as in the library. NUL, DEL, CAN and SUB are not
//   passed on (the library does nothing with them); CAN and SUB cancel a sequence.
// - A sequence broken by a byte that cannot appear in it is dropped with that byte, as the
//   library drops it; an ESC followed by a byte above 0x7e is dropped and the byte read as text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kov::tui {

class SequenceGuard {
 public:
  // What the guard asks of the library's cursor.
  struct LibraryCursor {
    std::uint32_t columns_left = 0;    // from the cursor to the end of its row
    bool on_mark_drawn_alone = false;  // the cell under it holds a combining mark drawn alone
  };
  // Feeds the library `passed_on` (what the guard passed on so far) and clears it, brings the
  // library's cursor onto the screen if it stands off it, and reports the cursor. The guard
  // calls it only before it passes on a repeat of a wide character or of a character with marks,
  // a wide character while autowrap is off or a change of insert mode, and after it passes on
  // ESC 8.
  using FeedLibrary = std::function<LibraryCursor(std::string& passed_on)>;

  explicit SequenceGuard(FeedLibrary feed_library) : feed_library_(std::move(feed_library)) {}

  // The width of the screen behind the library (at least 1), set at first and on each resize.
  void set_columns(std::uint16_t columns);

  // Appends to `out` what the library may be fed of `bytes`, which continue the bytes of the
  // earlier calls. A sequence or character not yet complete is held for the next call; a
  // sequence is always passed on whole, in one call. `out` grows by at most three times the
  // size of `bytes` plus 8 KiB.
  void filter(std::string_view bytes, std::string& out);

  // Whether the bytes the library is being fed were sent in insert mode.
  bool insert_mode() const { return insert_mode_; }

 private:
  enum class State : std::uint8_t { Ground, Escape, ControlSequence, String, StringEscape };
  enum class Phase : std::uint8_t { Leader, Parameters, Intermediates };

  struct Parameter {
    std::uint32_t value = 0;
    bool present = false;  // digits were given
    bool more = false;     // followed by ':', a sub-parameter
  };

  std::size_t text_run(std::string_view bytes, std::size_t at, std::string& out);
  void text_byte(unsigned char byte, std::string& out);
  void end_partial_character(std::string& out);
  void character(std::string_view encoded, std::string& out);
  void replacement(std::string& out);
  void drew_character(bool wide = false);
  bool drew_mark();
  void cursor_may_have_moved();
  void sequence_byte(unsigned char byte, std::string& out);
  void escape_byte(unsigned char byte, std::string& out);
  void control_sequence_byte(unsigned char byte, std::string& out);
  void keep(std::string& bytes, unsigned char byte);
  void string_byte(unsigned char byte);
  void start_escape();
  void start_string(char introducer, bool kept);
  void end_string(std::string& out);
  void end_control_sequence(char final_byte, std::string& out);
  void follow_modes(bool set, std::string& out);
  void set_insert_mode(bool on, std::string& out);
  void reset_modes(std::string& out);
  bool carry_faint_as_font();
  void write_sgr(std::string& out) const;
  void write_repeat(std::string& out);
  bool settings_query_unknown_to_library() const;
  std::size_t sgr_attribute_length(std::size_t at) const;
  void write_control_sequence(std::size_t first, std::size_t end, char final_byte,
                              std::string& out) const;

  FeedLibrary feed_library_;
  State state_ = State::Ground;
  bool one_column_ = false;
  // Text
  std::string partial_;           // the first bytes of a UTF-8 sequence not yet complete
  unsigned marks_ = 0;            // combining marks since the last character
  bool after_character_ = false;  // nothing but text passed on since the last character
  // Whether the library's last glyph takes a column: REP repeats that glyph, and loops forever
  // on one of no width (a combining mark drawn alone) or when none was drawn yet.
  bool last_glyph_has_width_ = false;
  bool last_glyph_wide_ = false;
  // Marks followed the last character with nothing but text between: the library joined them
  // to it or drew them alone, which the cell under its cursor tells until the cursor moves.
  bool marks_unsettled_ = false;
  // Modes
  bool insert_mode_ = false;
  bool autowrap_ = true;
  // Escape and control sequences
  Phase phase_ = Phase::Leader;
  std::string leader_;
  std::string intermediates_;
  std::vector<Parameter> parameters_;
  bool overflow_ = false;  // the sequence is dropped whole
  // Strings
  char string_introducer_ = 0;
  bool string_kept_ = false;
  std::string string_;
};

}  // namespace kov::tui
