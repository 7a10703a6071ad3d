#pragma once
// The geometry of the normal screen, computed by drawing and by the mouse hit-tests alike, so a
// click always lands on what was drawn under it.
//
// Top to bottom: the status row, the main area (at least 3 rows, the rest), the input area (one
// row per line of the input text, at most 6 and at most the height minus 5, at least 1) and the
// key hint row. When the sidebar is visible it takes the left of the main area:
// min(max(width / 4, 20), width - 30, 40) columns; the main view (at least 30 columns) the rest.
// The main view is the Display block (60 percent) over the Command Log block (at least 6 rows).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "protocol/eval_mode.h"
#include "tui/app/state/screen/command_record.h"
#include "tui/term/rect.h"

namespace kov::tui {

struct ScreenLayout {
  term::Rect status;
  term::Rect main;  // sidebar and main view together
  term::Rect input;
  term::Rect hint;
  std::optional<term::Rect> sidebar;
  term::Rect main_view;
  term::Rect display;      // the Display block, borders included
  term::Rect command_log;  // the Command Log block, borders included
};

ScreenLayout screen_layout(term::Rect area, std::string_view input_text, bool sidebar_visible);

// Inside the Display block: the tab bar row on top and the body below it while a tab is active;
// without one there is no tab bar and the body is the whole inner area.
struct DisplayParts {
  std::optional<term::Rect> tab_bar;
  term::Rect body;
};
DisplayParts display_parts(term::Rect display, bool tab_active);

// Rows of the input area for a frame `height` rows high.
std::uint16_t input_area_rows(std::string_view input_text, std::uint16_t height);
// Columns of the sidebar in a frame `width` columns wide.
std::uint16_t sidebar_columns(std::uint16_t width);

// The prompt before the first input line: " [⚡ JOB] > " or " [⏰ CRON] > " (12 and 13 columns
// wide). Continuation lines are indented by as many spaces as it has characters (11 and 12).
std::string_view input_prompt_prefix(protocol::EvalMode mode);
size_t input_continuation_indent(protocol::EvalMode mode);

// The popups, centred in the whole frame.
term::Rect kill_picker_rect(term::Rect area);
term::Rect targets_dialog_rect(term::Rect area);

// Rows of a Command Log card: its body's lines (a final line feed starts no line; at least one)
// and its two border rows; counted no further than `most` rows.
size_t card_height(const CommandRecord& record, size_t most = SIZE_MAX);

// One card as it sits in the Command Log's inner area.
struct CardPlacement {
  size_t record = 0;
  term::Rect area;  // the card's block; shorter than card_height when cut at the top
};

// The cards shown in `inner`, newest first: stacked from the bottom, skipping as many of the newest
// records as the scroll offset says; the topmost one is cut to the room left, none above it.
std::vector<CardPlacement> command_log_cards(const MainView& view, term::Rect inner);

}  // namespace kov::tui
