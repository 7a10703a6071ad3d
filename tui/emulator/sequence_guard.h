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
// - Dropped whole: a sequence of more than 256 parameters, or of more than 15 leader or 15
//   intermediate bytes (more than the library keeps).
// Escape sequences
// - One with intermediate bytes that ends in '[', ']' or 'P' is dropped: the library would read
//   it as the start of a control sequence or string, and the text after it as its contents.
// - REP (CSI b) passes on only after a character that takes a column: the library repeats the
//   last glyph it drew and loops forever when it drew none yet or when that glyph has no width
//   (a combining mark drawn alone). A combining mark that follows anything but text counts as
//   drawn alone. The count of a repeat of a wide character is cut to an even number of the
//   columns left on the cursor's row (dropped when that is none): the library counts columns and
//   writes the second half of a copy that starts in the row's last column past the row.
// Strings
// - OSC and DCS strings pass on whole up to 4096 bytes and are dropped whole beyond. SOS, PM and
//   APC strings, whose contents the library would print as text, are dropped.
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
  // How many columns are left on the cursor's row, from the cursor to the end of the row, once
  // the library has been fed `passed_on` (what the guard passed on so far), which the function
  // feeds it and clears. The guard asks only before it passes on the repeat of a wide character.
  using ColumnsLeft = std::function<std::uint32_t(std::string& passed_on)>;

  explicit SequenceGuard(ColumnsLeft columns_left) : columns_left_(std::move(columns_left)) {}

  // The width of the screen behind the library (at least 1).
  void set_columns(std::uint16_t columns) { one_column_ = columns <= 1; }

  // Appends to `out` what the library may be fed of `bytes`, which continue the bytes of the
  // earlier calls. A sequence or character not yet complete is held for the next call; a
  // sequence is always passed on whole, in one call. `out` grows by at most three times the
  // size of `bytes` plus 8 KiB.
  void filter(std::string_view bytes, std::string& out);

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
  void sequence_byte(unsigned char byte, std::string& out);
  void escape_byte(unsigned char byte, std::string& out);
  void control_sequence_byte(unsigned char byte, std::string& out);
  void keep(std::string& bytes, unsigned char byte);
  void string_byte(unsigned char byte);
  void start_escape();
  void start_string(char introducer, bool kept);
  void end_string(std::string& out);
  void end_control_sequence(char final_byte, std::string& out);
  void write_sgr(std::string& out) const;
  void write_wide_repeat(std::string& out);
  std::size_t sgr_attribute_length(std::size_t at) const;
  void write_control_sequence(std::size_t first, std::size_t end, char final_byte,
                              std::string& out) const;

  ColumnsLeft columns_left_;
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
