// Takes the terminal on standard input and output the way kov-tui does, draws one frame, and
// then ends as its argument says: "normal", "no-enhancement" (the keyboard enhancement push
// counts as failed), "exception" (an exception nobody catches) or "segv" (SIGSEGV, as a bad memory
// access raises it).

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tui/term/sequences.h"
#include "tui/term/terminal.h"

using namespace kov::tui::term;

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "normal";
  Terminal terminal(0, 1);
  TerminalGuard guard(terminal);
  terminal.write(kEnableBracketedPaste);
  if (mode != "no-enhancement") {
    terminal.write(kPushKeyboardEnhancement);
    guard.keyboard_enhancement_pushed = true;
  }
  FaultLayer input_modes = input_modes_fault_layer(1, guard.keyboard_enhancement_pushed);
  terminal.write(kEnableMouseCapture);
  terminal.draw([](Frame& f) { f.buffer().set_string(0, 0, "hi", Style{}); });
  if (mode == "exception") throw std::runtime_error("boom");
  if (mode == "segv") raise(SIGSEGV);
  input_modes.remove();
  return 0;
}
