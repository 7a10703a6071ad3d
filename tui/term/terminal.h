#pragma once
// The terminal kov-tui draws on: the one owner of the terminal's modes and of the two frame
// buffers (the frame being drawn and the last frame written).
//
// Opening it, in this order: a fault layer that sets the saved attributes again, leaves the
// alternate screen and shows the cursor; raw mode on the input descriptor; the alternate screen
// entered; the size read and both buffers made blank at that size. When a step fails, what was done
// is undone and the error "failed to initialize terminal" is thrown over the cause.
//
// `draw` adapts the buffers to the current size (clearing the screen when it changed), lets the
// caller fill the frame, then writes the cells that differ from the last frame, places and shows
// the cursor or hides it as the frame asks, and swaps the buffers; the bytes of one frame go out
// in one write. `restore` sets the saved attributes again and, only when that worked, leaves the
// alternate screen; it acts once. `suspend` gives the terminal back for a while (the process is
// about to stop): the saved attributes, the alternate screen left, the cursor shown; `resume`
// takes it again (raw mode, the alternate screen) and makes the next draw repaint the whole
// screen, whose content is lost. Both do nothing once the terminal was restored; each throws the
// error of the step that failed. Destroying the terminal restores it if that has not been done,
// shows the cursor again when a frame hid it (a failure is reported on standard error as "Failed
// to show the cursor: {}"), and removes the fault layer.

#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string_view>

#include "tui/term/buffer.h"
#include "tui/term/fault_restore.h"
#include "tui/term/frame.h"
#include "tui/term/rect.h"

namespace kov::tui::term {

class Terminal {
 public:
  explicit Terminal(int input_fd = STDIN_FILENO, int output_fd = STDOUT_FILENO);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The terminal's current size as an area at (0, 0); throws an os error.
  Rect size() const;

  void draw(const std::function<void(Frame&)>& draw);

  void restore();
  bool restored() const { return restored_; }

  void suspend();
  void resume();

  // Writes `bytes` to the output whole, as one group; throws an os error.
  void write(std::string_view bytes) const;

  int input_fd() const { return input_fd_; }
  int output_fd() const { return output_fd_; }

 private:
  int input_fd_;
  int output_fd_;
  termios saved_{};
  FaultLayer fault_layer_;
  bool restored_ = false;
  bool cursor_hidden_ = false;
  bool repaint_ = false;  // the screen's content is lost: the next draw writes every cell
  Buffer current_;
  Buffer previous_;
};

// Switches the terminal's input modes off: mouse reporting off, bracketed paste off (both under
// the context "restore terminal input modes"), then, when the keyboard enhancement push had
// worked, its pop (under "disable keyboard enhancements"). Stops at the first failure.
void restore_input_modes(int fd, bool keyboard_enhancement_pushed);

// The fault layer that switches the input modes off as restore_input_modes does (mouse reporting,
// bracketed paste, and the keyboard enhancement pop when it was pushed), in one write. Held from
// the moment those modes are on until the run gives the terminal back; on a fault it runs before
// the terminal's own layer (raw mode off, alternate screen left).
FaultLayer input_modes_fault_layer(int fd, bool keyboard_enhancement_pushed);

// Gives the terminal back on every way out: `restore` (also run when the guard is destroyed)
// acts while `restored` is false: restore_input_modes, ignoring its error, then the terminal's
// restore (a failure is reported on standard error as "Failed to restore terminal: {}"), then
// `restored` is set.
class TerminalGuard {
 public:
  explicit TerminalGuard(Terminal& terminal) : terminal_(terminal) {}
  ~TerminalGuard() { restore(); }
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  void restore();

  bool keyboard_enhancement_pushed = false;
  bool restored = false;

 private:
  Terminal& terminal_;
};

}  // namespace kov::tui::term
