#pragma once
// kov-tui's whole screen drawn from an App into a frame and diffed against the last frame, as the
// terminal does at each draw but with no terminal: for the benchmarks that time frames.

#include <cstddef>
#include <string>

#include "tui/app/app.h"
#include "tui/term/buffer.h"

namespace kov::bench {

class AppScreen {
 public:
  AppScreen(unsigned short columns, unsigned short rows);

  // Draws `app` and writes what differs from the last frame; returns the bytes written.
  size_t frame(const tui::App& app);

 private:
  tui::term::Buffer current_;
  tui::term::Buffer previous_;
  std::string out_;
};

}  // namespace kov::bench
