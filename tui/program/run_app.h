#pragma once
// The body of the interactive kov-tui: binds the first connection to its named session, takes the
// terminal over, creates the App, loads the prompt history, starts the event sources, then takes
// one AppEvent at a time, hands it to the App and keeps the history file and the terminal's mouse
// reporting in step with it. A full frame follows the events that were waiting: drawn after the
// last of them (and, while events keep coming, at least every 50 ms), it is the frame of the last
// event handled. The terminal is given back on every way out, also when the process stops on a
// fault; a stop from the shell gives it back until the process is continued
// (tui/program/job_control.h).
//
// Runs on the calling thread (the main thread); the background tasks run on `runtime`, which
// another thread drives.

#include <unistd.h>

#include <asio/io_context.hpp>
#include <optional>
#include <string>

#include "client/config/environment.h"
#include "client/link/connection.h"
#include "client/live/connector.h"
#include "client/live/restart_hook.h"

namespace kov::tui {

struct RunAppInputs {
  std::optional<client::Connection> connection;  // none: starting offline
  std::string profile_name;
  std::optional<std::string> session;
  std::optional<std::string> debug_socket;
  client::Connector connector;
  std::optional<client::RestartHook> restart_hook;
  bool session_refresh = false;
};

// The terminal's descriptors: input (raw mode, events) and output (frames, mode sequences).
struct TerminalDescriptors {
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
};

// Returns when the App quits or the event channel closes; throws the run's error otherwise
// (after the terminal has been given back).
void run_app(asio::io_context& runtime, RunAppInputs inputs, const client::Environment& env,
             TerminalDescriptors terminal = {});

}  // namespace kov::tui
