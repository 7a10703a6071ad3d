// The producers of the application-event channel: terminal input, the tick and the forwarder.

#include "tui/program/event_sources.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <chrono>
#include <thread>

#include "tui/program/terminal_events.h"
#include "tui/program/tick.h"

namespace kov::tui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Owns both ends of a pipe; a descriptor of -1 means already closed, which the destructor skips.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  // A short write counts as a failure too. The assertion only returns from this helper, so the
  // calling test carries on after it.
  void write(std::string_view bytes) const {
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // The reader first gets the bytes still in the pipe and only then end of input. Setting the
  // descriptor to -1 keeps the destructor from closing the same number twice.
  void close_write_end() {
    ::close(fds[1]);
    fds[1] = -1;
  }
};

TEST(TerminalEvents, InputBecomesAppEventsUntilItFails) {
  Pipe pipe;
  term::InputReader reader(pipe.fds[0]);
  common::Chan<AppEvent> chan = common::unbounded_chan<AppEvent>();
  // The sender is moved into the lambda, so the channel loses its only sender when the thread
  // finishes. The reader is captured by reference, so the thread has to be joined before the
  // reader and the pipe go out of scope.
  std::thread thread(
      [&, sender = std::move(chan.sender)]() mutable { read_terminal_events(reader, sender); });
  pipe.write("a");
  pipe.write("\x1b[I\x1b[O");  // focus gained and lost: nothing
  pipe.write("\x1b[200~two\nlines\x1b[201~");
  pipe.write("\x1b[<0;5;3M");
  // Closing after the last write puts the failure behind the key, the paste and the mouse event,
  // which lets the test expect them in this fixed order.
  pipe.close_write_end();

  std::optional<AppEvent> key = chan.receiver.recv();
  ASSERT_TRUE(key && std::holds_alternative<app_event::Key>(*key));
  EXPECT_TRUE(std::get<app_event::Key>(*key).key.code.is_char(U'a'));
  std::optional<AppEvent> paste = chan.receiver.recv();
  ASSERT_TRUE(paste && std::holds_alternative<app_event::Paste>(*paste));
  EXPECT_EQ(std::get<app_event::Paste>(*paste).text, "two\nlines");
  std::optional<AppEvent> mouse = chan.receiver.recv();
  ASSERT_TRUE(mouse && std::holds_alternative<app_event::Mouse>(*mouse));
  // The terminal's mouse report counts cells from 1 and the event counts from 0: the "5;3" written
  // above arrives as column 4, row 2.
  EXPECT_EQ(std::get<app_event::Mouse>(*mouse).mouse.column, 4);
  EXPECT_EQ(std::get<app_event::Mouse>(*mouse).mouse.row, 2);
  std::optional<AppEvent> failure = chan.receiver.recv();
  ASSERT_TRUE(failure && std::holds_alternative<app_event::InputError>(*failure));
  EXPECT_EQ(std::get<app_event::InputError>(*failure).text,
            "terminal event read failed: end of input");
  // The thread has ended and dropped its sender: nothing follows.
  thread.join();
  EXPECT_FALSE(chan.receiver.recv());
}

TEST(TerminalEvents, EndsAtTheFirstSendAfterTheRunLoopHasGone) {
  Pipe pipe;
  term::InputReader reader(pipe.fds[0]);
  common::Chan<AppEvent> chan = common::unbounded_chan<AppEvent>();
  std::thread thread(
      [&, sender = std::move(chan.sender)]() mutable { read_terminal_events(reader, sender); });
  { common::Receiver<AppEvent> gone = std::move(chan.receiver); }
  // The receiver has to be gone before this byte is written. Until then the thread has nothing to
  // read and so nothing to send; with a live receiver the send would succeed, the thread would
  // wait for more input and the join below would hang.
  pipe.write("x");
  thread.join();  // ended by the failed send: the pipe is still open
}

