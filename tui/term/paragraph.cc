#include "common/white_space.h"
#include "tui/term/unicode.h"
#include "tui/term/widgets.h"

namespace kov::tui::term {
namespace {

struct Piece {
  std::string_view grapheme;
  unsigned width;
  bool space;
  const Style* style;
};

bool starts_with_white_space(std::string_view g) {
  size_t len = 0;
  return common::is_white_space(common::decode_code_point(g, 0, &len));
}

// Splits `line` into drawable graphemes with their styles (kept in `styles`).
void collect(const Line& line, const Style& text_style, std::vector<Style>& styles,
             std::vector<Piece>& pieces) {
  styles.clear();
  pieces.clear();
  styles.reserve(line.spans.size());
  Style line_style = text_style.patch(line.style);
  for (const Span& span : line.spans) styles.push_back(line_style.patch(span.style));
  for (size_t i = 0; i < line.spans.size(); ++i) {
    for_each_grapheme(line.spans[i].content, [&](std::string_view g, unsigned w) {
      if (w == 0) return;
      pieces.push_back(
          Piece{g, w, g.size() == 1 ? g[0] == ' ' : starts_with_white_space(g), &styles[i]});
    });
  }
}

// Breaks `pieces` into rows of at most `width` columns and calls emit(row, row_width) for each;
// stops as soon as emit returns false. Returns false when stopped.
template <class Emit>
bool wrap(const std::vector<Piece>& pieces, unsigned width, Emit&& emit) {
  std::vector<Piece> row;
  unsigned row_w = 0;
  bool stopped = false;
  auto new_row = [&] {
    if (!emit(row, row_w)) stopped = true;
    row.clear();
    row_w = 0;
  };
  auto flow = [&](const Piece& p) {
    if (p.width > width) return;
    if (row_w + p.width > width) new_row();
    row.push_back(p);
    row_w += p.width;
  };
  const size_t n = pieces.size();
  size_t i = 0;
  while (i < n && pieces[i].space && !stopped) flow(pieces[i++]);
  while (i < n && !stopped) {
    size_t j = i;
    unsigned ws_w = 0;
    while (j < n && pieces[j].space) ws_w += pieces[j++].width;
    if (j == n) {
      while (i < n && !stopped) flow(pieces[i++]);
      break;
    }
    size_t k = j;
    unsigned word_w = 0;
    while (k < n && !pieces[k].space) word_w += pieces[k++].width;
    if (row_w + ws_w + word_w <= width) {
      for (size_t m = i; m < k; ++m) row.push_back(pieces[m]);
      row_w += ws_w + word_w;
    } else {
      for (size_t m = i; m < j && row_w + pieces[m].width <= width; ++m) {
        row.push_back(pieces[m]);
        row_w += pieces[m].width;
      }
      if (word_w > width) {
        for (size_t m = j; m < k && !stopped; ++m) flow(pieces[m]);
      } else {
        if (row_w > 0) new_row();
        for (size_t m = j; m < k; ++m) row.push_back(pieces[m]);
        row_w += word_w;
      }
    }
    i = k;
  }
  if (stopped) return false;
  return emit(row, row_w);
}

}  // namespace

void render(const Paragraph& paragraph, Rect area, Buffer& buffer) {
  area = area.intersection(buffer.area());
  buffer.set_style(area, paragraph.style);
  if (area.is_empty()) return;
  uint16_t y = area.top();
  size_t skip = paragraph.scroll;
  std::vector<Style> styles;
  std::vector<Piece> pieces;
  for (const Line& line : paragraph.text.lines) {
    if (y >= area.bottom()) break;
    collect(line, paragraph.text.style, styles, pieces);
    Alignment align = line.alignment.value_or(paragraph.alignment);
    auto draw_row = [&](const std::vector<Piece>& row, unsigned row_w) {
      if (skip > 0) {
        --skip;
        return true;
      }
      if (y >= area.bottom()) return false;
      uint16_t x = area.left();
      if (align == Alignment::Center) x = uint16_t(x + (area.width - row_w) / 2);
      for (const Piece& p : row) x = buffer.set_string(x, y, p.grapheme, *p.style);
      ++y;
      return y < area.bottom();
    };
    if (paragraph.wrap) {
      wrap(pieces, area.width, draw_row);
    } else {
      unsigned row_w = 0;
      size_t keep = 0;
      while (keep < pieces.size() && row_w + pieces[keep].width <= area.width) {
        row_w += pieces[keep++].width;
      }
      pieces.resize(keep);
      draw_row(pieces, row_w);
    }
  }
}

size_t line_rows(const Line& line, uint16_t width, bool wrap) {
  if (!wrap) return 1;
  std::vector<Style> styles;
  std::vector<Piece> pieces;
  collect(line, Style{}, styles, pieces);
  size_t rows = 0;
  ::kov::tui::term::wrap(pieces, width, [&](const std::vector<Piece>&, unsigned) {
    ++rows;
    return true;
  });
  return rows;
}

}  // namespace kov::tui::term
