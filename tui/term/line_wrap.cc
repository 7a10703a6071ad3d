#include "tui/term/line_wrap.h"

#include <algorithm>
#include <iterator>

#include "common/white_space.h"
#include "tui/term/unicode.h"

namespace kov::tui::term {
namespace {

bool starts_with_white_space(std::string_view g) {
  size_t len = 0;
  return common::is_white_space(common::decode_code_point(g, 0, &len));
}

bool is_space(const Grapheme& g) {
  return g.symbol.size() == 1 ? g.symbol[0] == ' ' : starts_with_white_space(g.symbol);
}

// The end of the run that holds byte `pos` (graphemes never cross it).
std::uint32_t run_end(LineView line, std::uint32_t pos) {
  auto next =
      std::upper_bound(line.runs.begin(), line.runs.end(), pos,
                       [](std::uint32_t at, const StyleRun& run) { return at < run.offset; });
  return next == line.runs.end() ? static_cast<std::uint32_t>(line.text.size()) : next->offset;
}

}  // namespace

bool LineWrap::scan(LineView line, std::uint32_t from, bool skip_space, Passed& passed,
                    Piece& piece) const {
  const auto n = static_cast<std::uint32_t>(line.text.size());
  // What this scan passes, from where it started (or from where an earlier scan it joins started).
  std::uint32_t begin = from;
  std::uint32_t pos = from;
  if (passed.begin <= pos && pos < passed.end) {
    begin = passed.begin;
    pos = passed.end;
  }
  std::uint32_t last = pos;  // the start of the last grapheme passed
  std::uint32_t end = pos < n ? run_end(line, pos) : n;
  while (pos < n) {
    if (pos == passed.begin && passed.end > pos) {
      pos = passed.end;
      continue;
    }
    if (pos >= end) end = run_end(line, pos);
    const Grapheme g = next_grapheme(line.text.substr(pos, end - pos));
    const auto next = static_cast<std::uint32_t>(pos + g.length);
    const bool space = g.width > 0 && is_space(g);
    if (g.width > 0 && !(skip_space && space)) {
      // A grapheme follows those passed: none of them can change any more. (Of two stretches
      // passed apart, the later one is kept.)
      if (pos > begin && pos >= passed.end) passed = Passed{begin, pos};
      piece = Piece{pos, next, static_cast<std::uint16_t>(g.width), space};
      return true;
    }
    last = pos;
    pos = next;
  }
  // At the end of the text the last grapheme passed can still grow.
  if (last > begin && last >= passed.end) passed = Passed{begin, last};
  return false;
}

bool LineWrap::next_piece(LineView line, std::uint32_t from, Piece& piece) const {
  return scan(line, from, false, zero_width_, piece);
}

bool LineWrap::next_word_piece(LineView line, std::uint32_t from, Piece& piece) const {
  return scan(line, from, true, blank_, piece);
}

void LineWrap::push(const Piece& piece) {
  if (state_.row_empty) {
    state_.row_begin = piece.begin;
    state_.row_empty = false;
  } else if (state_.has_gap) {
    gaps_.push_back(Gap{state_.gap_from, piece.begin});
  } else if (piece.begin > state_.row_end) {
    gaps_.push_back(Gap{state_.row_end, piece.begin});  // graphemes of width 0, drawn as nothing
  }
  state_.has_gap = false;
  state_.row_end = piece.end;
  state_.row_width = static_cast<std::uint16_t>(state_.row_width + piece.width);
}

void LineWrap::flow(const Piece& piece) {
  if (piece.width > width_) return;
  if (state_.row_width + piece.width > width_) new_row();
  push(piece);
}

void LineWrap::new_row() {
  rows_.push_back(WrapRow{state_.row_begin, state_.row_end, state_.row_width});
  state_.row_empty = true;
  state_.row_begin = state_.row_end;
  state_.row_width = 0;
  state_.has_gap = false;
}

void LineWrap::end_of_text() {
  new_row();
  at_end_ = true;
}

// Called where a piece of width > 0 follows (so everything before it is settled), or when the line
// is complete: going on from here later gives the same rows.
void LineWrap::mark_checkpoint() {
  checkpoint_ = state_;
  checkpoint_.rows = rows_.size();
  checkpoint_.gaps = gaps_.size();
}

void LineWrap::extend(LineView line, bool complete, size_t rows) {
  const auto size = static_cast<std::uint32_t>(line.text.size());
  if (size < text_size_) *this = LineWrap(width_);
  if ((size != text_size_ || complete != complete_) && at_end_) {
    // More text came, or the line is complete: what was placed as the line's end may move.
    state_ = checkpoint_;
    rows_.resize(checkpoint_.rows);
    gaps_.resize(checkpoint_.gaps);
    at_end_ = false;
  }
  text_size_ = size;
  complete_ = complete;
  if (!at_end_) run(line, complete, rows);
}

void LineWrap::run(LineView line, bool complete, size_t rows) {
  const auto n = static_cast<std::uint32_t>(line.text.size());
  for (;;) {
    // Stop only where going on later gives the same rows: a word that reached the end of the
    // text may still grow.
    Piece ahead;
    if (rows_.size() >= rows &&
        (complete ||
         (state_.phase == Phase::Unit ? next_piece(line, state_.pos, ahead) : state_.pos < n))) {
      return;
    }
    if (state_.phase == Phase::Unit) {
      unit(line, complete);
      if (at_end_) return;
      continue;
    }
    // Leading white space, or a word wider than the row: grapheme by grapheme.
    Piece piece;
    if (!next_piece(line, state_.pos, piece)) {
      if (complete) mark_checkpoint();
      state_.pos = n;
      end_of_text();
      return;
    }
    mark_checkpoint();
    if (piece.space != (state_.phase == Phase::Leading)) {
      state_.pos = piece.begin;
      state_.phase = Phase::Unit;
      continue;
    }
    flow(piece);
    state_.pos = piece.end;
  }
}

// White space and the word after it, placed together.
void LineWrap::unit(LineView line, bool complete) {
  spaces_.clear();
  unsigned spaces_width = 0;
  const std::uint32_t start = state_.pos;
  Piece piece;
  bool have = next_piece(line, state_.pos, piece);
  if (have || complete) mark_checkpoint();
  // The white space: as much as the row has room for and one more; past that only where it ends
  // matters, since a row cannot hold the rest.
  const unsigned room = width_ - state_.row_width;
  while (have && piece.space) {
    spaces_.push_back(piece);
    spaces_width += piece.width;
    have = spaces_width > room ? next_word_piece(line, piece.end, piece)
                               : next_piece(line, piece.end, piece);
  }
  if (!have && complete) {
    // White space at the end of the line is kept like leading space.
    state_.phase = Phase::Leading;
    state_.pos = start;
    return;
  }
  if (!have) {
    // The line can still grow: its white space is placed as at a break, the rest dropped.
    for (const Piece& space : spaces_) {
      if (state_.row_width + space.width > width_) break;
      push(space);
    }
    state_.pos = static_cast<std::uint32_t>(line.text.size());
    end_of_text();
    return;
  }
  const Piece first = piece;
  unsigned word_width = 0;
  std::uint32_t word_end = first.begin;
  bool wider_than_row = false;
  while (have && !piece.space) {
    word_width += piece.width;
    word_end = piece.end;
    if (word_width > width_) {
      wider_than_row = true;
      break;
    }
    have = next_piece(line, piece.end, piece);
  }
  const Piece word{first.begin, word_end, static_cast<std::uint16_t>(word_width), false};
  if (!wider_than_row && state_.row_width + spaces_width + word_width <= width_) {
    for (const Piece& space : spaces_) push(space);
    push(word);
    state_.pos = word_end;
    return;
  }
  size_t kept = 0;
  for (; kept < spaces_.size() && state_.row_width + spaces_[kept].width <= width_; ++kept) {
    push(spaces_[kept]);
  }
  if (kept < spaces_.size()) {
    state_.has_gap = true;
    state_.gap_from = spaces_[kept].begin;
  }
  if (wider_than_row) {
    state_.phase = Phase::LongWord;
    state_.pos = first.begin;
    return;
  }
  if (state_.row_width > 0) new_row();
  push(word);
  state_.pos = word_end;
}

void LineWrap::draw_row(LineView line, size_t row, std::uint16_t x, std::uint16_t y,
                        const Style& base, Buffer& buffer) const {
  const WrapRow& r = rows_[row];
  auto gap = std::lower_bound(gaps_.begin(), gaps_.end(), r.begin,
                              [](const Gap& g, std::uint32_t at) { return g.end <= at; });
  std::uint32_t pos = r.begin;
  while (pos < r.end) {
    while (gap != gaps_.end() && gap->end <= pos) ++gap;
    if (gap != gaps_.end() && gap->begin <= pos) {
      pos = gap->end;  // dropped white space or graphemes of width 0: nothing to draw
      continue;
    }
    // The graphemes up to the end of the style run that holds `pos`, the next gap or the row's end.
    const auto run =
        std::upper_bound(line.runs.begin(), line.runs.end(), pos,
                         [](std::uint32_t at, const StyleRun& s) { return at < s.offset; });
    const Style style = run == line.runs.begin() ? base : base.patch(std::prev(run)->style);
    std::uint32_t stop = run == line.runs.end() ? r.end : std::min(run->offset, r.end);
    if (gap != gaps_.end()) stop = std::min(stop, gap->begin);
    while (pos < stop) {
      const Grapheme g = next_grapheme(line.text.substr(pos, stop - pos));
      if (g.width > 0 && g.width <= width_) x = buffer.set_string(x, y, g.symbol, style);
      pos += static_cast<std::uint32_t>(g.length);
    }
  }
}

}  // namespace kov::tui::term
