// Takes the terminal on standard input and output the way kov-tui does, draws one frame, and
// then ends as its argument says: "normal", "no-enhancement" (the keyboard enhancement push
// counts as failed), "exception" (an exception nobody catches) or "segv" (SIGSEGV, as a bad memory
// access raises it).

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tui/term/fault_restore.h"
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
  std::string input_modes_off(kDisableMouseCapture);
  input_modes_off += kDisableBracketedPaste;
  if (guard.keyboard_enhancement_pushed) input_modes_off += kPopKeyboardEnhancement;
  int layer = push_fault_layer(1, input_modes_off, nullptr, {});
  terminal.write(kEnableMouseCapture);
  terminal.draw([](Frame& f) { f.buffer().set_string(0, 0, "hi", Style{}); });
  if (mode == "exception") throw std::runtime_error("boom");
  if (mode == "segv") raise(SIGSEGV);
  pop_fault_layer(layer);
  return 0;
}
