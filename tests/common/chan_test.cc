/*
 * Checks the queue between Sender and Receiver through its immediate, blocking and coroutine
 * calls. The lifetimes of the two ends drive much of it: when the last sender goes, the receiver
 * still drains what is queued and then sees the end; when the receiver goes, senders get their
 * values back. Tests therefore move the ends out of the channel object or hold them in an
 * optional, to control when each is dropped. Coroutines run on an io_context, with a timer or
 * another thread acting as the other side.
 */
#include "common/chan.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kov::common {
namespace {

using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;

// Runs one coroutine to completion on its own io_context and returns its result.
template <class T>
T run(asio::io_context& io, asio::awaitable<T> task) {
  // The future carries the result or the exception out of the coroutine. io.run() returns when no
  // work is left, so get() then has its value ready and rethrows what the coroutine threw.
  auto future = asio::co_spawn(io, std::move(task), asio::use_future);
  io.run();
  return future.get();
}

TEST(Chan, BoundedQueueRefusesWhenFullAndGivesTheValueBack) {
  auto [tx, rx] = bounded_chan<std::string>(2);
  // try_send returns nothing on success and the refused value with a reason on failure, so
  // EXPECT_FALSE means the item was accepted.
  EXPECT_FALSE(tx.try_send("a"));
  EXPECT_FALSE(tx.try_send("b"));
  auto unsent = tx.try_send("c");
  ASSERT_TRUE(unsent);
  EXPECT_EQ(unsent->reason, SendError::Full);
  EXPECT_EQ(unsent->value, "c");
  EXPECT_EQ(rx.try_recv(), "a");
  EXPECT_FALSE(tx.try_send("d"));
  EXPECT_EQ(rx.try_recv(), "b");
  EXPECT_EQ(rx.try_recv(), "d");
  EXPECT_EQ(rx.try_recv(), std::nullopt);
}

TEST(Chan, UnboundedQueueKeepsEverythingInOrder) {
  auto [tx, rx] = unbounded_chan<int>();
  for (int i = 0; i < 10000; ++i) ASSERT_FALSE(tx.try_send(i));
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(rx.try_recv(), i);
  // Empty is not finished: tx is still alive and could send more.
  EXPECT_FALSE(rx.is_finished());
}

TEST(Chan, ReceiverDrainsWhatWasQueuedAfterTheLastSenderLeft) {
  auto chan = bounded_chan<int>(8);
  auto rx = std::move(chan.receiver);
  {
    // The sender is moved out of chan so that the end of this block drops all three senders. One
    // left alive would keep the channel open, and the last recv() of the test would wait forever.
    auto first = std::move(chan.sender);
    auto copy = first;
    Sender<int> assigned = copy;
    EXPECT_FALSE(first.try_send(1));
    EXPECT_FALSE(copy.try_send(2));
    EXPECT_FALSE(assigned.try_send(3));
  }
  EXPECT_FALSE(rx.is_finished());
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.try_recv(), 2);
  EXPECT_EQ(rx.recv(), 3);
  EXPECT_TRUE(rx.is_finished());
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Chan, DroppingTheReceiverClosesTheChannelAndDropsQueuedItems) {
  auto chan = bounded_chan<std::shared_ptr<int>>(1);
  auto tx = std::move(chan.sender);
  auto item = std::make_shared<int>(7);
  EXPECT_FALSE(tx.try_send(item));
  // One reference is held here and one by the queue. The count falls back to 1 below while tx is
  // still alive, so it is the receiver's end that empties the queue.
  EXPECT_EQ(item.use_count(), 2);
  { auto rx = std::move(chan.receiver); }
  EXPECT_EQ(item.use_count(), 1);
  EXPECT_TRUE(tx.is_closed());
  // Closed wins over Full: nothing will ever make room again.
  auto unsent = tx.try_send(item);
  ASSERT_TRUE(unsent);
  EXPECT_EQ(unsent->reason, SendError::Closed);
  EXPECT_EQ(unsent->value, item);
}

TEST(Chan, BlockingReceiveWakesForAnItemAndForTheEnd) {
  auto chan = unbounded_chan<int>();
  auto rx = std::move(chan.receiver);
  std::thread producer([tx = std::move(chan.sender)]() mutable {
    std::this_thread::sleep_for(20ms);
    (void)tx.try_send(5);
    // Keeps the sender alive for a while after the item, so that the second recv() has to block
    // and be woken by the end of the channel.
    std::this_thread::sleep_for(20ms);
  });
  EXPECT_EQ(rx.recv(), 5);
  EXPECT_EQ(rx.recv(), std::nullopt);  // returns once the thread's sender is dropped
  producer.join();
}

