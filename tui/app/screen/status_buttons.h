#pragma once
// The clickable buttons on the right of the status row. Drawing and the click hit-test build the
// same list and measure the same width, so a click lands on the button drawn under it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tui/app/app_event.h"
#include "tui/app/state/screen/status_bar.h"
#include "tui/term/color.h"

namespace kov::tui {

struct StatusButton {
  term::Color color;       // foreground
  std::string_view label;  // "[clear]", "[sidebar ^B]", ...
  AppEvent event;          // what a click sends
};

// The seven buttons in their order; "[clear]" is cyan when idle, dark gray while a request waits.
std::vector<StatusButton> status_buttons(bool idle);

// Columns of the button area for a status row `available` columns wide: every label plus one
// separator between neighbours (71), cut to the row without a session; with a session, none at
// all when the row cannot also hold the session label and the mode word beside all of them.
std::uint16_t status_buttons_width(const StatusBar& bar, std::uint16_t available);

}  // namespace kov::tui
