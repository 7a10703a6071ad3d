/*
 * Turns wheel steps and keys into a new first row for the active tab. Each entry point asks
 * active_body for the tab and its drawn size, does nothing without a tab, and hands the wanted
 * position to show_from, which alone writes the tab's scroll field. An empty scroll field means
 * the view is derived from the follow flag instead.
 */
#include "tui/app/tab_scrolling.h"

#include "tui/app/app_state.h"
#include "tui/app/screen_layout.h"

namespace kov::tui {
namespace {

struct Body {
  DisplayTab* tab = nullptr;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

// The active tab and the size of the body it is drawn in.
Body active_body(App& app) {
  // The index is checked against the list, so one past its end counts as no active tab.
  if (!app.active_display_tab || *app.active_display_tab >= app.display_tabs.size()) return {};
  const ScreenLayout layout =
      screen_layout(term::Rect{0, 0, app.terminal_width, app.terminal_height}, app.input_line.text,
                    sidebar_visible(app));
  const term::Rect body = display_parts(layout.display, true).body;
  return Body{&app.display_tabs[*app.active_display_tab], body.width, body.height};
}

// A stored scroll position wins over the follow flag, which stays set while the user reads further
// up.
TabPosition shown_from(const Body& b) {
  const DisplayTab& tab = *b.tab;
  if (tab.scroll) return *tab.scroll;
  if (tab.follow) return end_position(tab.content, tab.rows, b.width, b.height);
  return TabPosition{};
}

// Shows the tab from `position`, kept before the end; at the end a followed tab follows again.
void show_from(const Body& b, TabPosition position) {
  // With 50 rows in a body of 20 the end position is row 30: PageUp stores row 10, and PageDown
  // returns to 30, where a followed tab drops its stored position. Content shorter than the body
  // ends at its first row, so there even Home resumes following.
  DisplayTab& tab = *b.tab;
  const TabPosition end = end_position(tab.content, tab.rows, b.width, b.height);
  if (position_before(tab.content, end, position)) position = end;
  if (tab.follow && !position_before(tab.content, position, end)) {
    tab.scroll.reset();
  } else {
    tab.scroll = position;
  }
}

void scroll_by(const Body& b, long rows) {
  show_from(b, move_position(b.tab->content, b.tab->rows, b.width, shown_from(b), rows));
}

void scroll_to_end(const Body& b) {
  show_from(b, end_position(b.tab->content, b.tab->rows, b.width, b.height));
}

}  // namespace

void scroll_active_tab(App& app, long rows) {
  if (const Body b = active_body(app); b.tab) scroll_by(b, rows);
}

void scroll_active_tab_to_start(App& app) {
  if (const Body b = active_body(app); b.tab) show_from(b, TabPosition{});
}

void scroll_active_tab_to_end(App& app) {
  if (const Body b = active_body(app); b.tab) scroll_to_end(b);
}

bool scroll_tab_by_key(App& app, const term::KeyEvent& key) {
  // Other event kinds are left unhandled, so one key stroke scrolls once.
  if (key.kind != term::KeyEventKind::Press) return false;
  const Body b = active_body(app);
  if (!b.tab) return false;
  switch (key.code.key) {
    case term::Key::PageUp:
      scroll_by(b, -static_cast<long>(b.height));
      return true;
    case term::Key::PageDown:
      scroll_by(b, b.height);
      return true;
    case term::Key::Home:
      show_from(b, TabPosition{});
      return true;
    case term::Key::End:
      scroll_to_end(b);
      return true;
    default:
      return false;
  }
}

}  // namespace kov::tui
