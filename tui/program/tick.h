#pragma once
// The one-second tick of kov-tui: one AppEvent::Tick per period, the first at once. Ticks missed
// while the runtime was busy arrive back to back until the schedule has caught up.

#include <asio/awaitable.hpp>
#include <chrono>

#include "common/chan.h"
#include "tui/app/app_event.h"

namespace kov::tui {

inline constexpr std::chrono::milliseconds kTickPeriod{1000};

// Ends at the first tick after the application-event channel has closed.
asio::awaitable<void> tick_loop(common::Sender<AppEvent> sender,
                                std::chrono::steady_clock::duration period = kTickPeriod);

}  // namespace kov::tui
