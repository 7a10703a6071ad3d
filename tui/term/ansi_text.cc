#include "tui/term/ansi_text.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/utf8.h"
#include "tui/term/unicode.h"

namespace kov::tui::term {
namespace {

constexpr Color kNamed[] = {Color::Black, Color::Red,     Color::Green, Color::Yellow,
                            Color::Blue,  Color::Magenta, Color::Cyan,  Color::Gray};
constexpr Color kBright[] = {Color::DarkGray,    Color::LightRed,  Color::LightGreen,
                             Color::LightYellow, Color::LightBlue, Color::LightMagenta,
                             Color::LightCyan,   Color::White};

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

void set_modifier(Style& style, Modifier m, bool on) {
  style = on ? style.add_modifier(m) : style.remove_modifier(m);
}

bool is_c0_or_del(unsigned char b) {
  return b < 0x20 || b == 0x7f;
}

bool is_continuation(unsigned char b) {
  return b >= 0x80 && b <= 0xbf;
}

// The length a UTF-8 sequence starting with `lead` declares; 0 for a byte that starts none.
size_t declared_length(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

// The length of the start of a UTF-8 sequence that `run` ends with and that more bytes could
// still complete; 0 when the run ends with a whole sequence or with bytes no continuation mends.
size_t cut_sequence_length(std::string_view run) {
  const size_t n = run.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto lead = static_cast<unsigned char>(run[n - back]);
    if (is_continuation(lead)) continue;
    const size_t declared = declared_length(lead);
    if (declared <= back) return 0;
    size_t valid = 0;
    common::utf8_sequence_length(run.substr(n - back), &valid);
    return valid == back ? back : 0;
  }
  return 0;
}

constexpr size_t kMaxCsiParams = 1024;

}  // namespace

AnsiConverter::AnsiConverter(size_t max_lines) : max_lines_(max_lines == 0 ? 1 : max_lines) {}

void AnsiConverter::feed(std::string_view bytes) {
  const size_t n = bytes.size();
  fed_ += n;
  size_t i = 0;
  if (!utf8_pending_.empty() && n > 0 && !full_) {
    // The sequence cut at the end of the last piece, completed by the continuation bytes here.
    const size_t declared = declared_length(static_cast<unsigned char>(utf8_pending_[0]));
    while (utf8_pending_.size() + i < declared && i < n &&
           is_continuation(static_cast<unsigned char>(bytes[i]))) {
      ++i;
    }
    std::string sequence = utf8_pending_ + std::string(bytes.substr(0, i));
    utf8_pending_.clear();
    if (sequence.size() < declared && i == n) {
      utf8_pending_ = std::move(sequence);
      return;
    }
    text_run(sequence);
  }
  while (i < n && !full_) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    switch (state_) {
      case State::Ground:
        i = ground(bytes, i);
        break;
      case State::Escape:
        // What follows ESC: a CSI or a string, intermediates, or one final byte; any other byte
        // ends the sequence and counts on its own.
        state_ = State::Ground;
        if (b == '[') {
          state_ = State::Csi;
          csi_params_.clear();
          sgr_params_ = true;
        } else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
          state_ = State::String;
          osc_ = b == ']';
        } else if (b >= 0x20 && b <= 0x2f) {
          state_ = State::EscapeIntermediate;
        } else if (b < 0x30 || b > 0x7e) {
          break;
        }
        ++i;
        break;
      case State::EscapeIntermediate:
        if (b >= 0x20 && b <= 0x2f) {
          ++i;
          break;
        }
        state_ = State::Ground;
        if (b >= 0x30 && b <= 0x7e) ++i;
        break;
      case State::Csi:
        // Parameters and intermediates up to a final byte; any other byte breaks the sequence
        // off and counts on its own.
        for (; i < n; ++i) {
          const auto d = static_cast<unsigned char>(bytes[i]);
          if (d >= 0x40 && d <= 0x7e) {
            if (d == 'm' && sgr_params_) sgr(csi_params_);
            state_ = State::Ground;
            ++i;
            break;
          }
          if (d < 0x20 || d > 0x7e) {
            state_ = State::Ground;
            break;
          }
          if (!sgr_params_) continue;
          if (((d >= '0' && d <= '9') || d == ';' || d == ':') &&
              csi_params_.size() < kMaxCsiParams) {
            csi_params_.push_back(static_cast<char>(d));
          } else {
            sgr_params_ = false;
            csi_params_.clear();
          }
        }
        break;
      case State::String:
        // Up to BEL (an OSC string only) or ESC "\"; unterminated, it runs to the end.
        for (; i < n; ++i) {
          const char c = bytes[i];
          if (c == '\x07' && osc_) {
            state_ = State::Ground;
            ++i;
            break;
          }
          if (c == '\x1b') {
            state_ = State::StringEscape;
            ++i;
            break;
          }
        }
        break;
      case State::StringEscape:
        state_ = b == '\\' ? State::Ground : State::String;
        if (b == '\\') ++i;
        break;
    }
  }
}

size_t AnsiConverter::ground(std::string_view bytes, size_t i) {
  const size_t n = bytes.size();
  while (i < n && !full_) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (!is_c0_or_del(c)) {
      size_t j = i;
      while (j < n && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
             static_cast<unsigned char>(bytes[j]) < 0x7f) {
        ++j;
      }
      if (j == n || is_c0_or_del(static_cast<unsigned char>(bytes[j]))) {
        append_text(bytes.substr(i, j - i));  // printable ASCII only
      } else {
        while (j < n && !is_c0_or_del(static_cast<unsigned char>(bytes[j]))) ++j;
        std::string_view run = bytes.substr(i, j - i);
        if (j == n) {
          const size_t cut = cut_sequence_length(run);
          utf8_pending_ = std::string(run.substr(run.size() - cut));
          run.remove_suffix(cut);
        }
        text_run(run);
      }
      ended_with_newline_ = false;
      i = j;
      continue;
    }
    ++i;
    ended_with_newline_ = c == '\n';
    if (c == '\n') {
      newline(fed_ - (n - i));
    } else if (c == '\t') {
      tab();
    } else if (c == 0x1b) {
      state_ = State::Escape;
      return i;
    }
  }
  return i;
}

