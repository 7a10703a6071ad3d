/*
 * Changes to a tab's content bump its revision, and display_tab_text repeats the ANSI conversion
 * only when the revision or size differs from the cached one.
 */
#include "tui/app/display_tab.h"

#include "tui/term/ansi_text.h"

namespace kov::tui {

void set_tab_content(DisplayTab& tab, std::string content) {
  tab.content = std::move(content);
  ++tab.revision;
}

void append_tab_content(DisplayTab& tab, std::string_view bytes) {
  tab.content += bytes;
  ++tab.revision;
}

const term::Text& display_tab_text(DisplayTab& tab) {
  const ConvertedTabText* cached = tab.converted.get();
  if (!cached || cached->revision != tab.revision || cached->content_size != tab.content.size()) {
    // A new object replaces the old one, so copies of the tab still holding that one are
    // unaffected.
    tab.converted = std::make_shared<const ConvertedTabText>(
        ConvertedTabText{tab.revision, tab.content.size(), term::ansi_to_text(tab.content)});
  }
  return tab.converted->text;
}

}  // namespace kov::tui
