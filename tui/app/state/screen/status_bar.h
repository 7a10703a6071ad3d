#pragma once
// What the status row shows on its left: mode, bound session, counts, daemon link, mouse mode,
// and whether any request is waiting for its reply.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "protocol/eval_mode.h"

namespace kov::tui {

struct StatusBar {
  std::optional<std::string> session;
  std::uint32_t jobs = 0;
  std::uint32_t running = 0;
  std::uint32_t crons = 0;
  bool connected = false;
  bool mouse_capture = true;
  protocol::EvalMode mode = protocol::EvalMode::Job;
  bool idle = true;
};

namespace status_bar_update {
struct SetConnected {
  bool connected;
};
struct SetMouseCapture {
  bool mouse_capture;
};
struct SetMode {
  protocol::EvalMode mode;
};
struct SetIdle {
  bool idle;
};
struct SetCounts {
  std::uint32_t jobs;
  std::uint32_t running;
  std::uint32_t crons;
};
struct SetSession {
  std::optional<std::string> session;
};
}  // namespace status_bar_update

using StatusBarUpdate =
    std::variant<status_bar_update::SetConnected, status_bar_update::SetMouseCapture,
                 status_bar_update::SetMode, status_bar_update::SetIdle,
                 status_bar_update::SetCounts, status_bar_update::SetSession>;

void apply_status_bar_update(StatusBar& bar, StatusBarUpdate update);

}  // namespace kov::tui
