#pragma once
// Styled text: a Span is a run of text in one style, a Line a row of spans, a Text a list of
// lines. Styles nest: a span's style patches its line's, which patches its text's, which patches
// the widget's base style.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/term/style.h"

namespace kov::tui::term {

enum class Alignment { Left, Center };

struct Span {
  std::string content;
  Style style;

  Span() = default;
  Span(std::string text, Style s = {}) : content(std::move(text)), style(s) {}
  Span(const char* text, Style s = {}) : content(text), style(s) {}
};

struct Line {
  std::vector<Span> spans;
  Style style;
  std::optional<Alignment> alignment;  // absent: the widget's alignment

  Line() = default;
  Line(std::vector<Span> s, Style st = {}) : spans(std::move(s)), style(st) {}
  Line(Span s) { spans.push_back(std::move(s)); }
  Line(std::string text, Style s = {}) { spans.emplace_back(std::move(text), s); }
  Line(const char* text, Style s = {}) { spans.emplace_back(text, s); }

  Line& centered() {
    alignment = Alignment::Center;
    return *this;
  }
  // Display width of all spans.
  size_t width() const;
};

struct Text {
  std::vector<Line> lines;
  Style style;

  Text() = default;
  Text(std::vector<Line> l, Style s = {}) : lines(std::move(l)), style(s) {}
  Text(Line l) { lines.push_back(std::move(l)); }
  // One line per "\n"-separated piece (a final "\n" ends the last line without adding one).
  static Text raw(std::string_view text, Style s = {});
};

}  // namespace kov::tui::term
