#pragma once
// Word wrapping of one line of styled text into rows of a given width, as a wrapping paragraph
// lays it out: words move whole to the next row; a word wider than a row starts where it is and
// is broken between graphemes; white space at the start of the line is kept (it fills rows and
// goes on to the next); white space at a break stays on the row as far as it fits and the rest
// is dropped; white space at the end of the line is kept like leading space. Each run of the line
// is cut into graphemes on its own; graphemes of width 0 take no room, and a grapheme wider than
// the row is never drawn.
//
// A LineWrap finds the rows of one line lazily, only as many as it is asked for, and goes on from
// where it stopped, also after more text came at the line's end: a line of megabytes costs only
// the rows shown, and a line that grows (the last line of a job's output) is wrapped in
// proportion to what it gained. Runs of graphemes that take no room (zero-width ones; white space
// that a row cannot hold) are passed over once: what was passed is remembered, and drawing jumps
// over it. While a line can still grow, white space at its end is laid out as at a break (what
// the row cannot hold is dropped): nothing follows the open line, so the same cells show, and
// once the line is complete it is laid out again with that white space kept.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tui/term/buffer.h"
#include "tui/term/style.h"
#include "tui/term/styled_lines.h"

namespace kov::tui::term {

// One row: the bytes [begin, end) of the line's text, less the dropped white space of the wrap's
// gaps, taking `width` columns.
struct WrapRow {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint16_t width = 0;
  friend bool operator==(const WrapRow&, const WrapRow&) = default;
};

class LineWrap {
 public:
  explicit LineWrap(std::uint16_t width = 0) : width_(width) {}

  std::uint16_t width() const { return width_; }

  // Finds rows of `line` until at least `rows` are known or the line's end is reached. `line` is
  // the line this wrap was made for, the same text or that text with more at its end; `complete`
  // says that no more can come.
  void extend(LineView line, bool complete, size_t rows);
  // All rows of the line as it is now (extend up to its end).
  void finish(LineView line, bool complete) { extend(line, complete, SIZE_MAX); }

  // The rows found so far.
  const std::vector<WrapRow>& rows() const { return rows_; }
  // Whether rows() reaches the end of the text last given.
  bool at_end() const { return at_end_; }

  // Draws row `row` (of rows()) of `line` from (x, y): each grapheme in `base` patched with its
  // run's style.
  void draw_row(LineView line, size_t row, std::uint16_t x, std::uint16_t y, const Style& base,
                Buffer& buffer) const;

 private:
  enum class Phase : std::uint8_t { Leading, Unit, LongWord };
  struct Gap {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };
  // Where wrapping stands: the next byte to look at, the row being filled and the rows done.
  struct State {
    std::uint32_t pos = 0;
    Phase phase = Phase::Leading;
    bool row_empty = true;
    std::uint32_t row_begin = 0;
    std::uint32_t row_end = 0;
    std::uint16_t row_width = 0;
    std::uint32_t gap_from = 0;  // dropped white space before the next piece, when has_gap
    bool has_gap = false;
    size_t rows = 0;
    size_t gaps = 0;
  };
  struct Piece {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint16_t width = 0;
    bool space = false;
  };

  // Graphemes in [begin, end) are all of one kind and no text appended can change them; `begin`
  // and `end` are grapheme boundaries.
  struct Passed {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };

  void run(LineView line, bool complete, size_t rows);
  void unit(LineView line, bool complete);
  // The next grapheme of width > 0 at or after `from` (its begin moves past those of width 0),
  // or none at the end.
  bool next_piece(LineView line, std::uint32_t from, Piece& piece) const;
  // The next grapheme at or after `from` that is neither of width 0 nor white space, or none.
  bool next_word_piece(LineView line, std::uint32_t from, Piece& piece) const;
  // The next grapheme at or after `from` of width > 0 that is not white space when `skip_space`;
  // what it passes over goes into `passed`, to be jumped over the next time.
  bool scan(LineView line, std::uint32_t from, bool skip_space, Passed& passed, Piece& piece) const;
  void push(const Piece& piece);
  void flow(const Piece& piece);
  void new_row();
  void end_of_text();
  void mark_checkpoint();

  std::uint16_t width_;
  std::vector<WrapRow> rows_;
  std::vector<Gap> gaps_;
  std::vector<Piece> spaces_;  // scratch: the white space of the unit being placed
  State state_;
  State checkpoint_;  // the last state that nothing appended to the text can change
  std::uint32_t text_size_ = 0;
  bool complete_ = false;
  bool at_end_ = false;
  mutable Passed zero_width_;  // graphemes of width 0
  mutable Passed blank_;       // white space and graphemes of width 0
};

}  // namespace kov::tui::term
