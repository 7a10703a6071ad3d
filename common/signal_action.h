#pragma once
// Reading a signal's disposition: whether it is still the default action, over which our
// handlers alone are installed (one ignored, or handled by someone else, is left as it is).

#include <signal.h>

namespace kov::common {

inline bool is_default_action(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}

}  // namespace kov::common
