#pragma once
// What lies under a mouse position, measured as drawing measures it: in display columns, on the
// rectangles of the screen layout.

#include <cstddef>
#include <optional>
#include <vector>

#include "tui/app/app_event.h"
#include "tui/app/state/screen/command_record.h"
#include "tui/app/state/screen/status_bar.h"
#include "tui/app/state/tabs/display_tab.h"
#include "tui/term/rect.h"

namespace kov::tui {

struct App;

// The status-bar button under `column` of the status row `row`, as the event it sends; nothing on
// the separating spaces or the info part.
std::optional<AppEvent> click_status_bar(const StatusBar& bar, term::Rect row,
                                         std::uint16_t column);

struct TabClick {
  size_t index = 0;
  bool close = false;  // on the label's last three columns, "  × " less its first space
  bool operator==(const TabClick&) const = default;
};

// The tab label under `position` in the tab bar of the Display block `display` (its first inner
// row): every label laid out from the bar's left edge with no gap, each as wide as drawing makes
// it (in display columns).
std::optional<TabClick> click_display_tabs(const std::vector<DisplayTab>& tabs, term::Rect display,
                                           term::Position position);

// The record whose card lies under `position` in the Command Log's inner area `inner`.
std::optional<size_t> record_at(const MainView& view, term::Rect inner, term::Position position);

// Puts the input cursor at the clicked character: row k of the input box goes to line k of the
// text counted from its first line (the last line when there are fewer), the column after the
// prompt to the character drawn there (the line's start on the prompt, its end past the text).
// Ends history browsing.
void click_input_line(App& app, term::Rect input, term::Position position);

// The profile row of the open Targets dialog under `position`, inside the popup's border.
std::optional<size_t> click_targets_dialog(const App& app, term::Position position);

}  // namespace kov::tui
