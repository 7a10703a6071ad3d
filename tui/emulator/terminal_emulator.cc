#include "tui/emulator/terminal_emulator.h"

#include <vterm.h>

#include <algorithm>
#include <vector>

#include "common/utf8.h"
#include "tui/emulator/library_character_widths.h"
#include "tui/emulator/sequence_guard.h"
#include "tui/emulator/terminal_modes.h"

namespace kov::tui {

namespace {

constexpr std::uint32_t kContinuation = 0xffffffff;  // the column a wide character covers

// The job's bytes go through the guard this much at a time, so that the library is fed at most
// 64 KiB in one write: it decodes a write's text onto its stack.
constexpr std::size_t kFeedSlice = 16 * 1024;

int clamp_rows(std::uint16_t rows) {
  return std::max<int>(rows, 1);
}

int clamp_columns(std::uint16_t columns) {
  return std::max<int>(columns, 2);
}

// A scalar value that may be shown: no control (C0, DEL, C1), surrogate or value out of range.
bool drawable(std::uint32_t c) {
  if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return false;
  if (c >= 0xd800 && c <= 0xdfff) return false;
  return c <= 0x10ffff;
}

// The cell's characters, or empty for a blank cell, a continuation or a control.
std::string cell_text(const VTermScreenCell& cell) {
  std::string text;
  if (cell.chars[0] == kContinuation || !drawable(cell.chars[0])) return text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    if (drawable(cell.chars[i])) common::append_utf8(text, cell.chars[i]);
  }
  return text;
}

term::Color to_color(const VTermColor& color, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
    return term::Color::Reset;
  }
  if (VTERM_COLOR_IS_INDEXED(&color)) return term::Color::indexed(color.indexed.idx);
  return term::Color::rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

// What one SGR sequence sets: the attributes of a cell or of the pen.
struct Pen {
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool blink = false;
  bool reverse = false;
  bool strike = false;
  VTermColor fg{};
  VTermColor bg{};
};

Pen cell_pen(const VTermScreenCell& cell) {
  return Pen{bool(cell.attrs.bold),
             cell.attrs.underline != 0,
             bool(cell.attrs.italic),
             bool(cell.attrs.blink),
             bool(cell.attrs.reverse),
             bool(cell.attrs.strike),
             cell.fg,
             cell.bg};
}

void append_color(std::vector<std::string>& params, const VTermColor& color, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return;
  const int base = foreground ? 30 : 40;
  if (VTERM_COLOR_IS_INDEXED(&color)) {
    const int index = color.indexed.idx;
    if (index < 8) {
      params.push_back(std::to_string(base + index));
    } else if (index < 16) {
      params.push_back(std::to_string(base + 60 + index - 8));
    } else {
      params.push_back(std::to_string(base + 8) + ";5;" + std::to_string(index));
    }
    return;
  }
  params.push_back(std::to_string(base + 8) + ";2;" + std::to_string(color.rgb.red) + ";" +
                   std::to_string(color.rgb.green) + ";" + std::to_string(color.rgb.blue));
}

// "CSI m" for the default pen, else "CSI 0;...m" with every attribute the pen has.
std::string sgr(const Pen& pen) {
  std::vector<std::string> params;
  if (pen.bold) params.push_back("1");
  if (pen.italic) params.push_back("3");
  if (pen.underline) params.push_back("4");
  if (pen.blink) params.push_back("5");
  if (pen.reverse) params.push_back("7");
  if (pen.strike) params.push_back("9");
  append_color(params, pen.fg, true);
  append_color(params, pen.bg, false);
  if (params.empty()) return "\x1b[m";
  std::string out = "\x1b[0";
  for (const std::string& param : params) out += ";" + param;
  return out + "m";
}

// What cell() and read_row() give for a cell of the library.
void fill_cell(const VTermScreenCell& raw, EmulatorCell& cell) {
  if (raw.chars[0] == kContinuation) {
    cell.text.clear();
    cell.width = 0;
  } else {
    cell.text = cell_text(raw);
    cell.width = cell.text.empty() ? 1 : std::clamp<int>(raw.width, 1, 2);
  }
  cell.fg = to_color(raw.fg, true);
  cell.bg = to_color(raw.bg, false);
  cell.modifiers = term::Modifier::None;
  if (raw.attrs.bold) cell.modifiers |= term::Modifier::Bold;
  if (raw.attrs.italic) cell.modifiers |= term::Modifier::Italic;
  if (raw.attrs.underline) cell.modifiers |= term::Modifier::Underlined;
  if (raw.attrs.blink) cell.modifiers |= term::Modifier::SlowBlink;
  if (raw.attrs.reverse) cell.modifiers |= term::Modifier::Reversed;
  if (raw.attrs.strike) cell.modifiers |= term::Modifier::CrossedOut;
}

}  // namespace

