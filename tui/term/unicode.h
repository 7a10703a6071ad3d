#pragma once
// Display width and grapheme clusters, measured exactly as drawing measures them, so that
// hit-tests and layout agree with what is on screen.
//
// A grapheme's width is 2 for wide and emoji graphemes, 1 for the others (East Asian Ambiguous
// counts 1), and 0 for combining marks, joiners and other zero-width graphemes. A control
// character (C0, DEL, C1) is a grapheme of its own with width 0. Drawing never stores a grapheme
// of width 0 in a cell, so controls never reach the screen. Bytes that are not valid UTF-8 are
// one U+FFFD grapheme each (width 1).
//
// A grapheme cluster ends after kMaxGraphemeCodePoints code points at the latest: what would
// extend it further (combining marks without end) starts the next one, of width 0, which is not
// drawn. A cell thus holds at most that many code points, whatever a job prints.

#include <cstddef>
#include <string_view>

namespace kov::tui::term {

// The replacement character U+FFFD in UTF-8.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The most code points one grapheme cluster holds.
inline constexpr size_t kMaxGraphemeCodePoints = 32;

bool is_control(char32_t c);

// Width of one grapheme cluster (0, 1 or 2).
unsigned grapheme_width(std::string_view grapheme);

// Length in bytes of the grapheme cluster at the start of `text` (0 only for empty text), at most
// kMaxGraphemeCodePoints code points. An invalid byte is a cluster of length 1.
size_t next_grapheme_length(std::string_view text);

// One grapheme cluster at the start of a text: its length in bytes, its width and what drawing
// stores for it (the cluster itself, or kReplacement for an invalid byte).
struct Grapheme {
  size_t length = 0;
  unsigned width = 0;
  std::string_view symbol;
};

// The grapheme cluster at the start of `text`, which must not be empty.
inline Grapheme next_grapheme(std::string_view text) {
  unsigned char b = static_cast<unsigned char>(text[0]);
  // Printable ASCII followed by ASCII (or the end) is a whole cluster of width 1.
  if (b >= 0x20 && b < 0x7f && (text.size() == 1 || static_cast<unsigned char>(text[1]) < 0x80)) {
    return Grapheme{1, 1u, text.substr(0, 1)};
  }
  size_t len = next_grapheme_length(text);
  if (len == 1 && b >= 0x80) return Grapheme{1, 1u, kReplacement};
  std::string_view g = text.substr(0, len);
  return Grapheme{len, grapheme_width(g), g};
}

// Calls f(grapheme, width) for each grapheme cluster of `text` in order. An invalid byte is
// passed as kReplacement with width 1. Clusters are found one after another, each from where the
// last one ended, so the clusters after any cluster boundary are the same whether a text is
// walked from its start or from that boundary.
template <class F>
void for_each_grapheme(std::string_view text, F&& f) {
  size_t pos = 0;
  while (pos < text.size()) {
    Grapheme g = next_grapheme(text.substr(pos));
    f(g.symbol, g.width);
    pos += g.length;
  }
}

// Sum of the widths of the graphemes of `text`.
size_t display_width(std::string_view text);

}  // namespace kov::tui::term
