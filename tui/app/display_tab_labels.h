#pragma once
// The label of each display tab, as the tab bar shows it, the tab click finds it and the debug
// state lists it: " follow stdout J3  × ", " stdout J3  × ", " record 2  × ". Every label ends in
// "  × ", so its last three columns are the close button.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tui/app/display_tab.h"

namespace kov::tui {

std::vector<std::string> display_tab_labels(const std::vector<DisplayTab>& tabs);

// The first label a tab bar `width` columns wide shows: the first one, unless the labels up to the
// active one do not fit; then the active one, so that the active tab is always in sight.
size_t first_shown_label(const std::vector<std::string>& labels, std::optional<size_t> active,
                         size_t width);

}  // namespace kov::tui
