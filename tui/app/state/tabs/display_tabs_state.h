#pragma once
// The display tabs as the App holds them; opening, feeding and closing them is in
// tui/app/tabs/display_tabs.h.

#include <cstddef>
#include <optional>
#include <vector>

#include "tui/app/state/tabs/display_tab.h"

namespace kov::tui {

// The open display tabs, in tab bar order, and which one is shown.
struct DisplayTabs {
  std::vector<DisplayTab> list;
  std::optional<size_t> active;  // the shown tab, an index into list
};

}  // namespace kov::tui
