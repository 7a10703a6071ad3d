/*
 * Computes where things go on the screen from the area, the input text and the view state, without
 * drawing. screen_layout splits from the outside in: rows first, then the sidebar off the main
 * row, then the display and the Command Log out of what is left. command_log_cards fills a given
 * rectangle with cards from the bottom up, using card_height for each.
 */
#include "tui/app/screen/screen_layout.h"

#include <algorithm>

#include "tui/term/layout.h"
#include "tui/term/widgets.h"

namespace kov::tui {

using term::Constraint;
using term::Direction;
using term::Rect;

namespace {

constexpr std::uint16_t kMaxInputRows = 6;
// With the status and hint rows this makes the 5 that input_area_rows takes off the height, so the
// two change together.
constexpr std::uint16_t kMinMainRows = 3;
constexpr std::uint16_t kMinMainViewColumns = 30;
constexpr std::uint16_t kMinCommandLogRows = 6;
constexpr std::uint16_t kDisplayPercent = 60;

}  // namespace

std::uint16_t input_area_rows(std::string_view input_text, std::uint16_t height) {
  // At height 8 the input gets at most 3 rows, from 24 it gets the full 6, and at 5 or less it
  // still gets 1.
  const size_t room = std::max<size_t>(term::sat_sub(height, 5), 1);
  const size_t most = std::min(size_t(kMaxInputRows), room);
  // Line breaks are counted up to the most rows that can be shown, and no further: a key typed
  // into a long text of many lines costs what it would in a short one (a text of one long line is
  // still searched once for a break).
  size_t lines = 1;
  for (size_t at = input_text.find('\n'); at != std::string_view::npos && lines < most;
       at = input_text.find('\n', at + 1)) {
    ++lines;
  }
  return static_cast<std::uint16_t>(lines);
}

std::uint16_t sidebar_columns(std::uint16_t width) {
  const std::uint16_t quarter = std::max<std::uint16_t>(width / 4, 20);
  // Width 100 gives 25, width 200 is capped at 40, and width 40 gives 10, because the 30 columns
  // of kMinMainViewColumns are kept free first. At 30 or less the result is 0.
  return std::min<std::uint16_t>({quarter, term::sat_sub(width, 30), 40});
}

ScreenLayout screen_layout(Rect area, std::string_view input_text, bool sidebar_visible) {
  ScreenLayout layout;
  const std::vector<Rect> rows = term::split(
      area, Direction::Vertical,
      {Constraint::Length(1), Constraint::Min(kMinMainRows),
       Constraint::Length(input_area_rows(input_text, area.height)), Constraint::Length(1)});
  layout.status = rows[0];
  layout.main = rows[1];
  layout.input = rows[2];
  layout.hint = rows[3];
  // Without a sidebar the main view is the whole main row; this has to be settled before the split
  // into blocks below.
  layout.main_view = layout.main;
  if (sidebar_visible) {
    const std::vector<Rect> columns = term::split(
        layout.main, Direction::Horizontal,
        {Constraint::Length(sidebar_columns(area.width)), Constraint::Min(kMinMainViewColumns)});
    layout.sidebar = columns[0];
    layout.main_view = columns[1];
  }
  const std::vector<Rect> blocks =
      term::split(layout.main_view, Direction::Vertical,
                  {Constraint::Percentage(kDisplayPercent), Constraint::Min(kMinCommandLogRows)});
  layout.display = blocks[0];
  layout.command_log = blocks[1];
  return layout;
}

DisplayParts display_parts(Rect display, bool tab_active) {
  const Rect inner = term::block_inner(display);
  if (!tab_active) return DisplayParts{std::nullopt, inner};
  const std::vector<Rect> parts =
      term::split(inner, Direction::Vertical, {Constraint::Length(1), Constraint::Min(1)});
  return DisplayParts{parts[0], parts[1]};
}

std::string_view input_prompt_prefix(protocol::EvalMode mode) {
  return mode == protocol::EvalMode::Job ? " [\u26A1 JOB] > " : " [\u23F0 CRON] > ";
}

size_t input_continuation_indent(protocol::EvalMode mode) {
  return mode == protocol::EvalMode::Job ? 11 : 12;
}

Rect kill_picker_rect(Rect area) {
  return term::popup_rect(area, 70, 60);
}

Rect targets_dialog_rect(Rect area) {
  return term::popup_rect(area, 82, 78);
}

// The body's lines, at least one, plus two rows. "a\nb\n" gives 4, as a final line feed adds no
// row, and an empty body gives 3. The result can exceed a very small `most`, so the caller cuts it
// down.
size_t card_height(const CommandRecord& record, size_t most) {
  const std::string_view body = record.body;
  // The lines the body's line feeds end, counted while the card can still grow.
  size_t lines = 0;
  size_t at = 0;
  while (at < body.size() && lines + 2 < most) {
    const size_t feed = body.find('\n', at);
    ++lines;
    if (feed == std::string_view::npos) break;
    at = feed + 1;
  }
  return std::max<size_t>(lines, 1) + 2;
}

std::vector<CardPlacement> command_log_cards(const MainView& view, Rect inner) {
  std::vector<CardPlacement> cards;
  const size_t count = view.records.size();
  // Also keeps count - view.scroll below from wrapping around, as both are unsigned.
  if (view.scroll >= count || inner.is_empty()) return cards;
  std::uint16_t bottom = inner.bottom();
  // Scroll counts records skipped from the newest: with 5 records and scroll 1, the first card
  // placed is index 3.
  for (size_t i = count - view.scroll; i-- > 0;) {
    const size_t room = bottom - inner.y;
    // The topmost card is cut to the room left: cards of 4 rows in 10 rows get 4, 4 and 2. The
    // next height is then 0, which ends the loop.
    const size_t height = std::min(card_height(view.records[i], room), room);
    if (height == 0) break;
    bottom = static_cast<std::uint16_t>(bottom - height);
    cards.push_back({i, Rect{inner.x, bottom, inner.width, static_cast<std::uint16_t>(height)}});
  }
  return cards;
}

}  // namespace kov::tui
