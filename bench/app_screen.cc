/*
 * Draws the app into one buffer and encodes its difference from the other, then swaps the two, so
 * each call's output depends on the frame drawn before it.
 */
#include "bench/app_screen.h"

#include <utility>

#include "tui/term/diff_writer.h"
#include "tui/term/frame.h"
#include "tui/view/draw_ui.h"

namespace kov::bench {

AppScreen::AppScreen(unsigned short columns, unsigned short rows)
    : current_(tui::term::Rect{0, 0, columns, rows}),
      previous_(tui::term::Rect{0, 0, columns, rows}) {}

size_t AppScreen::frame(const tui::App& app) {
  current_.reset();
  tui::term::Frame frame(current_);
  tui::draw_ui(frame, app);
  out_.clear();
  tui::term::write_diff(previous_, current_, out_);
  std::swap(current_, previous_);
  return out_.size();
}

}  // namespace kov::bench