TEST(Tick, FirstTickAtOnceAndMissedTicksBackToBack) {
  // Long enough that a slow machine (or the thread sanitizer) still tells "at once" from "after
  // a period".
  constexpr auto period = 400ms;
  asio::io_context runtime;
  common::Chan<AppEvent> chan = common::unbounded_chan<AppEvent>();
  // Taken before the task is spawned, so the limit of 300 ms (three quarters of 400 ms) also
  // covers starting the thread and the runtime.
  const Clock::time_point start = Clock::now();
  asio::co_spawn(runtime, tick_loop(std::move(chan.sender), period), asio::detached);
  std::thread io([&] { runtime.run(); });

  ASSERT_TRUE(chan.receiver.recv());
  EXPECT_LT(Clock::now() - start, period * 3 / 4);
  // The runtime stalls for five periods: the ticks due meanwhile come at once after it.
  asio::post(runtime, [&] { std::this_thread::sleep_for(5 * period); });
  // One thread runs the runtime, so the posted sleep holds up the tick task as well. The stall
  // lasts at least 2000 ms from about this moment.
  const Clock::time_point stalled = Clock::now();
  int back_to_back = 0;
  Clock::time_point previous = Clock::now();
  // Watches for 2200 ms: the stall of 2000 ms and half a period more, enough for the overdue ticks
  // to arrive.
  while (Clock::now() - stalled < 5 * period + period / 2) {
    ASSERT_TRUE(chan.receiver.recv());
    const Clock::time_point now = Clock::now();
    // Counts a tick only if it comes later than 1600 ms and less than 100 ms after the one before.
    // About five ticks fall due during the stall, at 400, 800, 1200, 1600 and 2000 ms. The first
    // to arrive follows a long gap and does not count, the other four should, and asking for three
    // leaves room for one slow delivery.
    if (now - stalled > 4 * period && now - previous < period / 4) ++back_to_back;
    previous = now;
  }
  EXPECT_GE(back_to_back, 3);

  // Dropping the receiver ends the task at its next tick.
  { common::Receiver<AppEvent> gone = std::move(chan.receiver); }
  // The runtime's run() returns once no work is left, so this join would hang if the tick task
  // kept waiting on its timer after the receiver had gone.
  io.join();
}

// A handle good enough to be passed along and inspected: the queue's receiver is destroyed on
// return, so nothing takes requests from it. The counter starts at 3 so that a test can recognise
// this handle after the conversion.
client::ConnectionHandle some_handle() {
  common::Chan<client::QueuedRequest> queue = common::bounded_chan<client::QueuedRequest>(64);
  return client::ConnectionHandle{std::move(queue.sender),
                                  std::make_shared<std::atomic<std::uint32_t>>(3),
                                  std::make_shared<const client::CapabilitySet>()};
}

TEST(ForwardClientEvents, EachClientEventAsItsAppEvent) {
  using client::ClientEvent;
  const auto response = app_event_from_client(
      {ClientEvent::Message{protocol::Response{7, protocol::ResponseError{"busy", "later"}}}});
  ASSERT_TRUE(response && std::holds_alternative<app_event::DaemonResponse>(*response));
  EXPECT_EQ(std::get<app_event::DaemonResponse>(*response).id, 7u);

  const auto event = app_event_from_client({ClientEvent::Message{
      protocol::Event{protocol::EventPayload{protocol::event::ShuttingDown{"maintenance"}}}}});
  ASSERT_TRUE(event && std::holds_alternative<app_event::DaemonEvent>(*event));

  // A request has no counterpart among the application's events, so the result is empty. The
  // forwarder test below relies on the same case to see an event skipped.
  EXPECT_FALSE(app_event_from_client(
      {ClientEvent::Message{protocol::Request{9, std::nullopt, protocol::request::Ping{}}}}));

  const auto lost = app_event_from_client({ClientEvent::Disconnected{}});
  EXPECT_TRUE(lost && std::holds_alternative<app_event::Disconnected>(*lost));
  const auto failed = app_event_from_client({ClientEvent::ConnectFailed{"refused"}});
  ASSERT_TRUE(failed && std::holds_alternative<app_event::ReconnectFailed>(*failed));
  EXPECT_EQ(std::get<app_event::ReconnectFailed>(*failed).error, "refused");
  const auto connected = app_event_from_client({ClientEvent::Connected{some_handle()}});
  ASSERT_TRUE(connected && std::holds_alternative<app_event::Reconnected>(*connected));
  // The counter is read through the handle's shared pointer; finding the 3 from some_handle shows
  // that the connection came through the conversion.
  EXPECT_EQ(*std::get<app_event::Reconnected>(*connected).connection.next_request_id, 3u);
}

