/*
 * Puts a terminal into raw mode and the alternate screen, draws frames on it as differences, and
 * undoes both on the way out. Two buffers carry state from draw to draw: `previous_` has to match
 * what the screen shows, since write_diff works from it. `restored_` turns restore, suspend and
 * resume into no-ops, while `cursor_hidden_` is tracked apart from it because restore does not
 * touch the cursor. TerminalGuard switches the input modes off before it calls the terminal's own
 * restore.
 */
#include "tui/term/terminal.h"

#include <fmt/format.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "common/os_error.h"
#include "common/write_all.h"
#include "tui/term/diff_writer.h"
#include "tui/term/fault_restore.h"
#include "tui/term/raw_mode.h"
#include "tui/term/sequences.h"

namespace kov::tui::term {

Terminal::Terminal(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {
  bool raw = false;
  try {
    saved_ = terminal_attributes(input_fd_);
    // On a fault: raw mode off, the alternate screen left, and the cursor shown in case a frame
    // had hidden it.
    std::string after(kLeaveAlternateScreen);
    after += kShowCursor;
    // The layer is given the address of `saved_`, so the attributes are read before it, and it is
    // in place before raw mode starts.
    fault_layer_ = FaultLayer(output_fd_, {}, input_fd_, &saved_, after);
    set_terminal_attributes(input_fd_, raw_attributes(saved_));
    raw = true;
    write(kEnterAlternateScreen);
    Rect area = size();
    current_.resize(area);
    previous_.resize(area);
  } catch (common::Error& e) {
    if (raw) {
      try {
        set_terminal_attributes(input_fd_, saved_);
        write(kLeaveAlternateScreen);
      } catch (const common::Error&) {
      }
    }
    fault_layer_.remove();
    restored_ = true;
    throw std::move(e.context("failed to initialize terminal"));
  }
}

Terminal::~Terminal() {
  if (!restored_) {
    try {
      restore();
    } catch (const common::Error&) {
    }
  }
  if (cursor_hidden_) {
    try {
      write(kShowCursor);
    } catch (const common::Error& e) {
      fmt::print(stderr, "Failed to show the cursor: {}\n", e.message());
    }
  }
}

Rect Terminal::size() const {
  winsize ws{};
  // The input descriptor is asked only when the output one fails, as when output goes to a file;
  // the errno thrown is then the second call's.
  if (ioctl(output_fd_, TIOCGWINSZ, &ws) != 0 && ioctl(input_fd_, TIOCGWINSZ, &ws) != 0) {
    throw common::os_error(errno);
  }
  return Rect{0, 0, ws.ws_col, ws.ws_row};
}

void Terminal::write(std::string_view bytes) const {
  common::write_all(output_fd_, bytes);
}

void Terminal::draw(const std::function<void(Frame&)>& draw) {
  std::string out;
  Rect area = size();
  if (area != current_.area() || repaint_) {
    current_.resize(area);
    previous_.resize(area);
    // Both buffers are blank now, so the screen must be too, or old cells would stay where the new
    // frame is blank.
    out += kClearScreen;
    repaint_ = false;
  } else {
    current_.reset();
  }
  Frame frame(current_);
  draw(frame);
  write_diff(previous_, current_, out);
  if (auto cursor = frame.cursor()) {
    // Terminal positions count from 1, row first: a cursor at x 4, y 2 becomes "\x1b[3;5H".
    fmt::format_to(std::back_inserter(out), "\x1b[{};{}H", cursor->y + 1, cursor->x + 1);
    if (cursor_hidden_) out += kShowCursor;
  } else if (!cursor_hidden_) {
    out += kHideCursor;
  }
  write(out);
  cursor_hidden_ = !frame.cursor().has_value();
  std::swap(current_, previous_);
}

void Terminal::restore() {
  if (restored_) return;
  set_terminal_attributes(input_fd_, saved_);
  // Set between the two steps: after a failure to set the attributes a later call tries again,
  // after a failed write it does not.
  restored_ = true;
  write(kLeaveAlternateScreen);
}

void Terminal::suspend() {
  if (restored_) return;
  set_terminal_attributes(input_fd_, saved_);
  std::string bytes(kLeaveAlternateScreen);
  bytes += kShowCursor;
  write(bytes);
  cursor_hidden_ = false;
}

void Terminal::resume() {
  if (restored_) return;
  set_terminal_attributes(input_fd_, raw_attributes(saved_));
  write(kEnterAlternateScreen);
  repaint_ = true;
}

void restore_input_modes(int fd, bool keyboard_enhancement_pushed) {
  common::with_context("restore terminal input modes", [&] {
    common::write_all(fd, kDisableMouseCapture);
    common::write_all(fd, kDisableBracketedPaste);
  });
  if (keyboard_enhancement_pushed) {
    common::with_context("disable keyboard enhancements",
                         [&] { common::write_all(fd, kPopKeyboardEnhancement); });
  }
}

FaultLayer input_modes_fault_layer(int fd, bool keyboard_enhancement_pushed) {
  std::string bytes(kDisableMouseCapture);
  bytes += kDisableBracketedPaste;
  if (keyboard_enhancement_pushed) bytes += kPopKeyboardEnhancement;
  return FaultLayer(fd, bytes, -1, nullptr, {});
}

void TerminalGuard::restore() {
  if (restored) return;
  try {
    restore_input_modes(terminal_.output_fd(), keyboard_enhancement_pushed);
  } catch (const common::Error&) {
  }
  try {
    terminal_.restore();
  } catch (const common::Error& e) {
    fmt::print(stderr, "Failed to restore terminal: {}\n", e.message());
  }
  // Set even after a failure, so the guard acts once.
  restored = true;
}

}  // namespace kov::tui::term