void AnsiConverter::finish() {
  if (full_ || utf8_pending_.empty()) return;
  const std::string pending = std::move(utf8_pending_);
  utf8_pending_.clear();
  text_run(pending);
}

// A run of bytes without C0 controls: invalid UTF-8 becomes U+FFFD, C1 characters go.
void AnsiConverter::text_run(std::string_view run) {
  if (run.empty()) return;
  std::string lossy;
  std::string_view text = run;
  if (!common::is_valid_utf8(run)) {
    lossy = common::to_utf8_lossy(run);
    text = lossy;
  }
  size_t start = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c == 0xC2 && pos + 1 < text.size() && static_cast<unsigned char>(text[pos + 1]) <= 0x9f) {
      append_text(text.substr(start, pos - start));
      pos += 2;
      start = pos;
      continue;
    }
    ++pos;
  }
  append_text(text.substr(start));
}

void AnsiConverter::append_text(std::string_view valid_utf8) {
  lines_.append(valid_utf8, style_);
}

void AnsiConverter::newline(std::uint64_t next_source) {
  if (lines_.size() + 1 >= max_lines_) {
    full_ = true;
    return;
  }
  lines_.end_line(next_source);
  measured_offset_ = 0;
  measured_width_ = 0;
}

void AnsiConverter::break_line() {
  newline(fed_);
}

// Spaces up to the next multiple of 8 columns. The open line is measured from where the last tab
// measured it, run by run (each run is cut into graphemes on its own, as drawing does), and its
// last grapheme is left for the next time, since more text can still join it.
void AnsiConverter::tab() {
  const LineView open = lines_.open_line();
  size_t pos = measured_offset_;
  size_t width = measured_width_;
  size_t last_width = 0;
  auto run = std::upper_bound(open.runs.begin(), open.runs.end(), pos,
                              [](size_t at, const StyleRun& r) { return at < r.offset; });
  while (pos < open.text.size()) {
    const size_t end = run != open.runs.end() ? run->offset : open.text.size();
    const bool last_run = end == open.text.size();
    std::string_view piece = open.text.substr(pos, end - pos);
    while (!piece.empty()) {
      const Grapheme g = next_grapheme(piece);
      if (last_run && g.length == piece.size()) {
        last_width = g.width;
        break;
      }
      width += g.width;
      pos += g.length;
      piece.remove_prefix(g.length);
    }
    if (last_run) break;
    pos = end;
    ++run;
  }
  measured_offset_ = pos;
  measured_width_ = width;
  const size_t spaces = 8 - (width + last_width) % 8;
  append_text(std::string_view("        ", spaces));
}

size_t AnsiConverter::line_count() const {
  size_t count = lines_.size() + 1;
  if (!full_) {
    const bool open_counts =
        !lines_.open_line().text.empty() || (!ended_with_newline_ && lines_.size() >= 1);
    if (!open_counts) --count;
  }
  // A text whose only line is empty has no lines at all.
  if (count == 1 && line(0).text.empty()) return 0;
  return count;
}

LineView AnsiConverter::line(size_t i) const {
  return i < lines_.size() ? lines_.line(i) : lines_.open_line();
}

void AnsiConverter::sgr(std::string_view params) {
  SgrGroup g[32];
  const size_t count = sgr_groups(params, g);
  for (size_t i = 0; i < count; ++i) {
    unsigned c = g[i][0];
    switch (c) {
      case 0:
        style_ = Style{};
        break;
      case 1:
        set_modifier(style_, Modifier::Bold, true);
        break;
      case 2:
        set_modifier(style_, Modifier::Dim, true);
        break;
      case 3:
        set_modifier(style_, Modifier::Italic, true);
        break;
      case 4:
        set_modifier(style_, Modifier::Underlined, true);
        break;
      case 5:
        set_modifier(style_, Modifier::SlowBlink, true);
        break;
      case 6:
        set_modifier(style_, Modifier::RapidBlink, true);
        break;
      case 7:
        set_modifier(style_, Modifier::Reversed, true);
        break;
      case 8:
        set_modifier(style_, Modifier::Hidden, true);
        break;
      case 9:
        set_modifier(style_, Modifier::CrossedOut, true);
        break;
      case 22:
        set_modifier(style_, Modifier::Bold | Modifier::Dim, false);
        break;
      case 23:
        set_modifier(style_, Modifier::Italic, false);
        break;
      case 24:
        set_modifier(style_, Modifier::Underlined, false);
        break;
      case 25:
        set_modifier(style_, Modifier::SlowBlink | Modifier::RapidBlink, false);
        break;
      case 27:
        set_modifier(style_, Modifier::Reversed, false);
        break;
      case 28:
        set_modifier(style_, Modifier::Hidden, false);
        break;
      case 29:
        set_modifier(style_, Modifier::CrossedOut, false);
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

Text ansi_to_text(std::string_view bytes, size_t max_lines) {
  AnsiConverter converter(max_lines);
  converter.feed(bytes);
  converter.finish();
  Text text;
  const size_t count = converter.line_count();
  text.lines.reserve(count);
  for (size_t i = 0; i < count; ++i) text.lines.push_back(to_line(converter.line(i)));
  return text;
}

}  // namespace kov::tui::term
