/*
 * Parses the command line together with its environment variables and carries out the one command
 * found. Help and version write a text and return without starting logging or a thread. The
 * interactive run starts a runtime thread, works on the calling thread, and stops and joins the
 * other one on the way out.
 */
#include "tui/program/tui_main.h"

#include <pthread.h>
#include <unistd.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <thread>

#include "common/error.h"
#include "common/logging.h"
#include "common/os_error.h"
#include "common/write_all.h"
#include "tui/program/command_line.h"
#include "tui/program/connect_and_run.h"
#include "tui/program/debug_command.h"
#include "tui/program/usage_text.h"

namespace kov::tui {
namespace {

void print_fixed_text(std::string_view text) {
  common::with_context("write standard output", [&] { common::write_all(STDOUT_FILENO, text); });
}

// The interactive interface: logging, then the runtime (one io thread carrying every background
// task) for exactly as long as the run; tasks still pending when it ends are dropped.
void run_tui(const TuiCommand::Run& run, const client::Environment& env) {
  common::init_logging();
  asio::io_context runtime;
  // Keeps run() from returning while no task is queued yet, which would end the thread before the
  // first one arrives.
  auto work = asio::make_work_guard(runtime);
  std::thread io = common::with_context("build the asynchronous runtime", [&] {
    try {
      return std::thread([&runtime] { runtime.run(); });
    } catch (const std::system_error& error) {
      throw common::os_error(error.code().value());
    }
  });
  ::pthread_setname_np(io.native_handle(), "kov-runtime");
  // Runs on a normal return and on an exception alike. stop() is needed because the work guard
  // still holds run() open, and the join because destroying a joinable std::thread terminates the
  // process. Declared last, it is destroyed first, while the thread and the runtime still exist.
  struct Shutdown {
    asio::io_context& runtime;
    std::thread& io;
    ~Shutdown() {
      runtime.stop();
      io.join();
    }
  } shutdown{runtime, io};
  connect_and_run(runtime, InteractiveOptions{run.session, run.session_refresh, run.debug_socket},
                  env);
}

}  // namespace

void tui_main(const std::vector<std::string>& args, const client::Environment& env) {
  const TuiStartEnvironment start_env{
      .debug_socket = env.get("KOV_TUI_DEBUG_SOCKET"),
      .session = env.get("KOV_SESSION"),
      .session_refresh = env.get("KOV_SESSION_REFRESH"),
  };
  const TuiCommand command = parse_tui_command(args, start_env);
  if (std::holds_alternative<TuiCommand::Help>(command.value)) {
    print_fixed_text(kTuiUsage);
  } else if (std::holds_alternative<TuiCommand::Version>(command.value)) {
    print_fixed_text(kTuiVersionLine);
  } else if (const auto* debug = std::get_if<TuiCommand::Debug>(&command.value)) {
    run_debug_command(debug->socket_path, debug->body);
  } else {
    run_tui(std::get<TuiCommand::Run>(command.value), env);
  }
}

}  // namespace kov::tui
