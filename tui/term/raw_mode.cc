/*
 * Wraps the termios calls, turning failures into thrown errors.
 */
#include "tui/term/raw_mode.h"

#include <cerrno>

#include "common/os_error.h"

namespace kov::tui::term {

termios terminal_attributes(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) throw common::os_error(errno);
  return t;
}

void set_terminal_attributes(int fd, const termios& attributes) {
  int rc;
  do {
    // A signal can interrupt the call, so it is repeated.
    rc = tcsetattr(fd, TCSANOW, &attributes);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) throw common::os_error(errno);
}

termios raw_attributes(termios t) {
  cfmakeraw(&t);
  // A read waits for at least one byte, with no timeout.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace kov::tui::term
