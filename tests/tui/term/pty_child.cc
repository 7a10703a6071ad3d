// Takes the terminal on standard input and output the way kov-tui does, draws one frame, and
// then ends as its argument says: "normal", "no-enhancement" (the keyboard enhancement push
// counts as failed), "exception" (an exception nobody catches), "segv" (SIGSEGV, as a bad memory
// access raises it), "signal:N" (signal number N arrives) or "ignored-signal:N" (signal N
// arrives, but the program was started with it ignored).

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tui/term/sequences.h"
#include "tui/term/terminal.h"

using namespace kov::tui::term;

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "normal";
  const std::string_view signal_prefix = "signal:", ignored_prefix = "ignored-signal:";
  int signal_number = 0;
  if (mode.starts_with(ignored_prefix)) {
    signal_number = std::stoi(mode.substr(ignored_prefix.size()));
    std::signal(signal_number, SIG_IGN);
  } else if (mode.starts_with(signal_prefix)) {
    signal_number = std::stoi(mode.substr(signal_prefix.size()));
  }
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
  if (signal_number != 0) raise(signal_number);
  input_modes.remove();
  return 0;
}
