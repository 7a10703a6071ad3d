/*
 * Shows an attached job's emulated screen inside a titled block, with a footer row below it.
 * draw_foreground_view splits the buffer, draws the block, and then copies the emulator's cells
 * into the block's inner area. The title and footer are built from the same attachment, but only
 * the footer takes a role change still under way into account. The job's cursor is painted as a
 * cell, after the job's text.
 */
#include "tui/view/foreground_view.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tui/app/app_state.h"
#include "tui/app/foreground/foreground_input.h"
#include "tui/app/screen/session_label.h"
#include "tui/term/layout.h"
#include "tui/term/widgets.h"

namespace kov::tui {

namespace {

using protocol::ForegroundRole;
using term::Color;
using term::Modifier;

// The attributes of the job's cells that are drawn; blinking and crossed-out text is shown plain.
constexpr Modifier kDrawnModifiers =
    Modifier::Bold | Modifier::Dim | Modifier::Italic | Modifier::Underlined | Modifier::Reversed;

// Joins the parts with " · " and pads both ends. Without a session name, a watcher of job "j1"
// with control available gets " FG j1 · WATCH · control available ".
std::string foreground_title(const App& app, const ForegroundAttachment& attachment) {
  std::string title = " FG ";
  if (app.link.session_name) title += session_label(*app.link.session_name) + " · ";
  title += attachment.job_id + " · ";
  if (attachment.role == ForegroundRole::Controller) {
    title += "CONTROL";
  } else if (attachment.control_available) {
    title += "WATCH · control available";
  } else {
    title += "WATCH · control busy";
  }
  if (attachment.snapshot_truncated) title += " · partial history";
  return title + " ";
}

std::string footer_text(const App& app, const ForegroundAttachment& attachment) {
  std::string role;
  // A pending change wins over the current role, so while one is under way the footer names it and
  // does not offer Ctrl+].
  const auto pending = pending_role_change(app, attachment.job_id, attachment.attachment_id);
  if (pending == ForegroundRole::Controller) {
    role = "[watch · claiming control…]";
  } else if (pending == ForegroundRole::Observer) {
    role = "[control · releasing control…]";
  } else if (attachment.role == ForegroundRole::Controller) {
    role = "[control] Ctrl+] release control";
  } else if (attachment.control_available) {
    role = "[watch · control available] Ctrl+] take control";
  } else {
    role = "[watch · control busy]";
  }
  std::string text = " " + role + "  ·  Ctrl+Y copy  ·  Ctrl+Z detach";
  // The optional notes come last, so on a narrow row they are the first to be cut.
  if (attachment.snapshot_truncated) text += "  ·  history truncated";
  if (attachment.status_text) text += "  ·  " + *attachment.status_text;
  return text + " ";
}

// A blank cell or one printable ASCII character: a grapheme of width 1 as it stands.
bool plain_ascii(std::string_view text) {
  return text.empty() || (text.size() == 1 && text[0] >= 0x20 && text[0] < 0x7f);
}

// The job's visible screen, cell by cell, as far as both it and `area` reach.
void draw_job_screen(const TerminalEmulator& screen, term::Rect area, term::Buffer& buffer) {
  // The smaller extent wins on each axis: an 80x24 job in a 100x20 area is drawn as 80 columns by
  // 20 rows, from the top left.
  const std::uint16_t rows = std::min(area.height, screen.rows());
  const std::uint16_t columns = std::min(area.width, screen.columns());
  std::vector<EmulatorCell> cells;
  // Neighbouring cells mostly share their look: the style is made again only when it changes.
  EmulatorCell looks;
  term::Style style = term::fg_bg(looks.fg, looks.bg);
  for (std::uint16_t row = 0; row < rows; ++row) {
    // `cells` is reused from row to row; the loop below relies on read_row leaving at least
    // `columns` entries in it.
    screen.read_row(row, cells);
    const auto y = static_cast<std::uint16_t>(area.y + row);
    for (std::uint16_t column = 0; column < columns; ++column) {
      const EmulatorCell& cell = cells[column];
      if (cell.width == 0) continue;  // covered by the wide character before it
      if (cell.fg != looks.fg || cell.bg != looks.bg || cell.modifiers != looks.modifiers) {
        // `looks` and `style` must change together, since the comparison above takes `looks` as
        // the description of `style`. It keeps the job's full modifiers, while the style gets only
        // the drawn ones.
        looks.fg = cell.fg;
        looks.bg = cell.bg;
        looks.modifiers = cell.modifiers;
        style = term::fg_bg(cell.fg, cell.bg).add_modifier(cell.modifiers & kDrawnModifiers);
      }
      const auto x = static_cast<std::uint16_t>(area.x + column);
      const std::string_view text = cell.text.empty() ? std::string_view(" ") : cell.text;
      if (plain_ascii(cell.text)) {
        buffer.set_symbol(x, y, text, 1, style);  // what set_string makes of it, measured
      } else {
        // The last argument is the room left in the row: at column 78 of 80 it is 2, enough for
        // one wide character.
        buffer.set_string(x, y, text, style, static_cast<std::uint16_t>(columns - column));
      }
    }
  }
  const EmulatorCursor cursor = screen.cursor();
  // A cursor outside the drawn part is skipped, so a job larger than the area cannot put one on
  // the border or footer.
  if (!cursor.visible || cursor.row >= rows || cursor.column >= columns) return;
  const auto x = static_cast<std::uint16_t>(area.x + cursor.column);
  const auto y = static_cast<std::uint16_t>(area.y + cursor.row);
  const EmulatorCell under = screen.cell(cursor.row, cursor.column);
  if (!under.text.empty()) {
    buffer.set_style(term::Rect{x, y, 1, 1}, term::Style{}.add_modifier(Modifier::Reversed));
  } else {
    buffer.set_string(x, y, "█", term::fg(Color::Gray), 1);
  }
}

}  // namespace

void draw_foreground_view(const App& app, term::Buffer& buffer) {
  if (!app.foreground) return;
  const ForegroundAttachment& attachment = *app.foreground;
  // The footer takes exactly one row and the block the rest: 24 rows become 23 and 1.
  const std::vector<term::Rect> parts =
      term::split(buffer.area(), term::Direction::Vertical,
                  {term::Constraint::Min(1), term::Constraint::Length(1)});
  term::render(term::Block{term::fg(Color::Cyan), term::Line(foreground_title(app, attachment)),
                           std::nullopt},
               parts[0], buffer);
  const term::Rect inner = term::block_inner(parts[0]);
  // Blanks the inside first, so the cells that a smaller job screen does not reach show nothing
  // left over.
  term::render(term::Clear{}, inner, buffer);
  draw_job_screen(attachment.screen, inner, buffer);
  term::render(term::Paragraph{term::Text(term::Line(footer_text(app, attachment))),
                               term::fg_bg(Color::White, Color::DarkGray)},
               parts[1], buffer);
}

}  // namespace kov::tui
