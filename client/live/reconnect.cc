/*
 * Runs one coroutine that alternates between two states, chosen on each pass by whether reader_
 * holds a connection. serve() races the next message against a command, and wait() races the retry
 * timer against a command. Both connect through attempt(), which fills reader_ and so selects
 * serve() for the next pass. Only one step runs at a time, so events leave in the order things
 * happened; a step that returns false ends the loop.
 */
#include "client/live/reconnect.h"

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <exception>
#include <utility>
#include <variant>

#include "client/live/writer_task.h"

namespace kov::client {
namespace {

using namespace asio::experimental::awaitable_operators;

// The next message, or none when reading failed (the failure's own error goes no further): a
// branch of `||` must not fail, or the other branch would be waited for.
asio::awaitable<std::optional<protocol::Message>> next_message(ConnectionReader& reader) {
  try {
    co_return co_await read_next_message(reader);
  } catch (const std::exception&) {
    // This also covers a read aborted because a command won the race; its empty result is then
    // discarded, not taken for a lost connection.
    co_return std::nullopt;
  }
}

class ReconnectTask {
 public:
  ReconnectTask(std::chrono::steady_clock::duration retry_delay, Connector connector,
                common::Sender<ClientEvent> events, common::Receiver<Connector> commands)
      : retry_delay_(retry_delay),
        connector_(std::move(connector)),
        events_(std::move(events)),
        commands_(std::move(commands)) {}

  asio::awaitable<void> run(std::optional<ConnectionReader> reader) {
    reader_ = std::move(reader);
    for (;;) {
      bool go_on = false;
      if (reader_)
        go_on = co_await serve();
      else
        go_on = co_await wait();
      if (!go_on) co_return;
    }
  }

 private:
  // One step while connected; false when the task ends.
  asio::awaitable<bool> serve() {
    auto read = next_message(*reader_);
    auto command = commands_.ready();
    // ready() only signals. The command stays queued until try_recv, so one that arrives just as a
    // message wins is still there for the next step.
    auto first = co_await (std::move(read) || std::move(command));
    if (first.index() == 0) {
      std::optional<protocol::Message> message = std::get<0>(std::move(first));
      ClientEvent event{ClientEvent::Disconnected{}};
      if (message) {
        event.value = ClientEvent::Message{std::move(*message)};
      } else {
        // Dropping the reader sends run() to wait() next, and clearing the flag lets the first
        // failed retry of this outage be reported.
        reader_.reset();
        failure_reported_ = false;
      }
      const bool sent = co_await send(event);
      co_return sent;
    }
    std::optional<Connector> next = commands_.try_recv();
    // Woken without a command: the task ends only if the channel is finished.
    if (!next) co_return !commands_.is_finished();
    // The old connection goes before the new target is tried, so a failed switch leaves the task
    // unconnected, not back on the old daemon.
    reader_.reset();
    connector_ = std::move(*next);
    ClientEvent disconnected{ClientEvent::Disconnected{}};
    const bool sent = co_await send(disconnected);
    if (!sent) co_return false;
    std::optional<common::Error> failed = co_await attempt();
    if (!failed) co_return !ended_;
    failure_reported_ = false;
    const bool unheard = co_await report_connect_failed(events_, *failed);
    co_return !unheard;
  }

  // One step while not connected; false when the task ends.
  asio::awaitable<bool> wait() {
    // The timer is new on each step, so the delay runs from the end of the last attempt: with a
    // delay of 3 s and an attempt that fails after 2 s, attempts start about 5 s apart.
    asio::steady_timer timer(co_await asio::this_coro::executor, retry_delay_);
    auto elapsed = timer.async_wait(asio::use_awaitable);
    auto command = commands_.ready();
    auto first = co_await (std::move(elapsed) || std::move(command));
    if (first.index() == 0) {
      std::optional<common::Error> failed = co_await attempt();
      if (!failed) co_return !ended_;
      // Later failures of the same outage send no event, and the retries go on.
      if (failure_reported_) co_return true;
      failure_reported_ = true;
      const bool unheard = co_await report_connect_failed(events_, *failed);
      co_return !unheard;
    }
    std::optional<Connector> next = commands_.try_recv();
    if (!next) co_return !commands_.is_finished();
    connector_ = std::move(*next);
    std::optional<common::Error> failed = co_await attempt();
    if (!failed) co_return !ended_;
    failure_reported_ = true;
    const bool unheard = co_await report_connect_failed(events_, *failed);
    co_return !unheard;
  }

  // One attempt; on success the new connection is served and announced. The error otherwise.
  asio::awaitable<std::optional<common::Error>> attempt() {
    std::optional<Connection> connection;
    try {
      connection = co_await await_connect(connector_);
    } catch (const common::Error& error) {
      // Failures are returned as values because a catch block cannot co_await the report.
      co_return error;
    } catch (const std::exception& error) {
      co_return common::Error(error.what());
    }
    SharedConnection shared = new_shared_connection(std::move(*connection));
    // The writer is spawned before Connected is sent, so the handle has its writer task when the
    // application gets it.
    ConnectionHandle handle =
        spawn_writer(co_await asio::this_coro::executor, std::move(shared.writer));
    reader_ = std::move(shared.reader);
    ClientEvent connected{ClientEvent::Connected{std::move(handle)}};
    const bool sent = co_await send(connected);
    if (!sent) {
      reader_.reset();
      // Connecting did succeed, so the result is empty here too; ended_ is what tells the callers
      // to stop.
      ended_ = true;
    }
    co_return std::nullopt;
  }

  // Waits while the event channel is full (reading stops meanwhile); false when the receiver is
  // gone (the task then ends).
  // (No temporaries around a co_await: g++ 12 mishandles them.)
  asio::awaitable<bool> send(ClientEvent& event) {
    // The event is moved out, so callers must not read it afterwards; the channel hands it back
    // when it could not be sent.
    std::optional<ClientEvent> unsent = co_await events_.async_send(std::move(event));
    co_return !unsent;
  }

  std::chrono::steady_clock::duration retry_delay_;
  Connector connector_;
  common::Sender<ClientEvent> events_;
  common::Receiver<Connector> commands_;
  std::optional<ConnectionReader> reader_;
  bool failure_reported_ = false;
  bool ended_ = false;
};

}  // namespace

asio::awaitable<void> reconnect_loop(std::chrono::steady_clock::duration retry_delay,
                                     Connector connector, common::Sender<ClientEvent> events,
                                     common::Receiver<Connector> commands,
                                     std::optional<ConnectionReader> initial_reader) {
  ReconnectTask task(retry_delay, std::move(connector), std::move(events), std::move(commands));
  co_await task.run(std::move(initial_reader));
}

asio::awaitable<Connection> await_connect(const Connector& connector) {
  co_return co_await connector();
}

// The result has the opposite sense of send(): true means that the task should stop, so its
// callers negate it.
asio::awaitable<bool> report_connect_failed(const common::Sender<ClientEvent>& events,
                                            const common::Error& error) {
  ClientEvent event{ClientEvent::ConnectFailed{common::one_line(error)}};
  std::optional<ClientEvent> unsent = co_await events.async_send(std::move(event));
  co_return unsent.has_value();
}

}  // namespace kov::client