struct TerminalEmulator::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  VTermScreenCallbacks callbacks{};
  SequenceGuard guard{[this](std::string& passed_on) {
    write(passed_on);
    return library_cursor();
  }};
  std::string guarded;  // what the guard passed on of the slice being fed
  TerminalModes modes;
  bool cursor_visible = true;
  bool alternate = false;
  std::size_t dropped = 0;

  Impl(int rows, int columns) {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &Impl::drop_reply, this);
    screen = vterm_obtain_screen(vt);
    state = vterm_obtain_state(vt);
    vterm_screen_enable_altscreen(screen, 1);
    callbacks.settermprop = &Impl::set_property;
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
    guard.set_columns(static_cast<std::uint16_t>(columns));
  }
  ~Impl() { vterm_free(vt); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  static void drop_reply(const char*, std::size_t length, void* user) {
    static_cast<Impl*>(user)->dropped += length;
  }

  static int set_property(VTermProp property, VTermValue* value, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = value->boolean != 0;
    if (property == VTERM_PROP_ALTSCREEN) self->alternate = value->boolean != 0;
    return 1;
  }

  // Feeds the library what the guard passed on, and clears it. The cursor then stands on the
  // screen: the library restores a saved cursor as it was, off a screen that has shrunk since.
  void write(std::string& guarded_bytes) {
    if (!guarded_bytes.empty()) {
      modes.scan(guarded_bytes);
      vterm_input_write(vt, guarded_bytes.data(), guarded_bytes.size());
      guarded_bytes.clear();
    }
    keep_cursor_on_screen();
  }

  void keep_cursor_on_screen() {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vt, &rows, &columns);
    VTermPos position{};
    vterm_state_get_cursorpos(state, &position);
    if (position.row < rows && position.col < columns) return;
    move_cursor(VTermPos{std::min(position.row, rows - 1), std::min(position.col, columns - 1)});
  }

  // Moves the cursor to `target` with CUP, which counts from the margins in origin mode.
  void move_cursor(VTermPos target) {
    feed_own("\x1b[H");
    VTermPos home{};
    vterm_state_get_cursorpos(state, &home);
    feed_own("\x1b[" + std::to_string(std::max(target.row - home.row + 1, 1)) + ";" +
             std::to_string(std::max(target.col - home.col + 1, 1)) + "H");
  }

  // The library keeps the scrolling region when the screen loses rows, even one that now starts
  // below the last row, and then scrolls a negative number of rows: the region becomes the
  // whole screen again, as terminals make it on a resize, and the cursor stays where it was
  // (setting the region moves it home; in origin mode, home is at the left margin).
  void reset_scroll_region() {
    VTermPos position{};
    vterm_state_get_cursorpos(state, &position);
    feed_own("\x1b[r");
    move_cursor(position);
  }

  // A sequence of ours, which needs no guard.
  void feed_own(const std::string& sequence) {
    vterm_input_write(vt, sequence.data(), sequence.size());
  }

  // Columns left from the cursor to the end of its row, which is half the screen on a
  // double-width line; whether the cell under it holds a combining mark, which the library
  // draws there alone (a mark it joins goes into the cell of its character).
  SequenceGuard::LibraryCursor library_cursor() const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vt, &rows, &columns);
    VTermPos position{};
    vterm_state_get_cursorpos(state, &position);
    const VTermLineInfo* line = vterm_state_get_lineinfo(state, position.row);
    const int width = line && line->doublewidth ? columns / 2 : columns;
    const char32_t first = raw_cell(position.row, position.col).chars[0];
    return SequenceGuard::LibraryCursor{
        static_cast<std::uint32_t>(std::max(width - position.col, 0)),
        first != kContinuation && library_joins_to_previous(first)};
  }

  VTermScreenCell raw_cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    return cell;
  }
};

TerminalEmulator::TerminalEmulator() : TerminalEmulator(1, 2) {}

TerminalEmulator::TerminalEmulator(std::uint16_t rows, std::uint16_t columns)
    : impl_(std::make_unique<Impl>(clamp_rows(rows), clamp_columns(columns))) {}

TerminalEmulator::~TerminalEmulator() = default;
TerminalEmulator::TerminalEmulator(TerminalEmulator&&) noexcept = default;
TerminalEmulator& TerminalEmulator::operator=(TerminalEmulator&&) noexcept = default;

