#pragma once
// Reads terminal events from the input descriptor. Owned and used by the one thread that reads
// the terminal ("tui-events"); it touches nothing but the input descriptor and its own pipe.
//
// A size change (SIGWINCH) arrives as a ResizeEvent with the new size. The reader installs a
// SIGWINCH handler that only writes a byte to a close-on-exec pipe, and puts the previous
// disposition back when it is destroyed. An escape sequence left unfinished by a read is given
// 20 ms to complete before it is decoded as typed (so a lone ESC is the Esc key); a bracketed
// paste waits for its end marker however long that takes (the decoder keeps its memory bounded).
// One reader exists at a time (the SIGWINCH handler is process-wide).

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "tui/term/event.h"
#include "tui/term/input_decoder.h"

namespace kov::tui::term {

class InputReader {
 public:
  // Throws an os error when the pipe or the handler cannot be set up.
  explicit InputReader(int input_fd);
  ~InputReader();
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;

  // Waits up to `timeout` (a negative one: for as long as it takes) until an event is decoded and
  // queued, input is readable, or the size changed; false when nothing happened. Throws an os
  // error when waiting fails.
  bool poll(std::chrono::milliseconds timeout);

  // The next event: a queued one, or the events of the bytes that are readable now. Empty when
  // those bytes completed no event yet. Throws an os error when reading fails and "end of input"
  // when the terminal has closed.
  std::optional<Event> read();

 private:
  void read_input();
  void take_resize();

  int input_fd_;
  int pipe_[2] = {-1, -1};
  bool input_ready_ = false;
  bool resized_ = false;
  InputDecoder decoder_;
  std::deque<Event> queue_;
};

// The loop of the terminal-input thread: waits in poll, with no timeout, for input or a size
// change (an idle terminal never wakes it); reads one event when one is ready; passes key (every
// kind), mouse, paste and resize events to `deliver` and drops focus changes. Ends when `deliver`
// returns false (nobody listens any more), or after calling `fail` once with "terminal event poll
// failed: {}" or "terminal event read failed: {}" and the error's text; no event follows a
// failure.
void run_terminal_input(InputReader& reader, const std::function<bool(Event&&)>& deliver,
                        const std::function<void(std::string)>& fail);

}  // namespace kov::tui::term
