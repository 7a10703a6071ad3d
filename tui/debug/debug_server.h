#pragma once
// The debug server inside kov-tui: listens on the debug socket and serves each connection in
// its own task on the runtime. It reads the application only through the snapshot and acts on
// it only by queuing key presses on the application-event channel, as the terminal would.
//
// Per connection, one request line after the other, each answered by one reply line:
//   capture   the last frame (UNAVAILABLE when none was drawn yet)
//   state     the state summary (INTERNAL when the snapshot lock is poisoned)
//   send-keys every token parsed first (INVALID_REQUEST naming the first bad one, nothing sent),
//             then one key press per token
//   write-chars  one key press per character, "\n" included as a character
//   subscribe acknowledged, then the connection streams a frame event whenever the frame's
//             plain text changed, polling the snapshot every 50 ms, until a write fails, no
//             frame can be read, or a poll finds that the client closed its end
// An accept that fails is logged as a warning and accepting goes on at once; but when it failed
// for want of descriptors or memory (the open-file limit reached), only the first such failure
// until a connection is accepted again is logged, and each retry waits 100 ms.
// A line that is no request gets id 0 and INVALID_REQUEST "invalid JSON request: {}"; blank
// lines get nothing. A line of more than 16 MiB gets id 0 and INVALID_REQUEST "invalid JSON
// request: line longer than 16777216 bytes" as soon as that much has come; the rest of it is
// skipped without being kept, and the next line is served. Key sends fail with UNAVAILABLE "kov-tui
// event loop is not running" once the run loop is gone.

#include <asio/any_io_executor.hpp>
#include <functional>
#include <memory>
#include <string>

#include "common/chan.h"
#include "tui/app/app_event.h"
#include "tui/debug/debug_snapshot.h"
#include "tui/debug/error.h"
#include "tui/term/event.h"

namespace kov::tui::debug {

struct ShutdownSignal {};

// Owned by the run loop: one shut_down() or the handle's end stops the accepting. Connections
// already served go on.
class DebugServerHandle {
 public:
  explicit DebugServerHandle(common::Sender<ShutdownSignal> sender) : sender_(std::move(sender)) {}
  void shut_down() { sender_.try_send(ShutdownSignal{}); }

 private:
  common::Sender<ShutdownSignal> sender_;
};

// Queues one injected key press; false when the run loop no longer takes events.
using KeySink = std::function<bool(const term::KeyEvent&)>;

// The UNAVAILABLE error of a key send that found the run loop gone.
TuiDebugError event_loop_unavailable();

// Binds the socket (listen_debug_socket, with its error contexts) and starts accepting on
// `executor`. Called on the run loop's thread before the first frame.
DebugServerHandle start_debug_server(const asio::any_io_executor& executor,
                                     const std::string& socket_path,
                                     std::shared_ptr<TuiDebugSnapshot> snapshot, KeySink keys);

// The same, with injected keys sent as AppEvent::Key on the application-event channel.
DebugServerHandle start_debug_server(const asio::any_io_executor& executor,
                                     const std::string& socket_path,
                                     std::shared_ptr<TuiDebugSnapshot> snapshot,
                                     common::Sender<AppEvent> events);

}  // namespace kov::tui::debug
