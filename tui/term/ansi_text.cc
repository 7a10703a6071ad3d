#include "tui/term/ansi_text.h"

#include <charconv>
#include <vector>

#include "common/utf8.h"
#include "common/white_space.h"
#include "tui/term/unicode.h"

namespace kov::tui::term {
namespace {

constexpr Color kNamed[] = {Color::Black, Color::Red,     Color::Green, Color::Yellow,
                            Color::Blue,  Color::Magenta, Color::Cyan,  Color::Gray};
constexpr Color kBright[] = {Color::DarkGray,    Color::LightRed,  Color::LightGreen,
                             Color::LightYellow, Color::LightBlue, Color::LightMagenta,
                             Color::LightCyan,   Color::White};

class Builder {
 public:
  explicit Builder(size_t max_lines) : max_lines_(max_lines) { text_.lines.emplace_back(); }

  bool full() const { return full_; }

  void text(std::string_view valid_utf8) {
    if (valid_utf8.empty()) return;
    Line& line = text_.lines.back();
    if (line.spans.empty() || !(line.spans.back().style == style_)) {
      line.spans.emplace_back(std::string(), style_);
    }
    line.spans.back().content.append(valid_utf8);
  }

  void tab() {
    size_t spaces = 8 - text_.lines.back().width() % 8;
    text(std::string_view("        ", spaces));
  }

  void newline() {
    if (text_.lines.size() >= max_lines_) {
      full_ = true;
      return;
    }
    text_.lines.emplace_back();
  }

  void sgr(std::string_view params);

  Text finish(bool ended_with_newline) {
    if (ended_with_newline && !full_ && text_.lines.size() > 1 &&
        text_.lines.back().spans.empty()) {
      text_.lines.pop_back();
    }
    if (text_.lines.size() == 1 && text_.lines[0].spans.empty()) text_.lines.clear();
    return std::move(text_);
  }

 private:
  void modifier(Modifier m, bool on) {
    style_ = on ? style_.add_modifier(m) : style_.remove_modifier(m);
  }

  Text text_;
  Style style_;
  size_t max_lines_;
  bool full_ = false;
};

// An SGR parameter group: a number with its ':' sub-parameters (an empty number is 0).
struct SgrGroup {
  unsigned n[6] = {};
  size_t size = 0;
  unsigned operator[](size_t i) const { return n[i]; }
};

// The groups of an SGR parameter list (separated by ';'); at most 32 are read.
size_t sgr_groups(std::string_view p, SgrGroup (&out)[32]) {
  size_t count = 0;
  size_t start = 0;
  while (start <= p.size() && count < 32) {
    size_t end = p.find(';', start);
    if (end == std::string_view::npos) end = p.size();
    SgrGroup& group = out[count++];
    group = SgrGroup{};
    size_t s = start;
    while (s <= end && group.size < 6) {
      size_t e = p.find(':', s);
      if (e == std::string_view::npos || e > end) e = end;
      unsigned v = 0;
      std::from_chars(p.data() + s, p.data() + e, v);
      group.n[group.size++] = v;
      s = e + 1;
    }
    start = end + 1;
  }
  return count;
}

// The colour of "38"/"48" either from its own sub-parameters ("38:5:n", "38:2:r:g:b",
// "38:2:space:r:g:b") or from the groups after it ("38;5;n", "38;2;r;g;b"), advancing `i` past
// what it used. Nothing for a malformed one, which also ends the list.
std::optional<Color> extended_color(const SgrGroup* g, size_t count, size_t& i) {
  const SgrGroup& own = g[i];
  if (own.size > 1) {
    if (own[1] == 5 && own.size >= 3) return Color::indexed(uint8_t(own[2]));
    if (own[1] == 2 && own.size >= 6) {
      return Color::rgb(uint8_t(own[3]), uint8_t(own[4]), uint8_t(own[5]));
    }
    if (own[1] == 2 && own.size == 5) {
      return Color::rgb(uint8_t(own[2]), uint8_t(own[3]), uint8_t(own[4]));
    }
    return std::nullopt;
  }
  auto at = [&](size_t k) { return g[k][0]; };
  if (i + 2 < count && at(i + 1) == 5) {
    Color c = Color::indexed(uint8_t(at(i + 2)));
    i += 2;
    return c;
  }
  if (i + 4 < count && at(i + 1) == 2) {
    Color c = Color::rgb(uint8_t(at(i + 2)), uint8_t(at(i + 3)), uint8_t(at(i + 4)));
    i += 4;
    return c;
  }
  i = count;
  return std::nullopt;
}

void Builder::sgr(std::string_view params) {
  SgrGroup g[32];
  const size_t count = sgr_groups(params, g);
  for (size_t i = 0; i < count; ++i) {
    unsigned c = g[i][0];
    switch (c) {
      case 0:
        style_ = Style{};
        break;
      case 1:
        modifier(Modifier::Bold, true);
        break;
      case 2:
        modifier(Modifier::Dim, true);
        break;
      case 3:
        modifier(Modifier::Italic, true);
        break;
      case 4:
        modifier(Modifier::Underlined, true);
        break;
      case 5:
        modifier(Modifier::SlowBlink, true);
        break;
      case 6:
        modifier(Modifier::RapidBlink, true);
        break;
      case 7:
        modifier(Modifier::Reversed, true);
        break;
      case 8:
        modifier(Modifier::Hidden, true);
        break;
      case 9:
        modifier(Modifier::CrossedOut, true);
        break;
      case 22:
        modifier(Modifier::Bold | Modifier::Dim, false);
        break;
      case 23:
        modifier(Modifier::Italic, false);
        break;
      case 24:
        modifier(Modifier::Underlined, false);
        break;
      case 25:
        modifier(Modifier::SlowBlink | Modifier::RapidBlink, false);
        break;
      case 27:
        modifier(Modifier::Reversed, false);
        break;
      case 28:
        modifier(Modifier::Hidden, false);
        break;
      case 29:
        modifier(Modifier::CrossedOut, false);
        break;
      case 39:
        style_.fg.reset();
        break;
      case 49:
        style_.bg.reset();
        break;
      case 38:
      case 48:
        if (auto color = extended_color(g, count, i)) (c == 38 ? style_.fg : style_.bg) = color;
        break;
      default:
        if (c >= 30 && c <= 37)
          style_.fg = kNamed[c - 30];
        else if (c >= 40 && c <= 47)
          style_.bg = kNamed[c - 40];
        else if (c >= 90 && c <= 97)
          style_.fg = kBright[c - 90];
        else if (c >= 100 && c <= 107)
          style_.bg = kBright[c - 100];
        break;
    }
  }
}

bool is_c0_or_del(unsigned char b) {
  return b < 0x20 || b == 0x7f;
}

// Appends a run of bytes without C0 controls: invalid UTF-8 becomes U+FFFD, C1 characters go.
void append_run(Builder& b, std::string_view run, std::string& scratch) {
  if (run.empty()) return;
  std::string_view text = run;
  if (!common::is_valid_utf8(run)) {
    scratch = common::to_utf8_lossy(run);
    text = scratch;
  }
  size_t start = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c == 0xC2 && pos + 1 < text.size() && static_cast<unsigned char>(text[pos + 1]) <= 0x9f) {
      b.text(text.substr(start, pos - start));
      pos += 2;
      start = pos;
      continue;
    }
    ++pos;
  }
  b.text(text.substr(start));
}

}  // namespace

