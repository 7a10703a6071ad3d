#include "tui/app/state/screen/status_bar.h"

namespace kov::tui {

void apply_status_bar_update(StatusBar& bar, StatusBarUpdate update) {
  std::visit(
      [&](auto& u) {
        using U = std::decay_t<decltype(u)>;
        if constexpr (std::is_same_v<U, status_bar_update::SetConnected>) {
          bar.connected = u.connected;
        } else if constexpr (std::is_same_v<U, status_bar_update::SetMouseCapture>) {
          bar.mouse_capture = u.mouse_capture;
        } else if constexpr (std::is_same_v<U, status_bar_update::SetMode>) {
          bar.mode = u.mode;
        } else if constexpr (std::is_same_v<U, status_bar_update::SetIdle>) {
          bar.idle = u.idle;
        } else if constexpr (std::is_same_v<U, status_bar_update::SetCounts>) {
          bar.jobs = u.jobs;
          bar.running = u.running;
          bar.crons = u.crons;
        } else {
          bar.session = std::move(u.session);
        }
      },
      update);
}

}  // namespace kov::tui
