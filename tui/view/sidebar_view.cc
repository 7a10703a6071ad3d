/*
 * Turns the sidebar's rows into a list widget inside a bordered block whose colour shows the
 * focus. An empty sidebar gets a notice instead and returns before any list is built.
 */
#include "tui/view/sidebar_view.h"

#include <string>
#include <vector>

#include "tui/term/widgets.h"

namespace kov::tui {

using term::Color;
using term::Line;
using term::Span;

void draw_sidebar(const Sidebar& sidebar, term::Rect area, term::Buffer& buffer) {
  const bool job = sidebar.mode == protocol::EvalMode::Job;
  term::render(term::Block{term::fg(sidebar.focused ? Color::Cyan : Color::DarkGray),
                           Line(job ? " Jobs " : " Crons "), std::nullopt},
               area, buffer);
  const term::Rect inner = term::block_inner(area);
  if (sidebar.rows.empty()) {
    term::render(term::Paragraph{term::Text(Line(job ? "No jobs yet." : "No crons yet.")),
                                 term::fg(Color::DarkGray)},
                 inner, buffer);
    return;
  }
  term::List list;
  list.items.reserve(sidebar.rows.size());
  for (const SidebarRow& row : sidebar.rows) {
    list.items.emplace_back(std::vector<Span>{
        Span(std::string(row.icon) + " ", term::fg(Color::Yellow)),
        Span(row.id, term::fg(Color::Cyan)),
        Span(" "),
        Span(row.label),
    });
  }
  list.highlight_style = term::fg_bg(Color::Black, Color::White).add_modifier(term::Modifier::Bold);
  // The rows held begin at first_row of the list: the widget sees the offset and the selection
  // moved by as much.
  const size_t first = sidebar.first_row;
  // With first_row 100, selected 103 and offset 101, the widget gets selection 3 and offset 1. A
  // selection before first_row is not among the held rows, so none is passed on.
  std::optional<size_t> selected;
  if (sidebar.selected && *sidebar.selected >= first) selected = *sidebar.selected - first;
  // The comparison keeps the subtraction from going below zero. The state is local: what rendering
  // does to it is not carried back to the sidebar.
  term::ListState state{selected, sidebar.offset > first ? sidebar.offset - first : 0};
  term::render(list, inner, buffer, state);
}

}  // namespace kov::tui
