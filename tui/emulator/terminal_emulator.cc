#include "tui/emulator/terminal_emulator.h"

#include <vterm.h>

#include <algorithm>
#include <vector>

#include "common/utf8.h"
#include "tui/emulator/cell_grid.h"
#include "tui/emulator/library_character_widths.h"
#include "tui/emulator/sequence_guard.h"
#include "tui/emulator/terminal_modes.h"

namespace kov::tui {

namespace {

using term::Color;
using term::Modifier;

// The job's bytes go through the guard this much at a time, so that the library is fed at most
// 64 KiB in one write: it decodes a write's text onto its stack.
constexpr std::size_t kFeedSlice = 16 * 1024;

int clamp_size(std::uint16_t size) {
  return std::max<int>(size, 1);
}

// A scalar value that may be shown: no control (C0, DEL, C1), surrogate or value out of range.
bool drawable(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return false;
  if (c >= 0xd800 && c <= 0xdfff) return false;
  return c <= 0x10ffff;
}

// The cell's characters, or empty for a blank cell, a covered column or a control.
std::string cell_text(const GridCell& cell) {
  std::string text;
  if (cell.covered() || !drawable(cell.chars[0])) return text;
  for (char32_t c : cell.chars) {
    if (c == 0) break;
    if (drawable(c)) common::append_utf8(text, c);
  }
  return text;
}

Color to_color(const VTermColor& color, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
    return Color::Reset;
  }
  if (VTERM_COLOR_IS_INDEXED(&color)) return Color::indexed(color.indexed.idx);
  return Color::rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

void append_color(std::vector<std::string>& params, Color color, bool foreground) {
  if (color == Color::Reset) return;
  const int base = foreground ? 30 : 40;
  if (color.kind == Color::Kind::Rgb) {
    params.push_back(std::to_string(base + 8) + ";2;" + std::to_string(color.r) + ";" +
                     std::to_string(color.g) + ";" + std::to_string(color.b));
    return;
  }
  const int index = color.kind == Color::Kind::Indexed
                        ? color.r
                        : static_cast<int>(color.kind) - static_cast<int>(Color::Kind::Black);
  if (index < 8) {
    params.push_back(std::to_string(base + index));
  } else if (index < 16) {
    params.push_back(std::to_string(base + 60 + index - 8));
  } else {
    params.push_back(std::to_string(base + 8) + ";5;" + std::to_string(index));
  }
}

// "CSI m" for the default look, else "CSI 0;...m" with every attribute and colour of `look`.
std::string sgr(const GridCell& look) {
  std::vector<std::string> params;
  const auto attribute = [&](Modifier modifier, const char* code) {
    if (look.modifiers.contains(modifier)) params.push_back(code);
  };
  attribute(Modifier::Bold, "1");
  attribute(Modifier::Dim, "2");
  attribute(Modifier::Italic, "3");
  attribute(Modifier::Underlined, "4");
  attribute(Modifier::SlowBlink, "5");
  attribute(Modifier::Reversed, "7");
  attribute(Modifier::CrossedOut, "9");
  append_color(params, look.fg, true);
  append_color(params, look.bg, false);
  if (params.empty()) return "\x1b[m";
  std::string out = "\x1b[0";
  for (const std::string& param : params) out += ";" + param;
  return out + "m";
}

// A cell as it shows: in reverse video (DECSCNM), every cell reads with its reverse attribute
// flipped.
Modifier shown_modifiers(const GridCell& stored, bool reverse_video) {
  if (!reverse_video) return stored.modifiers;
  return stored.modifiers.contains(Modifier::Reversed) ? stored.modifiers & ~Modifier::Reversed
                                                       : stored.modifiers | Modifier::Reversed;
}

// What cell() and read_row() give for a cell of the store.
void fill_cell(const GridCell& stored, bool reverse_video, EmulatorCell& cell) {
  if (stored.covered()) {
    cell.text.clear();
    cell.width = 0;
  } else {
    cell.text = cell_text(stored);
    cell.width = cell.text.empty() ? 1 : std::clamp<unsigned>(stored.width, 1, 2);
  }
  cell.fg = stored.fg;
  cell.bg = stored.bg;
  cell.modifiers = shown_modifiers(stored, reverse_video);
}

void set_modifier(Modifier& modifiers, Modifier modifier, bool on) {
  if (on) {
    modifiers |= modifier;
  } else {
    modifiers &= ~modifier;
  }
}

// The row that the last glyph was written on, and where the next one would follow it: a glyph
// that lands at the start of the next row, with no cursor movement of its own in between, was
// wrapped there by the state.
struct LastGlyph {
  bool valid = false;
  int row = 0;
  int next_column = 0;
  int row_width = 0;
};

}  // namespace

struct TerminalEmulator::Impl {
  VTerm* vt = nullptr;
  VTermState* state = nullptr;
  VTermStateCallbacks callbacks{};
  CellGrid main;
  CellGrid alternate;
  bool alternate_active = false;
  GridCell pen;  // colours and attributes of what is written next
  LastGlyph last_glyph;
  SequenceGuard guard{[this](std::string& passed_on) {
    write(passed_on);
    return library_cursor();
  }};
  std::string guarded;  // what the guard passed on of the slice being fed
  TerminalModes modes;
  bool cursor_visible = true;
  bool reverse_video = false;  // the screen mode DECSCNM
  std::size_t dropped = 0;

