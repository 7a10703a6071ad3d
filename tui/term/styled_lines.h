#pragma once
// Lines of styled text kept compactly, for text that grows at its end (a job's output): the text
// of all lines in one buffer, the style changes of all lines in another and one small entry per
// line, so a million lines are a few allocations, not millions.
// The last line stays open for more text until end_line. Each line also remembers where it began
// in the text it was made from (its source: a job's bytes, escape sequences and all).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tui/term/style.h"
#include "tui/term/text.h"

namespace kov::tui::term {

// The style of a line's text from `offset` (bytes into the line) up to the next run; text before
// a line's first run has the default style.
struct StyleRun {
  std::uint32_t offset = 0;
  Style style;
  friend bool operator==(const StyleRun&, const StyleRun&) = default;
};

// One line: its text and its style runs, in ascending offsets, each below the text's length.
struct LineView {
  std::string_view text;
  std::span<const StyleRun> runs;
};

// The line as spans, one per run (and one before the first run when it does not start the text).
Line to_line(LineView line);

class StyledLines {
 public:
  // Complete lines kept; the open line is not counted.
  size_t size() const { return starts_.size(); }
  // Complete line `i` (i < size()).
  LineView line(size_t i) const;
  // The line still open for text (empty after end_line).
  LineView open_line() const;
  // Where line `i` (i == size(): the open line) began in the source.
  std::uint64_t source(size_t i) const;

  // Appends `text` to the open line in `style`; a style other than the last one starts a run.
  void append(std::string_view text, const Style& style);
  // The open line becomes the last complete line; a new, empty one opens, beginning at
  // `next_source` in the source.
  void end_line(std::uint64_t next_source);
  // Empty again, memory given back.
  void clear();

  // Bytes of text and number of runs held, the open line's included.
  size_t text_bytes() const { return text_.size(); }
  size_t run_count() const { return runs_.size(); }

 private:
  // Where a line starts in text_ and runs_, and in the source.
  struct Start {
    size_t text = 0;
    size_t run = 0;
    std::uint64_t source = 0;
  };
  LineView view(Start begin, Start end) const;
  Start end_of_all() const;

  std::string text_;
  std::vector<StyleRun> runs_;
  std::vector<Start> starts_;  // of the complete lines
  Start open_;
};

}  // namespace kov::tui::term
