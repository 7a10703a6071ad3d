/*
 * Key presses go to the pane that has the focus and change its scroll position or selection in
 * place; an event comes back only for toggling the sidebar or opening a row. handle_pane_key takes
 * Enter itself, because opening a row needs the whole App while sidebar_handle_key sees just the
 * Sidebar.
 */
#include "tui/app/keys/pane_keys.h"

#include <algorithm>

#include "tui/app/app_state.h"
#include "tui/app/keys/open_from_click.h"

namespace kov::tui {

using term::is_press;
using term::Key;
using term::KeyModifiers;

namespace {

constexpr size_t kPageRecords = 5;

}  // namespace

std::optional<AppEvent> main_view_handle_key(MainView& view, const term::KeyEvent& key) {
  if (!is_press(key)) return std::nullopt;
  const size_t count = view.records.size();
  if (key.code.key == Key::PageUp) {
    // The zero check keeps count - 1 from wrapping. With 12 records, scroll 9 goes to min(14, 11)
    // = 11, the oldest.
    view.scroll = count == 0 ? 0 : std::min(view.scroll + kPageRecords, count - 1);
  } else if (key.code.key == Key::PageDown) {
    view.scroll = view.scroll > kPageRecords ? view.scroll - kPageRecords : 0;
  } else if (key.code.is_char(U'b') && key.modifiers.contains(KeyModifiers::Ctrl)) {
    return app_event::ToggleSidebar{};
  }
  return std::nullopt;
}

std::optional<AppEvent> sidebar_handle_key(Sidebar& sidebar, const term::KeyEvent& key) {
  if (!is_press(key)) return std::nullopt;
  const size_t count = sidebar.row_count;
  switch (key.code.key) {
    case Key::Up:
      if (sidebar.selected) {
        sidebar.selected = *sidebar.selected > 0 ? *sidebar.selected - 1 : 0;
      } else if (count > 0) {
        sidebar.selected = count - 1;
      }
      return std::nullopt;
    case Key::Down:
      if (sidebar.selected) {
        // Clamped to the last row, also when the list has shrunk below the selection.
        sidebar.selected = count == 0 ? 0 : std::min(*sidebar.selected + 1, count - 1);
      } else if (count > 0) {
        sidebar.selected = 0;
      }
      return std::nullopt;
    default:
      break;
  }
  // Ctrl must be the sole modifier here, while the main view accepts it together with others.
  if (key.modifiers == KeyModifiers::Ctrl && key.code.is_char(U'b')) {
    return app_event::ToggleSidebar{};
  }
  return std::nullopt;
}

std::optional<AppEvent> handle_pane_key(App& app, const term::KeyEvent& key) {
  if (app.focus == Focus::Main) return main_view_handle_key(app.main_view, key);
  if (app.focus != Focus::Sidebar) return std::nullopt;
  if (is_press(key) && key.code.key == Key::Enter) {
    if (!app.sidebar.selected) return std::nullopt;
    return open_sidebar_row(app, *app.sidebar.selected);
  }
  return sidebar_handle_key(app.sidebar, key);
}

}  // namespace kov::tui
