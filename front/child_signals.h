#pragma once
// While `kov` waits for a program it started, the signals that would end `kov` and leave the
// program running on its own (SIGTERM, SIGHUP, SIGINT) are passed on to the program instead:
// the program ends its own way (kov-tui gives the terminal back first) and `kov` ends after it,
// with its status. A signal `kov` was started with ignored stays ignored. An interrupt that the
// terminal sent to its whole foreground process group has reached the program already and is
// not sent to it a second time.

#include "common/process.h"

namespace kov::front {

class SignalsPassedToChild {
 public:
  // Blocks the three signals and installs the handlers that pass them on: a signal that comes
  // before the program has started waits until `wait` is called, or, when no program starts,
  // takes its former effect once this is destroyed.
  SignalsPassedToChild();
  // The former handlers and signal mask again.
  ~SignalsPassedToChild();
  SignalsPassedToChild(const SignalsPassedToChild&) = delete;
  SignalsPassedToChild& operator=(const SignalsPassedToChild&) = delete;

  // Waits for `child` to end, passing the signals on to it meanwhile, and reaps it. Throws
  // common::Error when waiting fails.
  common::ExitStatus wait(common::Child& child);
};

}  // namespace kov::front
