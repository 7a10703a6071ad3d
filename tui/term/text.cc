/*
 * Measures a line as the sum of its spans' widths and cuts raw text into lines.
 */
#include "tui/term/text.h"

#include "tui/term/unicode.h"

namespace kov::tui::term {

size_t Line::width() const {
  size_t w = 0;
  for (const Span& s : spans) w += display_width(s.content);
  return w;
}

Text Text::raw(std::string_view text, Style s) {
  Text t;
  t.style = s;
  size_t start = 0;
  while (start < text.size()) {
    // Empty pieces count: "a\n\nb" gives "a", "" and "b".
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    t.lines.emplace_back(std::string(text.substr(start, nl - start)));
    start = nl + 1;
  }
  return t;
}

}  // namespace kov::tui::term
