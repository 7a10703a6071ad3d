#include "client/live/reconnect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <future>
#include <string>
#include <vector>

#include "client/link/connect_unix.h"
#include "client/live/writer_task.h"
#include "common/process.h"
#include "tests/client/live/live_support.h"

namespace kov::client {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::next_within;
using testing::Runtime;
using testing::SocketPeer;
using testing::StandIn;
using testing::TempDir;

constexpr auto kShort = 150ms;

// A short text for each event: "response 3", "event", "request", "Disconnected",
// "ConnectFailed: {text}", "Connected".
std::string describe(const ClientEvent& event) {
  struct Describe {
    std::string operator()(const ClientEvent::Message& m) const {
      if (const auto* response = std::get_if<protocol::Response>(&m.message))
        return "response " + std::to_string(response->id);
      return std::holds_alternative<protocol::Event>(m.message) ? "event" : "request";
    }
    std::string operator()(const ClientEvent::Disconnected&) const { return "Disconnected"; }
    std::string operator()(const ClientEvent::ConnectFailed& f) const {
      return "ConnectFailed: " + f.text;
    }
    std::string operator()(const ClientEvent::Connected&) const { return "Connected"; }
  };
  return std::visit(Describe{}, event.value);
}

std::string refused(const std::string& path) {
  return "ConnectFailed: connect to " + path + ": No such file or directory (os error 2)";
}

// The reconnect task on a runtime thread, with the test holding the other channel ends.
class Loop {
 public:
  Loop() = default;
  Loop(std::chrono::steady_clock::duration delay, Connector connector) {
    start(delay, std::move(connector));
  }

  // Without `capacity` the event channel is unbounded.
  void start(std::chrono::steady_clock::duration delay, Connector connector,
             std::optional<ConnectionReader> initial = std::nullopt,
             std::optional<size_t> capacity = std::nullopt) {
    auto [event_tx, event_rx] = capacity ? common::bounded_chan<ClientEvent>(*capacity)
                                         : common::unbounded_chan<ClientEvent>();
    auto [command_tx, command_rx] = common::bounded_chan<Connector>(kReconnectCommandCapacity);
    events.emplace(std::move(event_rx));
    commands.emplace(std::move(command_tx));
    done = asio::co_spawn(runtime.io,
                          reconnect_loop(delay, std::move(connector), std::move(event_tx),
                                         std::move(command_rx), std::move(initial)),
                          asio::use_future);
  }
  ~Loop() {
    commands.reset();
    events.reset();
    handle.reset();
  }

  // The description of the next event, or "none" after `timeout`; keeps the handle of a
  // Connected event.
  std::string next(std::chrono::milliseconds timeout = 10s) {
    std::optional<ClientEvent> event = next_within(*events, timeout);
    if (!event) return "none";
    if (auto* connected = std::get_if<ClientEvent::Connected>(&event->value))
      handle = connected->handle;
    return describe(*event);
  }

  // Every event that arrives within `window`.
  std::vector<std::string> during(std::chrono::milliseconds window) {
    std::vector<std::string> out;
    const auto end = std::chrono::steady_clock::now() + window;
    while (std::chrono::steady_clock::now() < end) {
      if (auto event = events->try_recv()) {
        out.push_back(describe(*event));
        if (auto* connected = std::get_if<ClientEvent::Connected>(&event->value))
          handle = connected->handle;
      }
      std::this_thread::sleep_for(2ms);
    }
    return out;
  }

  void send(Connector connector) { ASSERT_FALSE(commands->try_send(std::move(connector))); }

  bool ended_within(std::chrono::milliseconds timeout) {
    return done.wait_for(timeout) == std::future_status::ready;
  }