Text ansi_to_text(std::string_view bytes, size_t max_lines) {
  Builder b(max_lines == 0 ? 1 : max_lines);
  std::string scratch;
  size_t i = 0;
  const size_t n = bytes.size();
  bool ended_with_newline = false;
  while (i < n && !b.full()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (!is_c0_or_del(c)) {
      size_t j = i;
      while (j < n && !is_c0_or_del(static_cast<unsigned char>(bytes[j]))) ++j;
      append_run(b, bytes.substr(i, j - i), scratch);
      ended_with_newline = false;
      i = j;
      continue;
    }
    ended_with_newline = c == '\n';
    if (c == '\n') {
      b.newline();
      ++i;
      continue;
    }
    if (c == '\t') {
      b.tab();
      ++i;
      continue;
    }
    if (c != 0x1b) {
      ++i;
      continue;
    }
    // An escape sequence: find its end and act only on SGR.
    if (i + 1 >= n) break;
    unsigned char k = static_cast<unsigned char>(bytes[i + 1]);
    if (k == '[') {
      size_t j = i + 2;
      while (j < n) {
        unsigned char d = static_cast<unsigned char>(bytes[j]);
        if (d >= 0x40 && d <= 0x7e) break;
        if (d < 0x20 || d > 0x7e) break;  // broken: ends before this byte
        ++j;
      }
      if (j >= n) break;
      unsigned char final = static_cast<unsigned char>(bytes[j]);
      if (final >= 0x40 && final <= 0x7e) {
        if (final == 'm') {
          std::string_view params = bytes.substr(i + 2, j - i - 2);
          if (params.find_first_not_of("0123456789;:") == std::string_view::npos) b.sgr(params);
        }
        i = j + 1;
      } else {
        i = j;
      }
      continue;
    }
    if (k == ']' || k == 'P' || k == 'X' || k == '^' || k == '_') {
      // A string: up to BEL (OSC only) or ESC "\"; unterminated, it runs to the end.
      size_t j = i + 2;
      while (j < n) {
        if (bytes[j] == '\x07' && k == ']') {
          ++j;
          break;
        }
        if (bytes[j] == '\x1b' && j + 1 < n && bytes[j + 1] == '\\') {
          j += 2;
          break;
        }
        ++j;
      }
      i = j;
      continue;
    }
    // Intermediate bytes then one final byte (character sets and the like), or one byte.
    size_t j = i + 1;
    while (j < n && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
           static_cast<unsigned char>(bytes[j]) <= 0x2f) {
      ++j;
    }
    if (j < n && static_cast<unsigned char>(bytes[j]) >= 0x30 &&
        static_cast<unsigned char>(bytes[j]) <= 0x7e) {
      ++j;
    }
    i = j;
  }
  return b.finish(ended_with_newline);
}

}  // namespace kov::tui::term