TEST(Chan, ReadinessWaitTakesNothingAndWakesForASendFromAnotherThread) {
  asio::io_context io;
  auto chan = bounded_chan<int>(4);
  auto rx = std::move(chan.receiver);
  std::thread producer([tx = std::move(chan.sender)]() mutable {
    std::this_thread::sleep_for(20ms);
    (void)tx.try_send(9);
  });
  // The coroutine reaches its captures through this temporary lambda, which lives until the end of
  // the full expression. That is long enough because run finishes the coroutine before it returns.
  auto taken = run(io, [&]() -> asio::awaitable<std::vector<std::optional<int>>> {
    co_await rx.ready();
    co_await rx.ready();  // still ready: nothing was taken
    std::vector<std::optional<int>> out;
    out.push_back(rx.try_recv());
    out.push_back(co_await rx.async_recv());  // the producer's sender is gone by now or soon
    co_return out;
  }());
  producer.join();
  EXPECT_EQ(taken, (std::vector<std::optional<int>>{9, std::nullopt}));
}

// The readiness wait loses a race against a timer and gains one against a slower timer; an item
// that arrives in between stays queued.
TEST(Chan, ReadinessWaitUnderOrLosesNoItem) {
  asio::io_context io;
  auto [tx, rx] = unbounded_chan<int>();
  auto order = run(io, [&]() -> asio::awaitable<std::vector<size_t>> {
    auto ex = co_await asio::this_coro::executor;
    std::vector<size_t> winners;
    asio::steady_timer fast(ex, 10ms);
    // The operator ends with whichever side completes first and cancels the other; index() is 0
    // for the timer and 1 for ready(). Nothing has been sent yet, so the timer wins.
    winners.push_back((co_await (fast.async_wait(asio::use_awaitable) || rx.ready())).index());
    (void)tx.try_send(1);
    asio::steady_timer slow(ex, 10s);
    // The item is already queued, so ready() wins at once and the ten second timer is cancelled,
    // not waited for.
    winners.push_back((co_await (slow.async_wait(asio::use_awaitable) || rx.ready())).index());
    // This entry is the item's value, not an index: 1 was sent and must still be there after both
    // races, which makes the result {0, 1, 1}.
    winners.push_back(static_cast<size_t>(*rx.try_recv()));
    co_return winners;
  }());
  EXPECT_EQ(order, (std::vector<size_t>{0, 1, 1}));
}

TEST(Chan, AsyncReceiveDrainsThenEndsWhenTheLastSenderLeaves) {
  asio::io_context io;
  auto chan = bounded_chan<int>(4);
  auto rx = std::move(chan.receiver);
  std::optional<Sender<int>> tx(std::move(chan.sender));
  (void)tx->try_send(1);
  (void)tx->try_send(2);
  asio::steady_timer later(io, 20ms);
  // Runs on the same io_context while the coroutine, having taken 1 and 2, waits for a third item.
  // Dropping the only sender there ends its loop.
  later.async_wait([&](std::error_code) { tx.reset(); });
  auto got = run(io, [&]() -> asio::awaitable<std::vector<int>> {
    std::vector<int> out;
    while (auto item = co_await rx.async_recv()) out.push_back(*item);
    co_return out;
  }());
  EXPECT_EQ(got, (std::vector<int>{1, 2}));
  EXPECT_TRUE(rx.is_finished());
}

// A coroutine that sends into a full queue waits until the receiver (here on another thread)
// takes an item, and gets its value back once the receiver is gone.
TEST(Chan, AsyncSendWaitsForRoomAndEndsWithTheReceiver) {
  asio::io_context io;
  auto chan = bounded_chan<int>(1);
  std::optional<Receiver<int>> rx(std::move(chan.receiver));
  std::atomic<int> queued = 0;
  // The lambda is passed uncalled, so co_spawn keeps it, and the sender it owns, alive for as long
  // as the coroutine runs.
  auto sending = asio::co_spawn(
      io,
      [&, tx = std::move(chan.sender)]() -> asio::awaitable<std::vector<std::optional<int>>> {
        std::vector<std::optional<int>> unsent;
        for (int i = 1; i <= 4; ++i) {
          std::optional<int> back = co_await tx.async_send(i);
          unsent.push_back(back);
          queued = i;
        }
        co_return unsent;
      },
      asio::use_future);
  std::thread runner([&] { io.run(); });

  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(queued, 1);  // 2 waits for room
  EXPECT_EQ(rx->try_recv(), 1);
  // Taking 1 lets the waiting send of 2 go on, but on the other thread, so 2 may not be queued
  // yet; the blocking call waits for it. Then 3 fills the only slot and 4 waits.
  EXPECT_EQ(rx->recv(), 2);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(queued, 3);  // 4 waits for room
  rx.reset();
  runner.join();
  EXPECT_EQ(sending.get(),
            (std::vector<std::optional<int>>{std::nullopt, std::nullopt, std::nullopt, 4}));
}

// An unbounded queue always has room.
TEST(Chan, AsyncSendIntoAnUnboundedQueueNeverWaits) {
  asio::io_context io;
  auto [tx, rx] = unbounded_chan<int>();
  // The queue is read only after run returns, so nothing could release a send that waited for
  // room.
  run(io, [&]() -> asio::awaitable<void> {
    for (int i = 0; i < 1000; ++i) {
      std::optional<int> back = co_await tx.async_send(i);
      EXPECT_FALSE(back);
    }
  }());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(rx.try_recv(), i);
}

}  // namespace
}  // namespace kov::common
