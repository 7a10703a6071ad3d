#pragma once
// The label of each display tab, as the tab bar shows it, the tab click finds it and the debug
// state lists it: " follow stdout J3  × ", " stdout J3  × ", " record 2  × ". Every label ends in
// "  × ", so its last three columns are the close button.

#include <string>
#include <vector>

#include "tui/app/state/tabs/display_tab.h"

namespace kov::tui {

std::vector<std::string> display_tab_labels(const std::vector<DisplayTab>& tabs);

}  // namespace kov::tui
