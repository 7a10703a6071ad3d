/*
 * Builds the button list afresh on each call and derives the width from those same labels, so a
 * changed label or an added button moves the drawn area and the click area together.
 */
#include "tui/app/screen/status_buttons.h"

#include <algorithm>

#include "tui/app/screen/session_label.h"
#include "tui/term/unicode.h"

namespace kov::tui {

std::vector<StatusButton> status_buttons(bool idle) {
  using term::Color;
  std::vector<StatusButton> buttons;
  buttons.push_back({idle ? Color::Cyan : Color::DarkGray, "[clear]", app_event::Clear{}});
  buttons.push_back({Color::Gray, "[sidebar ^B]", app_event::ToggleSidebar{}});
  buttons.push_back({Color::Gray, "[copy ^Y]", app_event::Copy{}});
  buttons.push_back({Color::Gray, "[targets ^T]", app_event::ToggleTargets{}});
  buttons.push_back({Color::Gray, "[kill ^C]", app_event::OpenKillPicker{}});
  buttons.push_back({Color::Gray, "[mouse]", app_event::ToggleMouseCapture{}});
  buttons.push_back({Color::Gray, "[quit ^D]", app_event::Quit{}});
  return buttons;
}

std::uint16_t status_buttons_width(const StatusBar& bar, std::uint16_t available) {
  size_t total = 0;
  const std::vector<StatusButton> buttons = status_buttons(bar.idle);
  for (const StatusButton& b : buttons) total += term::display_width(b.label);
  // Seven labels take 65 columns and the six gaps between them one each, giving 71.
  total += buttons.size() - 1;
  const auto all = static_cast<std::uint16_t>(std::min<size_t>(total, 0xffff));
  if (!bar.session) return std::min(available, all);
  // For session "dev" the label takes 11 columns and 17 are reserved, so the buttons need a row of
  // 88; at 87 only 70 are left and the result is 0.
  const size_t reserved = term::display_width(session_label(*bar.session)) + 6;
  const size_t left = available > reserved ? available - reserved : 0;
  return left < all ? 0 : all;
}

}  // namespace kov::tui
