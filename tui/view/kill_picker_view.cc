/*
 * Draws a modal list over whatever the buffer already holds. Nothing happens while the picker is
 * closed; otherwise its rectangle is cleared, framed with a title and key hints that follow the
 * mode, and filled from picker_entries or with a one-line notice when there are none.
 */
#include "tui/view/kill_picker_view.h"

#include <string>
#include <vector>

#include "tui/app/app_state.h"
#include "tui/app/lists/kill_picker.h"
#include "tui/app/screen/screen_layout.h"
#include "tui/term/widgets.h"

namespace kov::tui {

using term::Color;
using term::Line;

void draw_kill_picker(const App& app, term::Buffer& buffer) {
  if (!kill_picker_open(app.kill_picker)) return;
  const bool job = app.mode == protocol::EvalMode::Job;
  const term::Rect area = kill_picker_rect(buffer.area());
  term::render(term::Clear{}, area, buffer);
  term::render(term::Block{term::fg(Color::Cyan), Line(job ? " Running Jobs " : " Crons "),
                           Line(job ? " Enter kill   Esc close " : " Enter remove   Esc close ")},
               area, buffer);
  const term::Rect inner = term::block_inner(area);
  const std::vector<PickerEntry> entries = picker_entries(app);
  if (entries.empty()) {
    Line empty(job ? "No running jobs." : "No crons.");
    // The min keeps the notice to one row, or to none when the inner area has no height.
    term::render(
        term::Paragraph{term::Text(empty.centered()), term::fg(Color::DarkGray)},
        term::Rect{inner.x, inner.y, inner.width, std::min<std::uint16_t>(inner.height, 1)},
        buffer);
    return;
  }
  const std::optional<size_t> selected = app.kill_picker.selected;
  // Entries past the inner height are not drawn, so a selection down there shows no highlight. An
  // empty `selected` equals no index.
  for (size_t i = 0; i < entries.size() && i < inner.height; ++i) {
    const PickerEntry& e = entries[i];
    const term::Style style =
        selected == i ? term::fg_bg(Color::Black, Color::White) : term::fg(Color::White);
    const term::Rect row{inner.x, static_cast<std::uint16_t>(inner.y + i), inner.width, 1};
    // Styles the full width first, so the highlight also covers the cells after the text.
    buffer.set_style(row, style);
    buffer.set_string(row.x, row.y, std::string(e.icon) + " " + e.id + " " + e.label, style,
                      row.width);
  }
}

}  // namespace kov::tui
