/*
 * Lays out styled text top to bottom, cutting or wrapping each line to the area, and counts the
 * rows a line takes. Each line is first flattened into one text with style runs, which both the
 * cutting and the wrapping read. The scroll count is used up row by row across lines, so a wrapped
 * line can start partly scrolled off.
 */
#include "tui/term/line_wrap.h"
#include "tui/term/unicode.h"
#include "tui/term/widgets.h"

namespace kov::tui::term {
namespace {

// One line's spans as one text with a run per span, each run in the span's style patched over
// `base` (the text's and the line's styles).
struct FlatLine {
  std::string text;
  std::vector<StyleRun> runs;

  // Points into this object, so it holds only until the next assign.
  LineView view() const { return LineView{text, runs}; }

  void assign(const Line& line, const Style& base) {
    text.clear();
    runs.clear();
    for (const Span& span : line.spans) {
      // An empty span would put its run at the next run's offset or at the text's end, breaking
      // the rule that offsets ascend and stay below the text's length.
      if (span.content.empty()) continue;
      runs.push_back(StyleRun{static_cast<std::uint32_t>(text.size()), base.patch(span.style)});
      text += span.content;
    }
  }
};

// Calls f(grapheme, style) for the graphemes of `line` that fit in `width` columns from its
// start; returns the columns they take.
template <class F>
unsigned for_each_fitting(LineView line, std::uint16_t width, F&& f) {
  unsigned used = 0;
  for (size_t i = 0; i < line.runs.size(); ++i) {
    const size_t begin = line.runs[i].offset;
    const size_t end = i + 1 < line.runs.size() ? line.runs[i + 1].offset : line.text.size();
    std::string_view rest = line.text.substr(begin, end - begin);
    while (!rest.empty()) {
      const Grapheme g = next_grapheme(rest);
      rest.remove_prefix(g.length);
      if (g.width == 0) continue;
      // Stops at the first grapheme that does not fit, even if a narrower one follows: with width
      // 5 and 4 used, a grapheme of width 2 ends the line at 4.
      if (used + g.width > width) return used;
      used += g.width;
      f(g.symbol, line.runs[i].style);
    }
  }
  return used;
}

}  // namespace

void render(const Paragraph& paragraph, Rect area, Buffer& buffer) {
  area = area.intersection(buffer.area());
  buffer.set_style(area, paragraph.style);
  if (area.is_empty()) return;
  std::uint16_t y = area.top();
  size_t skip = paragraph.scroll;
  FlatLine flat;
  for (const Line& line : paragraph.text.lines) {
    if (y >= area.bottom()) break;
    flat.assign(line, paragraph.text.style.patch(line.style));
    const LineView view = flat.view();
    const Alignment align = line.alignment.value_or(paragraph.alignment);
    if (!paragraph.wrap) {
      if (skip > 0) {
        --skip;
        continue;
      }
      std::uint16_t x = area.left();
      if (align == Alignment::Center) {
        const unsigned width =
            for_each_fitting(view, area.width, [](std::string_view, const Style&) {});
        // The measured width never exceeds the area's, so the difference cannot wrap. An odd
        // column goes to the right: 10 - 5 leaves 2 before the text.
        x = std::uint16_t(x + (area.width - width) / 2);
      }
      for_each_fitting(view, area.width, [&](std::string_view g, const Style& style) {
        x = buffer.set_string(x, y, g, style);
      });
      ++y;
      continue;
    }
    LineWrap wrap(area.width);
    // Rows still to be skipped count too, as they must be found before those shown; the rest of a
    // long line is not wrapped.
    wrap.extend(view, true, skip + (area.bottom() - y));
    for (size_t row = 0; row < wrap.rows().size() && y < area.bottom(); ++row) {
      if (skip > 0) {
        --skip;
        continue;
      }
      std::uint16_t x = area.left();
      if (align == Alignment::Center) {
        x = std::uint16_t(x + (area.width - wrap.rows()[row].width) / 2);
      }
      // The runs already include the paragraph text's and the line's styles, so the base is empty.
      wrap.draw_row(view, row, x, y, Style{}, buffer);
      ++y;
    }
  }
}

// An empty line still takes one row when wrapped.
size_t line_rows(const Line& line, uint16_t width, bool wrap) {
  if (!wrap) return 1;
  FlatLine flat;
  flat.assign(line, Style{});
  LineWrap lines(width);
  lines.finish(flat.view(), true);
  return lines.rows().size();
}

}  // namespace kov::tui::term
