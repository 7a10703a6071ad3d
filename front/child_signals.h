#pragma once
// While `kov` waits for a program it started, SIGTERM and SIGHUP, which would end `kov` and leave
// the program running on its own, are passed on to the program: the program ends its own way
// (kov-tui gives the terminal back first), and then `kov` ends as the signal would have ended it,
// killed by that same signal, so that its parent sees the signal and not an exit status. A signal
// `kov` was started with ignored stays ignored. SIGINT keeps its default: the terminal's
// interrupt reaches its whole foreground process group, the program and `kov` alike, and a
// shell loop over `kov` stops as it does over the program itself.

#include "common/process.h"

namespace kov::front {

class SignalsPassedToChild {
 public:
  // Blocks the two signals and installs the handlers that pass them on: a signal that comes
  // before the program has started waits until `wait` is called, or, when no program starts,
  // takes its former effect once this is destroyed.
  SignalsPassedToChild();
  // The former handlers and signal mask again.
  ~SignalsPassedToChild();
  SignalsPassedToChild(const SignalsPassedToChild&) = delete;
  SignalsPassedToChild& operator=(const SignalsPassedToChild&) = delete;

  // Waits for `child` to end, passing the signals on to it meanwhile, and reaps it. When one of
  // the signals came meanwhile, `kov` then ends by it (its default action again, raised) and
  // this does not return. Throws common::Error when waiting fails.
  common::ExitStatus wait(common::Child& child);
};

}  // namespace kov::front
