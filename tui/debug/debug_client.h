#pragma once
// The client of `kov-tui debug <command>`: connects to the debug socket of a running kov-tui,
// sends one request (id 1), prints what comes back on standard output and ends.
//
//   capture            the frame's plain text and "\n" (styled: the styled text as it came)
//   send-keys, write-chars    nothing
//   state              the state as indented JSON and "\n"
//   subscribe          each frame's text ("\n" after each unless styled) until the server closes
//
// Failures are thrown as common::Error: "connect to debug socket {}", "read debug response",
// "decode debug response", "debug error [{code}]: {message}", "debug subscribe ended before
// acknowledgement", "decode subscribe acknowledgement", "decode frame event", and the
// writer's contexts.

#include <asio/awaitable.hpp>
#include <string>

#include "tui/debug/request_body.h"
#include "tui/debug/state.h"

namespace kov::tui::debug {

asio::awaitable<void> run_debug_client(std::string socket_path, TuiDebugRequestBody body);

// The state as the client prints it: one member per line, indented by two spaces, members in
// wire order, without a final "\n".
std::string pretty_state(const TuiDebugState& state);

}  // namespace kov::tui::debug
