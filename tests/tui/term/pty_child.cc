// Takes the terminal on standard input and output the way kov-tui does, draws one frame, and
// then ends as its argument says: "normal", "no-enhancement" (the keyboard enhancement push
// counts as failed), "exception" (an exception nobody catches), "segv" (SIGSEGV, as a bad memory
// access raises it), "signal:N" (signal number N arrives), "ignored-signal:N" (signal N arrives,
// but the program was started with it ignored), "children-signal:N" (signal N arrives, with the
// handler that ends marked children installed first, as kov-tui does), or a fault inside the
// emulator library fed a foreground job's bytes without the guard kov-tui puts in front of it:
// "library-parameters" (a control sequence of 17 parameters) or "library-stack" (9 MB of text in
// one write, which overflows the stack).

#include <vterm.h>

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/program_end.h"
#include "tui/term/sequences.h"
#include "tui/term/terminal.h"

using namespace kov::tui::term;

namespace {

// Feeds the emulator library, unguarded, bytes that make it fault.
void fault_in_library(const std::string& mode) {
  const std::string bytes = mode == "library-parameters"
                                ? "before\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1mafter\n"
                                : std::string(9'000'000, 'a');
  VTerm* vt = vterm_new(24, 80);
  vterm_set_utf8(vt, 1);
  vterm_screen_reset(vterm_obtain_screen(vt), 1);
  vterm_input_write(vt, bytes.data(), bytes.size());
  vterm_input_write(vt, bytes.data(), bytes.size());
  vterm_free(vt);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "normal";
  const std::string_view signal_prefix = "signal:", ignored_prefix = "ignored-signal:",
                         children_prefix = "children-signal:";
  int signal_number = 0;
  if (mode.starts_with(ignored_prefix)) {
    signal_number = std::stoi(mode.substr(ignored_prefix.size()));
    std::signal(signal_number, SIG_IGN);
  } else if (mode.starts_with(signal_prefix)) {
    signal_number = std::stoi(mode.substr(signal_prefix.size()));
  } else if (mode.starts_with(children_prefix)) {
    signal_number = std::stoi(mode.substr(children_prefix.size()));
    kov::common::end_children_with_program();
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
  if (mode.starts_with("library-")) fault_in_library(mode);
  if (signal_number != 0) raise(signal_number);
  input_modes.remove();
  return 0;
}
