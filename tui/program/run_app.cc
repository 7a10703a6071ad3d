#include "tui/program/run_app.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>

#include "client/live/session_binding.h"
#include "client/live/shared_connection.h"
#include "client/live/writer_task.h"
#include "common/error.h"
#include "tui/app/app.h"
#include "tui/app/foreground/foreground_input.h"
#include "tui/app/screen/clipboard.h"
#include "tui/debug/debug_server.h"
#include "tui/debug/debug_snapshot.h"
#include "tui/debug/frame_capture.h"
#include "tui/debug/snapshot_update.h"
#include "tui/program/event_sources.h"
#include "tui/program/job_control.h"
#include "tui/program/log_file.h"
#include "tui/program/prompt_history_sync.h"
#include "tui/program/wait_on_runtime.h"
#include "tui/term/sequences.h"
#include "tui/term/terminal.h"
#include "tui/view/draw_ui.h"

namespace kov::tui {
namespace {

using common::Error;

// While events keep coming, the longest time between two frames.
constexpr std::chrono::milliseconds kFrameInterval{50};

void write_group(const term::Terminal& terminal, std::string_view bytes, const char* context) {
  common::with_context(context, [&] { terminal.write(bytes); });
}

// What the run loop keeps in step with the App after each event it handles.
struct KeptInStep {
  term::Terminal& terminal;
  const term::TerminalGuard& guard;  // whether the keyboard enhancement was pushed
  bool terminal_mouse = false;       // mouse reporting as the terminal has it now
  PromptHistorySync& history;
  JobControlSignals& job_control;
};

// After an event: the history file, the clipboard and the mouse reporting follow the App; then,
// unless it quits, a stop from the shell gives the terminal back until the continue, and a
// continue takes it again. Throws when a mode cannot be written (an error end: the guard gives
// the terminal back).
void keep_in_step(App& app, KeptInStep& kept) {
  term::Terminal& terminal = kept.terminal;
  kept.history.sync(app.input_line.history);
  // Copies go out between two frames; a failed one is only logged.
  flush_clipboard_writes(
      app, [&](std::string_view text) { terminal.write(term::osc52_sequence(text)); });
  if (app.mouse_capture != kept.terminal_mouse) {
    if (app.mouse_capture) {
      write_group(terminal, term::kEnableMouseCapture, "enable mouse capture");
    } else {
      write_group(terminal, term::kDisableMouseCapture, "disable mouse capture");
    }
    kept.terminal_mouse = app.mouse_capture;
  }
  if (app.should_quit) return;
  const bool pushed = kept.guard.keyboard_enhancement_pushed;
  if (JobControlRequest request = kept.job_control.take(); request != JobControlRequest::None) {
    if (request == JobControlRequest::Stop) {
      give_terminal_back_for_stop(terminal, pushed);
      kept.job_control.stop_until_continued();
    }
    take_terminal_back(terminal, pushed, kept.terminal_mouse);
  }
}

App make_run_app(const RunAppInputs& inputs) {
  App app = make_app();
  app.link.current_target = inputs.profile_name;
  app.link.session_name = inputs.session;
  app.link.session_refresh = inputs.session_refresh;
  apply_status_bar_update(app.status_bar, status_bar_update::SetSession{inputs.session});
  app.link.restart_hook = inputs.restart_hook;
  return app;
}

}  // namespace

void run_app(asio::io_context& runtime, RunAppInputs inputs, const client::Environment& env,
             TerminalDescriptors descriptors) {
  // The session binding, before the terminal is touched.
  client::Connector connector = std::move(inputs.connector);
  if (inputs.session) {
    if (inputs.connection) {
      inputs.connection = common::with_context("bind initial TUI connection to named session", [&] {
        return wait_on_runtime(
            runtime, client::bind_named_session(std::move(*inputs.connection), *inputs.session,
                                                inputs.session_refresh));
      });
    }
    connector = client::session_binding_connector(std::move(connector), *inputs.session,
                                                  inputs.session_refresh);
  }

  // The first connection's writer task and handle.
  std::optional<client::ConnectionHandle> handle;
  std::optional<client::ConnectionReader> reader;
  if (inputs.connection) {
    client::SharedConnection shared = client::new_shared_connection(std::move(*inputs.connection));
    handle = client::spawn_writer(runtime.get_executor(), std::move(shared.writer));
    reader = std::move(shared.reader);
  }

  // The terminal: raw mode and the alternate screen, then the guard, bracketed paste, the
  // keyboard enhancement push and the fault layer for the input modes. Declared in this order so
  // that on an error end everything made later is dropped first and the terminal goes last.
  // Log lines keep off the terminal while it is ours (the diversion ends after it is given back).
  LogFileDiversion log_diversion(env, descriptors.output);
  term::Terminal terminal(descriptors.input, descriptors.output);
  term::TerminalGuard guard(terminal);
  write_group(terminal, term::kEnableBracketedPaste, "enable bracketed paste");
  try {
    terminal.write(term::kPushKeyboardEnhancement);
    guard.keyboard_enhancement_pushed = true;
  } catch (const Error&) {
  }
  term::FaultLayer fault_layer =
      term::input_modes_fault_layer(descriptors.output, guard.keyboard_enhancement_pushed);

  // The App, its history and size, and the first connection.
  PromptHistorySync history(env);
  App app = make_run_app(inputs);
  app.input_line.history = history.load();
  app.input_line.history_index.reset();
  const term::Rect size =
      common::with_context("read terminal size", [&] { return terminal.size(); });
  app.terminal_width = size.width;
  app.terminal_height = size.height;
  if (handle) {
    app.link.connection = std::move(*handle);
    handle.reset();
    handle_app_event(app, app_event::Connected{});
  }

  // Mouse reporting as the App wants it.
  bool terminal_mouse = false;
  if (app.mouse_capture) {
    write_group(terminal, term::kEnableMouseCapture, "enable initial mouse capture");
    terminal_mouse = true;
  }

  // The event sources and the debug control server.
  EventSources sources =
      spawn_event_sources(runtime, descriptors.input, std::move(reader), std::move(connector));
  app.link.reconnect_sender = std::move(sources.reconnect);
  // A stop from the shell gives the terminal back first, and a continue takes it again.
  std::optional<JobControlSignals> job_control;
  job_control.emplace(runtime, sources.sender);
  std::shared_ptr<debug::TuiDebugSnapshot> snapshot;
  std::optional<debug::DebugServerHandle> debug_server;
  if (inputs.debug_socket) {
    snapshot = debug::new_debug_snapshot();
    debug_server.emplace(common::with_context("start debug control server", [&] {
      return debug::start_debug_server(runtime.get_executor(), *inputs.debug_socket, snapshot,
                                       sources.sender);
    }));
    debug::update_debug_snapshot(*snapshot, app);
  }

  KeptInStep kept{terminal, guard, terminal_mouse, history, *job_control};

  // One event: the App handles it, and what follows the App is kept in step. True when the loop
  // ends with it.
  std::optional<Error> result;
  auto handle_event = [&](AppEvent event) {
    if (auto* input_error = std::get_if<app_event::InputError>(&event)) {
      std::string text = input_error->text;
      handle_app_event(app, std::move(event));
      result = Error(std::move(text));
      return true;
    }
    handle_app_event(app, std::move(event));
    keep_in_step(app, kept);
    return app.should_quit;
  };

  // The run loop. Every event already waiting is handled before the next frame is drawn, so the
  // frame drawn after them is the one of the last event, and frames nobody would see are not
  // drawn; while events keep coming, a frame is drawn at least every kFrameInterval.
  for (bool ended = false; !ended;) {
    try {
      // The status row's clock: drawing reads no clock of its own.
      app.wall_clock = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
      terminal.draw([&](term::Frame& frame) {
        draw_ui(frame, app);
        if (snapshot) debug::capture_frame(frame.buffer(), *snapshot);
      });
    } catch (Error& error) {
      result = std::move(error.context("draw frame"));
      break;
    } catch (const std::exception& error) {
      result = Error(error.what()).context("draw frame");
      break;
    }
    std::optional<AppEvent> event = sources.events.recv();
    if (!event) break;
    const auto next_frame = std::chrono::steady_clock::now() + kFrameInterval;
    do {
      ended = handle_event(std::move(*event));
    } while (!ended && std::chrono::steady_clock::now() < next_frame &&
             (event = sources.events.try_recv()));
    // The keys handled since the last frame go to a foreground job as one request, and the
    // debug snapshot takes the state the frame shows (once, not per event: it copies the input).
    flush_foreground_input(app);
    if (snapshot) debug::update_debug_snapshot(*snapshot, app);
  }
  job_control.reset();

  // Tear-down after the loop ended by itself: the input modes off, then raw mode and the screen;
  // a failure to switch the input modes off becomes the result.
  bool input_modes_restored = true;
  if (!guard.restored) {
    try {
      term::restore_input_modes(descriptors.output, guard.keyboard_enhancement_pushed);
    } catch (const Error& error) {
      result = error;
      input_modes_restored = false;
    }
    try {
      terminal.restore();
    } catch (const Error& error) {
      std::fprintf(stderr, "Failed to restore terminal: %s\n", error.message().c_str());
    }
    guard.restored = true;
  }
  // On that failure the server is only dropped, as on an error end.
  if (debug_server && input_modes_restored) debug_server->shut_down();
  debug_server.reset();
  snapshot.reset();
  // Leaving the scope drops the debug server, the channels, the App, the history, the fault
  // layer and the terminal (which shows the cursor again), in this order.
  if (result) throw std::move(*result);
}

}  // namespace kov::tui
