#pragma once
// Job control while kov-tui owns the terminal. A stop sent to it (SIGTSTP, from `kill -TSTP` or
// a shell; in raw mode Ctrl+Z is only a key) first gives the terminal back as the end of a run
// does and then stops the process; when it is continued (`fg`), the terminal is taken again and
// the whole screen drawn anew. A continue (SIGCONT) after a stop that cannot be caught (SIGSTOP)
// takes the terminal again as well: the shell may have set its own modes meanwhile.
//
// The handlers only note the signal and wake the run loop with an AppEvent::Tick (on which the
// App does nothing); the run loop acts on what was noted between two events, so nothing it does
// lands in the middle of a frame.

#include <asio/io_context.hpp>
#include <cstdint>

#include "common/chan.h"
#include "tui/app/app_event.h"
#include "tui/term/terminal.h"

namespace kov::tui {

enum class JobControlRequest { None, Stop, Continue };

// Catches SIGTSTP and SIGCONT while it lives, each only when its disposition was the default
// one (a program started with the stop ignored keeps ignoring it); the previous dispositions come
// back when it goes. One exists at a time (the handlers are process-wide).
class JobControlSignals {
 public:
  // `wake` is a sending side of the run loop's event channel; the waking task runs on
  // `runtime`. Throws the OS error when its pipe cannot be made.
  JobControlSignals(asio::io_context& runtime, common::Sender<AppEvent> wake);
  ~JobControlSignals();
  JobControlSignals(const JobControlSignals&) = delete;
  JobControlSignals& operator=(const JobControlSignals&) = delete;

  // What arrived since the last call: Stop when the last signal was a stop; Continue when a
  // continue came, also one that overtook a stop (that stop is skipped: the process was never
  // stopped, but the terminal is taken again all the same); forgets both.
  JobControlRequest take();

  // Stops the process as the default action of SIGTSTP does, so that the shell sees it stopped
  // by SIGTSTP, and returns once it is continued; the continue that ended this stop is not
  // reported by take(). A continue that came after the stop take() reported skips it (returns
  // at once). In an orphaned process group, which no shell can continue, the stop is discarded
  // and this returns at once.
  void stop_until_continued();

 private:
  // The numbers of the last stop and continue take() has seen, and of the stop it reported.
  std::uint64_t stops_taken_ = 0;
  std::uint64_t continues_taken_ = 0;
  std::uint64_t stop_taken_ = 0;
  int wake_fd_ = -1;  // the write end of the waking pipe
  bool tstp_caught_ = false;
  bool cont_caught_ = false;
  struct sigaction previous_tstp_ {};
  struct sigaction previous_cont_ {};
};

// The terminal given back for a stop, as at the end of a run: the input modes off (mouse
// reporting, bracketed paste, the keyboard enhancement pop when it was pushed), then the saved
// attributes, the alternate screen left, the cursor shown. Failures are ignored: the process
// stops either way.
void give_terminal_back_for_stop(term::Terminal& terminal, bool keyboard_enhancement_pushed);

// The terminal taken again: raw mode and the alternate screen (the next frame repaints it all),
// then bracketed paste, the keyboard enhancement push when it had worked at the start, and mouse
// reporting when it is on. Throws the error of the step that failed under "take the terminal back
// after a stop".
void take_terminal_back(term::Terminal& terminal, bool keyboard_enhancement_pushed,
                        bool mouse_capture);

}  // namespace kov::tui
