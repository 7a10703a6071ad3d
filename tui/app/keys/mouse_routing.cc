/*
 * Turns one mouse event into changes of the app's state and at most one follow-up event. What is
 * open decides first: an attached foreground job makes route_mouse ignore the mouse, then the kill
 * picker takes it, then the Targets dialog, and only after those is the screen layout computed for
 * the wheel and left clicks. Hits are tested against that layout, and a pane that is hit takes the
 * focus before its own action runs.
 */
#include "tui/app/keys/mouse_routing.h"

#include "tui/app/app_state.h"
#include "tui/app/focus.h"
#include "tui/app/keys/mouse_hits.h"
#include "tui/app/keys/open_from_click.h"
#include "tui/app/lists/kill_picker.h"
#include "tui/app/screen/screen_layout.h"
#include "tui/app/tabs/display_tabs.h"
#include "tui/app/targets/targets_dialog.h"
#include "tui/term/widgets.h"

namespace kov::tui {

using term::MouseEventKind;
using term::Position;
using term::Rect;

namespace {

constexpr size_t kWheelRecords = 3;

// While the picker is open only it reacts: a click on an entry kills or removes it, a click
// outside closes it. Only the entries drawn count, so a click on the bottom border never reaches
// one that is not visible.
std::optional<AppEvent> click_kill_picker(App& app, Rect screen, Position position) {
  const Rect popup = kill_picker_rect(screen);
  if (!popup.contains(position)) {
    app.kill_picker = KillPicker{};
    return std::nullopt;
  }
  const Rect inner = term::block_inner(popup);
  const size_t index = term::sat_sub(position.y, inner.y);
  // Two limits apply: the inner height drops entries that did not fit, the entry count drops blank
  // rows below a short list. With an inner height of 5 and 8 entries, index 5 is refused. The
  // picker stays open.
  if (index >= inner.height || index >= picker_entries(app).size()) return std::nullopt;
  // The selection must be set first, because kill_picker_confirm reads it, closes the picker and
  // builds the ":kill" from it.
  app.kill_picker.selected = index;
  return kill_picker_confirm(app);
}

// A click on the selected profile saves it, as Enter does; on another profile, selects it.
void click_targets(App& app, Rect screen, Position position) {
  if (!targets_dialog_rect(screen).contains(position)) {
    close_targets_dialog(app);
    return;
  }
  const std::optional<size_t> profile = click_targets_dialog(app, position);
  if (!profile) return;
  focus_on(app, Focus::Main);
  // Compared with the selection as it was before this click, so a first click on another profile
  // selects it and a second one saves it.
  if (*profile == app.targets.dialog->selected) {
    save_default_target(app);
  } else {
    app.targets.dialog->selected = *profile;
  }
}

void wheel(App& app, const ScreenLayout& layout, Position position, bool down) {
  if (layout.sidebar && layout.sidebar->contains(position)) {
    focus_on(app, Focus::Sidebar);
    Sidebar& sidebar = app.sidebar;
    const size_t count = sidebar.row_count;
    // Must return before count - 1 below, which would wrap around for an empty list.
    if (count == 0) {
      sidebar.selected.reset();
      sidebar.offset = 0;
      return;
    }
    const size_t at = sidebar.selected.value_or(0);
    // Up is clamped to the end too, since the selection may lie past a list that has shrunk: from
    // 9 with 4 rows, up gives min(8, 3) = 3.
    sidebar.selected =
        down ? std::min(at + 1, count - 1) : std::min(at > 0 ? at - 1 : 0, count - 1);
    return;
  }
  if (layout.command_log.contains(position)) {
    focus_on(app, Focus::Main);
    MainView& view = app.main_view;
    const size_t count = view.records.size();
    // scroll counts from the newest record, so down lowers it: 7, 4, 1, 0. Up stops at the oldest:
    // from 8 with 10 records, min(11, 9) = 9.
    if (down) {
      view.scroll = view.scroll > kWheelRecords ? view.scroll - kWheelRecords : 0;
    } else {
      view.scroll = count == 0 ? 0 : std::min(view.scroll + kWheelRecords, count - 1);
    }
  }
}

std::optional<AppEvent> left_click(App& app, const ScreenLayout& layout, Position position) {
  if (layout.status.contains(position)) {
    return click_status_bar(app.status_bar, layout.status, position.x);
  }
  if (layout.input.contains(position)) {
    focus_on(app, Focus::Input);
    click_input_line(app, layout.input, position);
    return std::nullopt;
  }
  if (layout.sidebar && layout.sidebar->contains(position)) {
    focus_on(app, Focus::Sidebar);
    const Rect inner = term::block_inner(*layout.sidebar);
    if (!inner.contains(position)) return std::nullopt;
    // The list row is the screen row inside the border plus the rows scrolled off: the third inner
    // row with offset 10 is row 12.
    const size_t row = size_t(position.y - inner.y) + app.sidebar.offset;
    if (row >= app.sidebar.row_count) return std::nullopt;
    app.sidebar.selected = row;
    return open_sidebar_row(app, row);
  }
  if (std::optional<TabClick> tab = click_display_tabs(app.tabs.list, layout.display, position)) {
    focus_on(app, Focus::Main);
    if (tab->close) {
      close_display_tab(app, tab->index);
    } else {
      app.tabs.active = tab->index;
    }
    return std::nullopt;
  }
  const Rect log_inner = term::block_inner(layout.command_log);
  if (log_inner.contains(position)) {
    focus_on(app, Focus::Main);
    std::optional<size_t> record = record_at(app.main_view, log_inner, position);
    if (!record) return std::nullopt;
    return open_record(app, *record);
  }
  // Reached by clicks that hit no tab label and not the inside of the log, which only move the
  // focus.
  if (layout.main_view.contains(position)) focus_on(app, Focus::Main);
  return std::nullopt;
}

}  // namespace

std::optional<AppEvent> route_mouse(App& app, const term::MouseEvent& mouse) {
  if (app.foreground) return std::nullopt;
  const Rect screen{0, 0, app.terminal_width, app.terminal_height};
  const Position position{mouse.column, mouse.row};
  const bool left_press =
      mouse.kind == MouseEventKind::Down && mouse.button == term::MouseButton::Left;
  // Checked before the Targets dialog and the layout, so while the picker is open the wheel and
  // other buttons do nothing.
  if (kill_picker_open(app.kill_picker)) {
    if (!left_press) return std::nullopt;
    return click_kill_picker(app, screen, position);
  }
  if (app.targets.dialog) {
    if (left_press) click_targets(app, screen, position);
    return std::nullopt;
  }
  const ScreenLayout layout = screen_layout(screen, app.input_line.text, sidebar_visible(app));
  if (mouse.kind == MouseEventKind::ScrollDown || mouse.kind == MouseEventKind::ScrollUp) {
    wheel(app, layout, position, mouse.kind == MouseEventKind::ScrollDown);
    return std::nullopt;
  }
  if (!left_press) return std::nullopt;
  return left_click(app, layout, position);
}

}  // namespace kov::tui
