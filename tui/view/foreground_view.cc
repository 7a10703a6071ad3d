#include "tui/view/foreground_view.h"

#include "tui/app/app.h"
#include "tui/term/layout.h"
#include "tui/term/widgets.h"

namespace kov::tui {

// The screen block and the footer row; the job's screen, title and footer text come with the
// terminal emulation of the attachment.
void draw_foreground_view(const App&, term::Buffer& buffer) {
  const std::vector<term::Rect> parts =
      term::split(buffer.area(), term::Direction::Vertical,
                  {term::Constraint::Min(1), term::Constraint::Length(1)});
  term::render(term::Block{term::fg(term::Color::Cyan), std::nullopt, std::nullopt}, parts[0],
               buffer);
  term::render(
      term::Paragraph{term::Text{}, term::fg_bg(term::Color::White, term::Color::DarkGray)},
      parts[1], buffer);
}

}  // namespace kov::tui
