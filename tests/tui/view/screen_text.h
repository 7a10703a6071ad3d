#pragma once
// Reading a drawn frame back in tests: one string per row, as the screen shows it (the cell a wide
// character covers is left out), and drawing an App into a fresh frame of a given size.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/app/app.h"
#include "tui/term/buffer.h"

namespace kov::tui::testing {

using Rows = std::vector<std::string>;

Rows screen_rows(const term::Buffer& buffer);
// Row `y` from column `x`, `width` columns.
std::string screen_text(const term::Buffer& buffer, std::uint16_t x, std::uint16_t y,
                        std::uint16_t width);

// The App as draw_ui draws it in a terminal of `width` by `height` (also stored in the App).
term::Buffer draw_screen(App& app, std::uint16_t width, std::uint16_t height);

}  // namespace kov::tui::testing

namespace kov::tui::testing {
// The lines of a raw string literal (without the line feed right after its opening quote), each
// written with a '|' after its last column so trailing spaces stay visible; the '|' is dropped.
Rows text_rows(std::string_view text);
}  // namespace kov::tui::testing
