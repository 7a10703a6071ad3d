// kov-tui: the full-screen terminal interface of the daemon.

#include <csignal>
#include <exception>
#include <string>
#include <vector>

#include "client/config/environment.h"
#include "common/error.h"
#include "common/error_report.h"
#include "common/process.h"
#include "common/program_end.h"
#include "tui/program/tui_main.h"

int main(int argc, char** argv) {
  kov::common::ignore_sigpipe();
  // A write past the file size limit (the prompt history's, say) fails with EFBIG and is
  // reported like any failed write, instead of ending the program with the terminal still raw.
  std::signal(SIGXFSZ, SIG_IGN);
  // The ssh child of a connection ends with kov-tui; the terminal is given back before (the
  // fault handlers of the terminal layer run in front of this one).
  kov::common::end_children_with_program();
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    kov::tui::tui_main(args, kov::client::process_environment());
    return 0;
  } catch (const kov::common::Error& e) {
    return kov::common::report_error(e);
  } catch (const std::exception& e) {
    return kov::common::report_error(kov::common::Error(e.what()));
  }
}
