#include "tui/app/state/tabs/display_tab.h"

namespace kov::tui {

void set_tab_content(DisplayTab& tab, std::string_view content) {
  tab.content.assign(content);
  tab.rows = TabRows{};
}

}  // namespace kov::tui