TEST(ForwardClientEvents, InOrderUntilTheReconnectTaskHasGone) {
  asio::io_context runtime;
  common::Chan<client::ClientEvent> client_events = common::unbounded_chan<client::ClientEvent>();
  common::Chan<AppEvent> app_events = common::unbounded_chan<AppEvent>();
  client_events.sender.try_send({client::ClientEvent::ConnectFailed{"one"}});
  // Queued between two events that are forwarded, so the test shows that an event without a
  // counterpart is passed over and does not end the forwarding.
  client_events.sender.try_send({client::ClientEvent::Message{
      protocol::Request{1, std::nullopt, protocol::request::Ping{}}}});
  client_events.sender.try_send({client::ClientEvent::Disconnected{}});
  { common::Sender<client::ClientEvent> gone = std::move(client_events.sender); }
  // The application's channel is read directly in this test, with no AppEventReceiver to hand
  // slots back, so the two forwarded events have to fit in the initial budget.
  common::Chan<ForwardSlot> slots = forward_slots(kForwardedEventBudget);
  bool ended = false;
  asio::co_spawn(runtime,
                 forward_client_events(std::move(client_events.receiver),
                                       std::move(app_events.sender), std::move(slots.receiver)),
                 [&](std::exception_ptr) { ended = true; });
  // Everything is queued and the client sender dropped beforehand, so the forwarder can drain its
  // input and finish within this one call, on this thread.
  runtime.run();
  EXPECT_TRUE(ended);
  std::optional<AppEvent> first = app_events.receiver.recv();
  ASSERT_TRUE(first && std::holds_alternative<app_event::ReconnectFailed>(*first));
  std::optional<AppEvent> second = app_events.receiver.recv();
  ASSERT_TRUE(second && std::holds_alternative<app_event::Disconnected>(*second));
  // The only sender was moved into the forwarder. With that gone the channel is closed, and recv
  // gives an empty result where it would otherwise wait.
  EXPECT_FALSE(app_events.receiver.recv());
}

// The forwarder keeps at most its budget of events in the application-event channel and sends
// more only as the run loop takes them; terminal input is never held back behind them.
TEST(ForwardClientEvents, KeepsAtMostItsBudgetWaitingAheadOfTerminalInput) {
  asio::io_context runtime;
  common::Chan<client::ClientEvent> client_events = common::unbounded_chan<client::ClientEvent>();
  for (const char* text : {"0", "1", "2", "3", "4"}) {
    client_events.sender.try_send({client::ClientEvent::ConnectFailed{text}});
  }
  { common::Sender<client::ClientEvent> gone = std::move(client_events.sender); }
  common::Chan<AppEvent> app_events = common::unbounded_chan<AppEvent>();
  // A second sender for the same channel, standing for terminal input. It has to be copied before
  // the original is moved into the forwarder.
  common::Sender<AppEvent> terminal = app_events.sender;
  common::Chan<ForwardSlot> slots = forward_slots(2);
  // Holds the sending side of the slots, so that taking a forwarded event through this receiver
  // can let the forwarder send another.
  AppEventReceiver receiver(std::move(app_events.receiver), std::move(slots.sender));
  bool ended = false;
  asio::co_spawn(runtime,
                 forward_client_events(std::move(client_events.receiver),
                                       std::move(app_events.sender), std::move(slots.receiver)),
                 [&](std::exception_ptr) { ended = true; });
  // What the run loop takes at once, once the forwarder has run as far as it can.
  auto take = [&] {
    // Runs only what is ready and does not wait. The runtime is not run again inside the loop
    // below, so slots freed there take effect at the next call, and one call sees one batch of at
    // most two forwarded events.
    runtime.poll();
    std::vector<std::string> taken;
    while (std::optional<AppEvent> event = receiver.try_recv()) {
      if (auto* failed = std::get_if<app_event::ReconnectFailed>(&*event)) {
        taken.push_back(failed->error);
      } else {
        taken.push_back(std::holds_alternative<app_event::Key>(*event) ? "key" : "other");
      }
    }
    return taken;
  };
  // Lets the forwarder use up its two slots before the key is sent, so the key has exactly "0" and
  // "1" ahead of it, though five events are waiting.
  runtime.poll();
  terminal.try_send(app_event::Key{term::KeyEvent{}});
  EXPECT_EQ(take(), (std::vector<std::string>{"0", "1", "key"}));
  EXPECT_FALSE(ended);
  EXPECT_EQ(take(), (std::vector<std::string>{"2", "3"}));
  // The last batch holds one event; the forwarder then finds its input closed and ends in the same
  // poll.
  EXPECT_EQ(take(), (std::vector<std::string>{"4"}));
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace kov::tui
