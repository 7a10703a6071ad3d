#pragma once
// One frame being drawn: the buffer that covers the whole terminal and where, if anywhere, the
// terminal's cursor is shown afterwards (no position: the cursor stays hidden).

#include <optional>

#include "tui/term/buffer.h"
#include "tui/term/rect.h"

namespace kov::tui::term {

class Frame {
 public:
  explicit Frame(Buffer& buffer) : buffer_(buffer) {}

  Rect area() const { return buffer_.area(); }
  Buffer& buffer() { return buffer_; }
  const Buffer& buffer() const { return buffer_; }

  void set_cursor(Position p) { cursor_ = p; }
  std::optional<Position> cursor() const { return cursor_; }

 private:
  Buffer& buffer_;
  std::optional<Position> cursor_;
};

}  // namespace kov::tui::term