  Impl(int rows, int columns)
      : main(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(columns)),
        alternate(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(columns)) {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &Impl::drop_reply, this);
    state = vterm_obtain_state(vt);
    callbacks.putglyph = &Impl::put_glyph;
    callbacks.movecursor = &Impl::move_cursor_to;
    // Answered scrolls are never split by the state into moves and erases: no moverect.
    callbacks.scrollrect = &Impl::scroll_rect;
    callbacks.erase = &Impl::erase_rect;
    callbacks.initpen = &Impl::init_pen;
    callbacks.setpenattr = &Impl::set_pen_attribute;
    callbacks.settermprop = &Impl::set_property;
    callbacks.resize = &Impl::resized;
    callbacks.setlineinfo = &Impl::set_line_info;
    vterm_state_set_callbacks(state, &callbacks, this);
    vterm_state_reset(state, 1);
    guard.set_columns(static_cast<std::uint16_t>(columns));
  }
  ~Impl() { vterm_free(vt); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  CellGrid& grid() { return alternate_active ? alternate : main; }
  const CellGrid& grid() const { return alternate_active ? alternate : main; }

  // What an erase or a scroll leaves: a blank cell in the pen's colours.
  GridCell erased() const { return blank_like(pen); }

  static Impl& self(void* user) { return *static_cast<Impl*>(user); }

  static void drop_reply(const char*, std::size_t length, void* user) {
    self(user).dropped += length;
  }

  static int put_glyph(VTermGlyphInfo* info, VTermPos position, void* user) {
    Impl& impl = self(user);
    GridCell glyph = impl.pen;
    for (std::size_t i = 0; i < GridCell::kMaxChars && info->chars[i] != 0; ++i) {
      glyph.chars[i] = info->chars[i];
    }
    glyph.width = static_cast<std::uint8_t>(std::clamp(info->width, 0, 2));
    glyph.protected_cell = info->protected_cell != 0;
    const int row_width = info->dwl ? impl.grid().columns() / 2 : impl.grid().columns();
    const LastGlyph& last = impl.last_glyph;
    if (position.col == 0 && last.valid && last.row == position.row - 1 &&
        (last.next_column >= last.row_width || last.next_column + info->width > last.row_width)) {
      impl.grid().set_wraps(last.row, true);
    }
    impl.last_glyph = LastGlyph{true, position.row, position.col + glyph.width, row_width};
    // In insert mode the state moves the rest of the row one column to the right, whatever the
    // glyph's width: a wide one needs the second column as well.
    if (glyph.width == 2 && impl.guard.insert_mode()) {
      impl.grid().scroll(GridRect{position.row, position.row + 1, position.col, row_width}, 0, -1,
                         impl.erased());
    }
    impl.grid().put(position.row, position.col, glyph);
    return 1;
  }

  static int move_cursor_to(VTermPos position, VTermPos, int, void* user) {
    LastGlyph& last = self(user).last_glyph;
    // The cursor reported where the last glyph left it is no movement of its own.
    if (last.valid && (position.row != last.row ||
                       position.col != std::min(last.next_column, last.row_width - 1))) {
      last.valid = false;
    }
    return 1;
  }

  static int scroll_rect(VTermRect rect, int downward, int rightward, void* user) {
    Impl& impl = self(user);
    LastGlyph& last = impl.last_glyph;
    if (last.valid && last.row >= rect.start_row && last.row < rect.end_row) {
      const bool whole_rows =
          rightward == 0 && rect.start_col == 0 && rect.end_col >= impl.grid().columns();
      last.row -= downward;
      last.valid = whole_rows && last.row >= rect.start_row && last.row < rect.end_row;
    }
    impl.grid().scroll(GridRect{rect.start_row, rect.end_row, rect.start_col, rect.end_col},
                       downward, rightward, impl.erased());
    return 1;
  }

  static int erase_rect(VTermRect rect, int selective, void* user) {
    Impl& impl = self(user);
    impl.grid().erase(GridRect{rect.start_row, rect.end_row, rect.start_col, rect.end_col},
                      impl.erased(), selective != 0);
    return 1;
  }

  static int init_pen(void* user) {
    self(user).pen = GridCell{};
    return 1;
  }

  static int set_pen_attribute(VTermAttr attribute, VTermValue* value, void* user) {
    GridCell& pen = self(user).pen;
    switch (attribute) {
      case VTERM_ATTR_BOLD:
        set_modifier(pen.modifiers, Modifier::Bold, value->boolean != 0);
        break;
      case VTERM_ATTR_UNDERLINE:
        set_modifier(pen.modifiers, Modifier::Underlined, value->number != 0);
        break;
      case VTERM_ATTR_ITALIC:
        set_modifier(pen.modifiers, Modifier::Italic, value->boolean != 0);
        break;
      case VTERM_ATTR_BLINK:
        set_modifier(pen.modifiers, Modifier::SlowBlink, value->boolean != 0);
        break;
      case VTERM_ATTR_REVERSE:
        set_modifier(pen.modifiers, Modifier::Reversed, value->boolean != 0);
        break;
      case VTERM_ATTR_STRIKE:
        set_modifier(pen.modifiers, Modifier::CrossedOut, value->boolean != 0);
        break;
      case VTERM_ATTR_FONT:
        // Faint text reaches the state as the first alternative font (sequence_guard.h).
        set_modifier(pen.modifiers, Modifier::Dim, value->number != 0);
        break;
      case VTERM_ATTR_FOREGROUND:
        pen.fg = to_color(value->color, true);
        break;
      case VTERM_ATTR_BACKGROUND:
        pen.bg = to_color(value->color, false);
        break;
      default:
        break;
    }
    return 1;
  }

  static int set_property(VTermProp property, VTermValue* value, void* user) {
    Impl& impl = self(user);
    if (property == VTERM_PROP_CURSORVISIBLE) impl.cursor_visible = value->boolean != 0;
    if (property == VTERM_PROP_REVERSE) impl.reverse_video = value->boolean != 0;
    if (property == VTERM_PROP_ALTSCREEN && (value->boolean != 0) != impl.alternate_active) {
      impl.alternate_active = value->boolean != 0;
      impl.last_glyph.valid = false;
      // The state erases the alternate screen as it enters it; its rows start plain.
      if (impl.alternate_active) {
        for (int row = 0; row < impl.alternate.rows(); ++row) {
          impl.alternate.set_attributes(row, LineAttributes{}, GridCell{});
        }
      }
      impl.show_line_attributes();
    }
    return 1;
  }

  // Both screens take the new size. A main screen shown with fewer rows first scrolls up by as
  // many of its last rows as hold text, down to the cursor's row, which the state then follows.
  static int resized(int rows, int columns, VTermPos* delta, void* user) {
    Impl& impl = self(user);
    impl.last_glyph.valid = false;
    const int old_rows = impl.main.rows();
    if (!impl.alternate_active && rows < old_rows) {
      VTermPos cursor{};
      vterm_state_get_cursorpos(impl.state, &cursor);
      int kept = old_rows;  // rows up to the last one with text or the cursor
      while (kept > rows && kept - 1 != cursor.row && impl.main.text_blank(kept - 1)) --kept;
      if (kept > rows) {
        impl.main.scroll(GridRect{0, old_rows, 0, impl.main.columns()}, kept - rows, 0, GridCell{});
        delta->row -= kept - rows;
      }
    }
    impl.main.resize(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(columns));
    impl.alternate.resize(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(columns));
    impl.show_line_attributes();
    return 1;
  }

  static int set_line_info(int row, const VTermLineInfo* info, const VTermLineInfo*, void* user) {
    Impl& impl = self(user);
    if (impl.last_glyph.row == row) impl.last_glyph.valid = false;
    impl.grid().set_attributes(
        row, LineAttributes{info->doublewidth != 0, static_cast<std::uint8_t>(info->doubleheight)},
        impl.erased());
    return 1;
  }

  // The state keeps one set of line attributes for both screens, and keeps them where they were
  // when the screen scrolls on a resize: they are set again from the rows of the screen shown.
  // A screen one column wide has no line of double width (the state would give it no columns
  // and then write before its tab stops).
  void show_line_attributes() {
    CellGrid& shown = grid();
    for (int row = 0; row < shown.rows(); ++row) {
      if (shown.columns() == 1) shown.set_attributes(row, LineAttributes{}, GridCell{});
      // The state hands out its own attributes only to be read; they are plain memory of its.
      auto* info = const_cast<VTermLineInfo*>(vterm_state_get_lineinfo(state, row));
      const LineAttributes attributes = shown.attributes(row);
      info->doublewidth = attributes.double_width ? 1 : 0;
      info->doubleheight = attributes.double_height & 3u;
    }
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

  // The state keeps the scrolling region when the screen loses rows, even one that now starts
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
  // double-width line; whether the cell under it holds a combining mark, which the state draws
  // there alone (a mark it joins goes into the cell of its character).
  SequenceGuard::LibraryCursor library_cursor() const {
    const CellGrid& shown = grid();
    VTermPos position{};
    vterm_state_get_cursorpos(state, &position);
    const VTermLineInfo* line = vterm_state_get_lineinfo(state, position.row);
    const int width = line && line->doublewidth ? shown.columns() / 2 : shown.columns();
    bool on_mark = false;
    if (position.row >= 0 && position.row < shown.rows() && position.col >= 0 &&
        position.col < shown.columns()) {
      const GridCell& cell = shown.cell(position.row, position.col);
      on_mark = !cell.covered() && library_joins_to_previous(cell.chars[0]);
    }
    return SequenceGuard::LibraryCursor{
        static_cast<std::uint32_t>(std::max(width - position.col, 0)), on_mark};
  }
};

TerminalEmulator::TerminalEmulator() : TerminalEmulator(1, 1) {}

TerminalEmulator::TerminalEmulator(std::uint16_t rows, std::uint16_t columns)
    : impl_(std::make_unique<Impl>(clamp_size(rows), clamp_size(columns))) {}

TerminalEmulator::~TerminalEmulator() = default;
TerminalEmulator::TerminalEmulator(TerminalEmulator&&) noexcept = default;
TerminalEmulator& TerminalEmulator::operator=(TerminalEmulator&&) noexcept = default;

void TerminalEmulator::feed(std::span<const std::uint8_t> bytes) {
  feed(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void TerminalEmulator::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::string_view slice = bytes.substr(0, kFeedSlice);
    bytes.remove_prefix(slice.size());
    impl_->guard.filter(slice, impl_->guarded);
    impl_->write(impl_->guarded);
  }
}

void TerminalEmulator::resize(std::uint16_t rows, std::uint16_t columns) {
  const bool fewer_rows = clamp_size(rows) < this->rows();
  vterm_set_size(impl_->vt, clamp_size(rows), clamp_size(columns));
  impl_->guard.set_columns(static_cast<std::uint16_t>(clamp_size(columns)));
  if (fewer_rows) impl_->reset_scroll_region();
}

std::uint16_t TerminalEmulator::rows() const {
  return impl_->grid().rows();
}

std::uint16_t TerminalEmulator::columns() const {
  return impl_->grid().columns();
}

EmulatorCell TerminalEmulator::cell(std::uint16_t row, std::uint16_t column) const {
  EmulatorCell cell;
  fill_cell(impl_->grid().cell(row, column), impl_->reverse_video, cell);
  return cell;
}

void TerminalEmulator::read_row(std::uint16_t row, std::vector<EmulatorCell>& cells) const {
  const CellGrid& shown = impl_->grid();
  cells.resize(shown.columns());
  for (std::uint16_t column = 0; column < cells.size(); ++column) {
    fill_cell(shown.cell(row, column), impl_->reverse_video, cells[column]);
  }
}

EmulatorCursor TerminalEmulator::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(impl_->state, &position);
  return EmulatorCursor{static_cast<std::uint16_t>(std::clamp(position.row, 0, rows() - 1)),
                        static_cast<std::uint16_t>(std::clamp(position.col, 0, columns() - 1)),
                        impl_->cursor_visible};
}

bool TerminalEmulator::alternate_screen() const {
  return impl_->alternate_active;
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
  const CellGrid& shown = impl_->grid();
  std::string out;
  for (int row = 0; row < shown.rows(); ++row) {
    std::size_t blanks = 0;
    for (int column = 0; column < shown.columns(); ++column) {
      const GridCell& cell = shown.cell(row, column);
      if (cell.covered()) continue;
      const std::string text = cell_text(cell);
      if (text.empty()) {
        ++blanks;
        continue;
      }
      out.append(blanks, ' ');
      blanks = 0;
      out += text;
    }
    if (!shown.wraps(row)) out += '\n';
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string TerminalEmulator::formatted_contents() const {
  const CellGrid& shown = impl_->grid();
  std::string out = impl_->cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
  out += "\x1b[m\x1b[H\x1b[J";
  std::string current = "\x1b[m";
  for (int row = 0; row < shown.rows(); ++row) {
    if (row > 0) out += "\r\n";
    for (int column = 0; column < shown.columns(); ++column) {
      const GridCell& cell = shown.cell(row, column);
      if (cell.covered()) continue;
      GridCell look = cell;
      look.modifiers = shown_modifiers(cell, impl_->reverse_video);
      const std::string code = sgr(look);
      if (code != current) {
        out += code;
        current = code;
      }
      const std::string text = cell_text(cell);
      out += text.empty() ? " " : text;
    }
  }
  const EmulatorCursor position = cursor();
  out +=
      "\x1b[" + std::to_string(position.row + 1) + ";" + std::to_string(position.column + 1) + "H";
  out += sgr(impl_->pen);
  return out;
}

}  // namespace kov::tui
