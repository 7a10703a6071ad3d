#pragma once
// Everything that happens to kov-tui reaches the App as one AppEvent: terminal input, what the
// App's own handlers ask for (submit, toggles), connection changes, daemon replies and events,
// the tick and quitting. The variants are in this order on purpose (the debug view and the
// sources rely on it).

#include <cstdint>
#include <string>
#include <variant>

#include "client/live/connection_handle.h"
#include "protocol/message.h"
#include "tui/term/event.h"

namespace kov::tui {

namespace app_event {
struct Key {
  term::KeyEvent key;
};
struct Mouse {
  term::MouseEvent mouse;
};
// One bracketed paste, whole.
struct Paste {
  std::string text;
};
struct Resize {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
};
// A line to run: from the prompt, the kill picker or the sidebar.
struct Submit {
  std::string text;
};
struct ToggleMode {};
struct ToggleSidebar {};
struct ToggleMouseCapture {};
struct Copy {};
struct Clear {};
struct ToggleTargets {};
struct OpenKillPicker {};
struct KillSelected {};
// The connection made at start-up is up (sent once by the run loop).
struct Connected {};
struct Disconnected {};
struct ReconnectFailed {
  std::string error;
};
struct Reconnected {
  client::ConnectionHandle connection;
};
struct DaemonResponse {
  std::uint32_t id = 0;
  protocol::ResponsePayload payload;
};
struct DaemonEvent {
  protocol::EventPayload payload;
};
// Reading the terminal failed; the program ends.
struct InputError {
  std::string text;
};
struct Tick {};
struct Quit {};
}  // namespace app_event

using AppEvent =
    std::variant<app_event::Key, app_event::Mouse, app_event::Paste, app_event::Resize,
                 app_event::Submit, app_event::ToggleMode, app_event::ToggleSidebar,
                 app_event::ToggleMouseCapture, app_event::Copy, app_event::Clear,
                 app_event::ToggleTargets, app_event::OpenKillPicker, app_event::KillSelected,
                 app_event::Connected, app_event::Disconnected, app_event::ReconnectFailed,
                 app_event::Reconnected, app_event::DaemonResponse, app_event::DaemonEvent,
                 app_event::InputError, app_event::Tick, app_event::Quit>;

}  // namespace kov::tui