void TerminalEmulator::feed(std::span<const std::uint8_t> bytes) {
  feed(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void TerminalEmulator::feed(std::string_view bytes) {
  if (bytes.empty()) return;
  while (!bytes.empty()) {
    const std::string_view slice = bytes.substr(0, kFeedSlice);
    bytes.remove_prefix(slice.size());
    impl_->guard.filter(slice, impl_->guarded);
    impl_->write(impl_->guarded);
  }
  vterm_screen_flush_damage(impl_->screen);
}

void TerminalEmulator::resize(std::uint16_t rows, std::uint16_t columns) {
  const bool fewer_rows = clamp_rows(rows) < this->rows();
  vterm_set_size(impl_->vt, clamp_rows(rows), clamp_columns(columns));
  impl_->guard.set_columns(static_cast<std::uint16_t>(clamp_columns(columns)));
  if (fewer_rows) impl_->reset_scroll_region();
}

std::uint16_t TerminalEmulator::rows() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(impl_->vt, &rows, &columns);
  return static_cast<std::uint16_t>(rows);
}

std::uint16_t TerminalEmulator::columns() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(impl_->vt, &rows, &columns);
  return static_cast<std::uint16_t>(columns);
}

EmulatorCell TerminalEmulator::cell(std::uint16_t row, std::uint16_t column) const {
  EmulatorCell cell;
  fill_cell(impl_->raw_cell(row, column), cell);
  return cell;
}

void TerminalEmulator::read_row(std::uint16_t row, std::vector<EmulatorCell>& cells) const {
  cells.resize(columns());
  for (std::uint16_t column = 0; column < cells.size(); ++column) {
    fill_cell(impl_->raw_cell(row, column), cells[column]);
  }
}

EmulatorCursor TerminalEmulator::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(impl_->state, &position);
  return EmulatorCursor{static_cast<std::uint16_t>(std::max(position.row, 0)),
                        static_cast<std::uint16_t>(std::max(position.col, 0)),
                        impl_->cursor_visible};
}

bool TerminalEmulator::alternate_screen() const {
  return impl_->alternate;
}

bool TerminalEmulator::application_cursor() const {
  return impl_->modes.application_cursor();
}

bool TerminalEmulator::bracketed_paste() const {
  return impl_->modes.bracketed_paste();
}

std::size_t TerminalEmulator::dropped_reply_bytes() const {
  return impl_->dropped;
}

std::string TerminalEmulator::plain_text() const {
  const int row_count = rows();
  const int column_count = columns();
  std::string out;
  for (int row = 0; row < row_count; ++row) {
    std::size_t blanks = 0;
    for (int column = 0; column < column_count; ++column) {
      const VTermScreenCell raw = impl_->raw_cell(row, column);
      if (raw.chars[0] == kContinuation) continue;
      const std::string text = cell_text(raw);
      if (text.empty()) {
        ++blanks;
        continue;
      }
      out.append(blanks, ' ');
      blanks = 0;
      out += text;
    }
    // This library version keeps no wrap flag per line: a row whose last column is written
    // counts as wrapping into the next one.
    const bool wraps =
        row + 1 < row_count && blanks == 0 && impl_->raw_cell(row, column_count - 1).chars[0] != 0;
    if (!wraps) out += '\n';
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string TerminalEmulator::formatted_contents() const {
  const int row_count = rows();
  const int column_count = columns();
  std::string out = impl_->cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
  out += "\x1b[m\x1b[H\x1b[J";
  std::string current = "\x1b[m";
  for (int row = 0; row < row_count; ++row) {
    if (row > 0) out += "\r\n";
    for (int column = 0; column < column_count; ++column) {
      const VTermScreenCell raw = impl_->raw_cell(row, column);
      if (raw.chars[0] == kContinuation) continue;
      const std::string code = sgr(cell_pen(raw));
      if (code != current) {
        out += code;
        current = code;
      }
      const std::string text = cell_text(raw);
      out += text.empty() ? " " : text;
    }
  }
  const EmulatorCursor position = cursor();
  out +=
      "\x1b[" + std::to_string(position.row + 1) + ";" + std::to_string(position.column + 1) + "H";
  Pen pen;
  VTermValue value{};
  auto flag = [&](VTermAttr attribute) {
    return vterm_state_get_penattr(impl_->state, attribute, &value) && value.boolean != 0;
  };
  pen.bold = flag(VTERM_ATTR_BOLD);
  pen.italic = flag(VTERM_ATTR_ITALIC);
  pen.blink = flag(VTERM_ATTR_BLINK);
  pen.reverse = flag(VTERM_ATTR_REVERSE);
  pen.strike = flag(VTERM_ATTR_STRIKE);
  pen.underline =
      vterm_state_get_penattr(impl_->state, VTERM_ATTR_UNDERLINE, &value) && value.number != 0;
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_FOREGROUND, &value);
  pen.fg = value.color;
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_BACKGROUND, &value);
  pen.bg = value.color;
  out += sgr(pen);
  return out;
}

}  // namespace kov::tui