  Runtime runtime;
  std::optional<common::Receiver<ClientEvent>> events;
  std::optional<common::Sender<Connector>> commands;
  std::optional<ConnectionHandle> handle;
  std::future<void> done;
};

std::uint32_t ping(const ConnectionHandle& handle) {
  return std::get<std::uint32_t>(enqueue_request(handle, protocol::request::Ping{}));
}

// The start-up connection is read without an event; its replies come through as messages, and
// a request from the daemon is passed on like any other message.
TEST(ReconnectLoop, StartupConnectionIsServedWithoutAnEvent) {
  TempDir dir;
  StandIn daemon(dir, R"({"rules": [{"request": "Ping", "nth": 3, "raw": [
      {"frame": "{\"type\":\"request\",\"id\":9,\"payload\":{\"Ping\":{}}}"}]}]})");
  daemon.start();
  Loop loop;
  SharedConnection shared =
      new_shared_connection(loop.runtime.run(connect_unix(daemon.socket_path)));
  loop.start(kShort, unix_connector(daemon.socket_path), std::move(shared.reader));
  ConnectionHandle handle = spawn_writer(loop.runtime.io.get_executor(), std::move(shared.writer));
  EXPECT_THAT(loop.during(300ms), IsEmpty());
  EXPECT_EQ(ping(handle), 3u);
  EXPECT_EQ(loop.next(), "response 3");
  EXPECT_EQ(ping(handle), 4u);
  EXPECT_EQ(loop.next(), "response 4");
  EXPECT_EQ(loop.next(), "request");
}

TEST(ReconnectLoop, WithoutAStartupConnectionTheFirstAttemptComesOneDelayLater) {
  TempDir dir;
  StandIn daemon(dir);
  daemon.start();
  const auto started = std::chrono::steady_clock::now();
  Loop loop(400ms, unix_connector(daemon.socket_path));
  EXPECT_EQ(loop.next(), "Connected");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms);
  // The new connection has its own writer; its ids continue after the handshake and Ping.
  EXPECT_EQ(ping(*loop.handle), 3u);
  EXPECT_EQ(loop.next(), "response 3");
}

// A lost daemon: one Disconnected, one ConnectFailed for a whole run of failed retries, and
// Connected once it is back.
TEST(ReconnectLoop, LostDaemonIsReportedOnceAndReconnected) {
  TempDir dir;
  StandIn daemon(dir);
  daemon.start();
  Loop loop(50ms, unix_connector(daemon.socket_path));
  EXPECT_EQ(loop.next(), "Connected");
  daemon.stop();
  EXPECT_EQ(loop.next(), "Disconnected");
  // Ten retries or so fail; only the first is told.
  EXPECT_EQ(loop.next(), refused(daemon.socket_path));
  EXPECT_THAT(loop.during(600ms), IsEmpty());
  daemon.start();
  EXPECT_EQ(loop.next(), "Connected");
  daemon.stop();
  EXPECT_EQ(loop.next(), "Disconnected");
  // A new run of failures is reported again.
  EXPECT_EQ(loop.next(), refused(daemon.socket_path));
}

// A frame above the size limit or one that is not a message ends the connection like a loss.
TEST(ReconnectLoop, BadFrameFromTheDaemonDisconnects) {
  for (const char* raw : {R"({"hex": "01000001"})", R"({"frame": "not a message"})"}) {
    SCOPED_TRACE(raw);
    TempDir dir;
    StandIn daemon(
        dir, std::string(R"({"rules": [{"request": "Ping", "nth": 2, "raw": [)") + raw + "]}]}");
    daemon.start();
    Loop loop(kShort, unix_connector(daemon.socket_path));
    EXPECT_EQ(loop.next(), "Connected");
    ping(*loop.handle);
    EXPECT_EQ(loop.next(), "response 3");
    EXPECT_EQ(loop.next(), "Disconnected");
    EXPECT_EQ(loop.next(), "Connected");
  }
}

