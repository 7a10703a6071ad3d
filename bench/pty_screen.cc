/*
 * Runs a program's output through a terminal emulator and lets another thread block until the
 * emulated text meets a condition. A writer calls feed, which updates the emulator under the mutex
 * and wakes the waiters; wait_for and wait_for_row only build conditions for wait_until, which
 * turns a timeout into an exception.
 */
#include "bench/pty_screen.h"

#include <fmt/format.h>

#include "common/error.h"

namespace kov::bench {

PtyScreen::PtyScreen(unsigned short columns, unsigned short rows) : emulator_(rows, columns) {}

void PtyScreen::feed(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    emulator_.feed(bytes);
  }
  changed_.notify_all();
}

std::string PtyScreen::text() {
  std::lock_guard lock(mutex_);
  return emulator_.plain_text();
}

// The condition is checked before the first wait, so text already on the screen returns at once.
// `shown` runs with mutex_ held and must not call feed or text.
bool PtyScreen::try_wait_until(const Shown& shown, Clock::duration timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return shown(emulator_.plain_text()); });
}

void PtyScreen::wait_until(const Shown& shown, Clock::duration timeout, std::string_view what) {
  if (try_wait_until(shown, timeout)) return;
  throw common::Error(fmt::format("{} did not show in {} s; the screen:\n{}", what,
                                  std::chrono::duration_cast<std::chrono::seconds>(timeout).count(),
                                  text()));
}

void PtyScreen::wait_for(const std::string& text, Clock::duration timeout) {
  wait_until([&](const std::string& screen) { return screen.find(text) != std::string::npos; },
             timeout, fmt::format("{:?}", text));
}

void PtyScreen::wait_for_row(const std::string& row, Clock::duration timeout) {
  wait_until(
      [&](const std::string& screen) {
        // Matches inside longer rows are skipped: for "ab" in "xab\nab", position 1 fails because
        // of the x before it, and position 4 passes.
        for (size_t at = screen.find(row); at != std::string::npos; at = screen.find(row, at + 1)) {
          const size_t end = at + row.size();
          if ((at == 0 || screen[at - 1] == '\n') &&
              (end == screen.size() || screen[end] == '\n')) {
            return true;
          }
        }
        return false;
      },
      timeout, fmt::format("{:?}", row));
}

}  // namespace kov::bench
