/*
 * Walks a drawn buffer row by row, building plain and styled text from the same cells, then hands
 * the result to the snapshot.
 */
#include "tui/debug/frame_capture.h"

#include <utility>

#include "tui/debug/capture_sgr.h"

namespace kov::tui::debug {

std::string trim_row_end(std::string_view row) {
  // A row of nothing but spaces gives npos and so an empty string; for "ab  " the result is 1, so
  // two characters stay.
  const std::size_t end = row.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : row.substr(0, end + 1));
}

CapturedFrame capture_buffer(const term::Buffer& buffer) {
  const term::Rect area = buffer.area();
  CapturedFrame frame;
  frame.width = area.width;
  frame.height = area.height;
  std::string plain;
  std::string styled;
  for (std::uint16_t row = 0; row < area.height; ++row) {
    plain.clear();
    styled.clear();
    // Cells are addressed in buffer coordinates, so an area that starts elsewhere than 0,0 needs
    // its offset added.
    const std::uint16_t y = static_cast<std::uint16_t>(area.y + row);
    for (std::uint16_t col = 0; col < area.width; ++col) {
      const term::Cell& cell = buffer.cell(static_cast<std::uint16_t>(area.x + col), y);
      plain += cell.symbol();
      append_captured_cell(styled, cell);
    }
    if (row > 0) {
      frame.text += '\n';
      frame.styled += '\n';
    }
    frame.text += trim_row_end(plain);
    frame.styled += trim_row_end(styled);
  }
  return frame;
}

void capture_frame(const term::Buffer& buffer, TuiDebugSnapshot& snapshot) {
  store_frame(snapshot, capture_buffer(buffer));
}

}  // namespace kov::tui::debug