// Switching targets: while connected the old connection is dropped at once (Disconnected); a
// failed switch is always reported, and the first failed retry of the new target too.
TEST(ReconnectLoop, SwitchWhileConnected) {
  TempDir dir;
  StandIn first(dir, "{}", "first.sock");
  StandIn second(dir, "{}", "second.sock");
  first.start();
  second.start();
  Loop loop(300ms, unix_connector(first.socket_path));
  EXPECT_EQ(loop.next(), "Connected");

  loop.send(unix_connector(second.socket_path));
  EXPECT_EQ(loop.next(), "Disconnected");
  EXPECT_EQ(loop.next(), "Connected");
  EXPECT_THAT(second.request_names(), ElementsAre("Handshake", "Ping"));

  const std::string nowhere = dir.str("nowhere.sock");
  loop.send(unix_connector(nowhere));
  EXPECT_EQ(loop.next(), "Disconnected");
  EXPECT_EQ(loop.next(), refused(nowhere));
  EXPECT_EQ(loop.next(), refused(nowhere));     // the first retry of the new target
  EXPECT_THAT(loop.during(1000ms), IsEmpty());  // then silent
}

TEST(ReconnectLoop, SwitchWhileWaitingConnectsAtOnce) {
  TempDir dir;
  StandIn daemon(dir);
  daemon.start();
  const std::string nowhere = dir.str("nowhere.sock");
  Loop loop(300ms, unix_connector(nowhere));
  EXPECT_EQ(loop.next(), refused(nowhere));

  const std::string elsewhere = dir.str("elsewhere.sock");
  loop.send(unix_connector(elsewhere));
  EXPECT_EQ(loop.next(), refused(elsewhere));  // reported although a run of failures goes on
  EXPECT_THAT(loop.during(700ms), IsEmpty());  // later retries are silent

  // A command in the middle of a long wait is taken at once.
  Loop waiting(10s, unix_connector(nowhere));
  waiting.send(unix_connector(daemon.socket_path));
  EXPECT_EQ(waiting.next(5s), "Connected");
}

TEST(ReconnectLoop, EndsWhenTheCommandSenderIsDroppedOrEventsHaveNoReceiver) {
  TempDir dir;
  StandIn daemon(dir);
  daemon.start();
  {
    Loop serving(kShort, unix_connector(daemon.socket_path));
    EXPECT_EQ(serving.next(), "Connected");
    serving.commands.reset();
    EXPECT_TRUE(serving.ended_within(2s));
  }
  {
    Loop waiting(kShort, unix_connector(daemon.socket_path));
    waiting.commands.reset();
    EXPECT_TRUE(waiting.ended_within(2s));
  }
  {
    Loop unheard(kShort, unix_connector(daemon.socket_path));
    unheard.events.reset();
    EXPECT_TRUE(unheard.ended_within(2s));  // at its first event, Connected
  }
}

// While the event channel is full the task reads nothing: the daemon's messages wait in the
// socket, which takes no more, and none is lost or reordered once the events are taken.
TEST(ReconnectLoop, AFullEventChannelStopsReading) {
  TempDir dir;
  SocketPeer peer;
  Loop loop;
  SharedConnection shared = new_shared_connection(peer.connection(loop.runtime.io));
  loop.start(kShort, unix_connector(dir.str("nowhere.sock")), std::move(shared.reader), 1);
  const std::uint32_t written = peer.write_until_full();
  ASSERT_GT(written, 10u);
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(peer.writable());

  std::vector<std::uint32_t> ids;
  while (std::optional<ClientEvent> event = next_within(*loop.events, 2s)) {
    const auto& message = std::get<ClientEvent::Message>(event->value).message;
    const auto& payload = std::get<protocol::Event>(message).payload;
    ids.push_back(std::get<protocol::event::FgOutput>(payload).attachment_id);
    if (ids.size() == written) break;
  }
  ASSERT_EQ(ids.size(), written);
  for (std::uint32_t i = 0; i < written; ++i) ASSERT_EQ(ids[i], i + 1);
  EXPECT_TRUE(peer.writable());
}

// The delay kov-tui runs with: the first attempt after a start without connection comes 3 s
// after start.
TEST(ReconnectLoop, RealRetryDelay) {
  TempDir dir;
  StandIn daemon(dir);
  daemon.start();
  const auto started = std::chrono::steady_clock::now();
  Loop loop(kRetryDelay, unix_connector(daemon.socket_path));
  EXPECT_EQ(loop.next(), "Connected");
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_GE(elapsed, 3s);
  EXPECT_LT(elapsed, 4500ms);
}

}  // namespace
}  // namespace kov::client
