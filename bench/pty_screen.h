#pragma once
// The screen of a pseudo-terminal as a terminal shows it: what a program writes to its terminal
// (PtyProgram's output) goes through a terminal emulator, and a waiting thread is woken at each
// write to look at the screen's text again.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "tui/emulator/terminal_emulator.h"

namespace kov::bench {

class PtyScreen {
 public:
  using Clock = std::chrono::steady_clock;
  // Whether the screen's text (rows joined by line feeds) shows what is waited for.
  using Shown = std::function<bool(const std::string&)>;

  PtyScreen(unsigned short columns, unsigned short rows);

  // For PtyProgram: takes what the program wrote.
  void feed(std::string_view bytes);
  // The screen's text now.
  std::string text();

  // Waits until `shown` holds for the screen's text; false after `timeout`.
  bool try_wait_until(const Shown& shown, Clock::duration timeout);
  // The same, but after `timeout` it throws "{what} did not show in {seconds} s; the screen:"
  // followed by the screen's text.
  void wait_until(const Shown& shown, Clock::duration timeout, std::string_view what);
  // Waits until the screen holds `text` anywhere; throws as wait_until does.
  void wait_for(const std::string& text, Clock::duration timeout);
  // Waits until one of the screen's rows is `row`, all of it; throws as wait_until does.
  void wait_for_row(const std::string& row, Clock::duration timeout);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  tui::TerminalEmulator emulator_;
};

}  // namespace kov::bench
