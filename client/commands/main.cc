// kov-client: the command-line client of the daemon.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "client/commands/cli.h"
#include "client/config/environment.h"
#include "common/error.h"
#include "common/error_report.h"
#include "common/process.h"
#include "common/program_end.h"

// SIGPIPE is ignored before any output, so writing to a closed pipe fails with an error instead of
// killing the process. Exceptions from argument copying or the command end in the handlers, whose
// report supplies the exit status.
int main(int argc, char** argv) {
  kov::common::ignore_sigpipe();
  kov::common::end_children_with_program();
  try {
    std::vector<std::string> args(argv, argv + argc);
    int status = kov::client::cli_main(args, kov::client::process_environment());
    std::fflush(stdout);
    return status;
  } catch (const kov::common::Error& e) {
    return kov::common::report_error(e);
  } catch (const std::exception& e) {
    return kov::common::report_error(kov::common::error_from_exception(e));
  }
}
