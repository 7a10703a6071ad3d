/*
 * Sends ticks from a coroutine that sleeps until fixed deadlines.
 */
#include "tui/program/tick.h"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace kov::tui {

asio::awaitable<void> tick_loop(common::Sender<AppEvent> sender,
                                std::chrono::steady_clock::duration period) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  std::chrono::steady_clock::time_point due = std::chrono::steady_clock::now();
  for (;;) {
    timer.expires_at(due);
    co_await timer.async_wait(asio::use_awaitable);
    if (sender.try_send(app_event::Tick{})) co_return;
    // Counted from the last deadline, not from now, so delays never add up: waking at 3.5 s for 1
    // s leaves 2 s and 3 s already due.
    due += period;
  }
}

}  // namespace kov::tui
