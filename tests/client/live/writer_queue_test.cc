#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client/link/capability_gate.h"
#include "client/live/connection_handle.h"
#include "client/live/shared_connection.h"
#include "client/live/writer_task.h"
#include "common/process.h"
#include "protocol/envelope.h"
#include "protocol/frame.h"
#include "protocol/message.h"
#include "tests/client/live/live_support.h"

namespace kov::client {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using namespace std::chrono_literals;
using testing::Runtime;
using testing::SocketPeer;
using testing::StandIn;
using testing::TempDir;

protocol::RequestPayload ping() {
  return protocol::request::Ping{};
}

protocol::RequestPayload eval(std::string input) {
  return protocol::request::Eval{std::move(input), protocol::EvalMode::Job};
}

std::uint32_t id_of(const EnqueueResult& result) {
  if (const auto* id = std::get_if<std::uint32_t>(&result)) return *id;
  ADD_FAILURE() << "refused: " << enqueue_error_text(std::get<EnqueueError>(result));
  return 0;
}

TEST(EnqueueError, Texts) {
  EXPECT_EQ(enqueue_error_text({EnqueueError::QueueFull}), "writer queue is full");
  EXPECT_EQ(enqueue_error_text({EnqueueError::WriterClosed}), "writer task is closed");
  EXPECT_EQ(enqueue_error_text({EnqueueError::MissingCapability, "foreground-observers"}),
            "daemon does not advertise IPC capability `foreground-observers`; upgrade/restart "
            "kovd before using :watch or shared foreground control");
}

// Against the stand-in: the handle continues the connection's ids (handshake 1, validation
// Ping 2), a refused capability uses no id, copies on other threads never share one, and the
// daemon gets the frames in queue order.
TEST(WriterQueue, IdsContinueTheConnectionAndTheGateUsesNone) {
  TempDir dir;
  StandIn daemon(dir, R"({"pong": {"capabilities": ["named-sessions", "session-archive",
                                                    "session-handshake-required"]}})");
  daemon.start();
  Runtime runtime;
  Connection connection = runtime.run(connect_unix(daemon.socket_path));
  SharedConnection shared = new_shared_connection(std::move(connection));
  ConnectionHandle handle = spawn_writer(runtime.io.get_executor(), std::move(shared.writer));

  EXPECT_EQ(enqueue_request(handle, eval(":watch J1")),
            EnqueueResult(EnqueueError{EnqueueError::MissingCapability, "foreground-observers"}));
  EXPECT_EQ(id_of(enqueue_request(handle, ping())), 3u);
  EXPECT_EQ(id_of(enqueue_request(handle, eval("echo hi"))), 4u);

  std::vector<std::thread> threads;
  std::vector<std::vector<std::uint32_t>> ids(4);
  for (size_t t = 0; t < ids.size(); ++t) {
    threads.emplace_back([copy = handle, &mine = ids[t]] {
      for (int i = 0; i < 10; ++i) mine.push_back(id_of(enqueue_request(copy, ping())));
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::uint32_t> distinct;
  for (auto& mine : ids) distinct.insert(mine.begin(), mine.end());
  EXPECT_EQ(distinct.size(), 40u);
  EXPECT_EQ(*distinct.begin(), 5u);
  EXPECT_EQ(*distinct.rbegin(), 44u);

  { auto gone = std::move(handle); }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (daemon.requests().size() < 44 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  auto requests = daemon.requests();
  ASSERT_EQ(requests.size(), 44u);
  EXPECT_THAT(std::vector(requests.begin(), requests.begin() + 4),
              ElementsAre(Pair(1, "Handshake"), Pair(2, "Ping"), Pair(3, "Ping"), Pair(4, "Eval")));
}

TEST(WriterQueue, CounterWrapsToOneAndUnknownCapabilitiesGateNothing) {
  SocketPeer peer;
  Runtime runtime;
  Connection connection = peer.connection(runtime.io);
  connection.next_request_id = 4294967295u;
  SharedConnection shared = new_shared_connection(std::move(connection));
  ConnectionHandle handle = spawn_writer(runtime.io.get_executor(), std::move(shared.writer));
  EXPECT_EQ(id_of(enqueue_request(handle, eval(":watch J1"))), 4294967295u);
  EXPECT_EQ(id_of(enqueue_request(handle, ping())), 1u);
  EXPECT_EQ(id_of(enqueue_request(handle, ping())), 2u);
  EXPECT_THAT(peer.frame_ids(3), ElementsAre(4294967295u, 1u, 2u));
}

// While the writer is stuck on a peer that does not read, 64 requests fit in the queue and the
// next is refused at once; the refused one used its id.
TEST(WriterQueue, FullQueueRefusesAtOnceAndUsesTheId) {
  common::ignore_sigpipe();
  SocketPeer peer;
  Runtime runtime;
  Connection connection = peer.connection(runtime.io);
  connection.next_request_id = 3;
  SharedConnection shared = new_shared_connection(std::move(connection));
  ConnectionHandle handle = spawn_writer(runtime.io.get_executor(), std::move(shared.writer));

  // A request far larger than the socket buffer keeps the writer busy once it has begun.
  EXPECT_EQ(id_of(enqueue_request(handle, eval(std::string(8 << 20, 'x')))), 3u);
  ASSERT_TRUE(peer.readable(10s));
  for (std::uint32_t id = 4; id < 4 + 64; ++id)
    ASSERT_EQ(id_of(enqueue_request(handle, ping())), id);
  const auto refused_at = std::chrono::steady_clock::now();
  EXPECT_EQ(enqueue_request(handle, ping()), EnqueueResult(EnqueueError{EnqueueError::QueueFull}));
  EXPECT_LT(std::chrono::steady_clock::now() - refused_at, 100ms);

  // Once the peer reads, everything queued is written; the next request skips the refused id.
  std::vector<std::uint32_t> ids = peer.frame_ids(65);
  ASSERT_EQ(ids.size(), 65u);
  EXPECT_EQ(ids.front(), 3u);
  EXPECT_EQ(ids.back(), 67u);
  EXPECT_EQ(id_of(enqueue_request(handle, ping())), 69u);
  EXPECT_THAT(peer.frame_ids(1), ElementsAre(69u));
}

// Dropping every handle lets the writer write what was queued, then end; with the reader gone
// too the stream closes.
TEST(WriterQueue, LastHandleDroppedDrainsTheQueueAndClosesTheStream) {
  SocketPeer peer;
  asio::io_context io;
  Connection connection = peer.connection(io);
  connection.next_request_id = 3;
  SharedConnection shared = new_shared_connection(std::move(connection));
  {
    ConnectionHandle handle = spawn_writer(io.get_executor(), std::move(shared.writer));
    ConnectionHandle copy = handle;
    for (int i = 0; i < 5; ++i) id_of(enqueue_request(i % 2 ? copy : handle, ping()));
  }
  { auto reader = std::move(shared.reader); }
  io.run_for(5s);
  EXPECT_TRUE(io.stopped());  // the writer task ended by itself
  EXPECT_THAT(peer.frame_ids(5), ElementsAre(3u, 4u, 5u, 6u, 7u));
  EXPECT_TRUE(peer.at_end());
}

// After a write fails the writer ends, and every later request on any copy is WriterClosed.
TEST(WriterQueue, PeerResetClosesTheWriter) {
  common::ignore_sigpipe();
  SocketPeer peer;
  Runtime runtime;
  SharedConnection shared = new_shared_connection(peer.connection(runtime.io));
  ConnectionHandle handle = spawn_writer(runtime.io.get_executor(), std::move(shared.writer));
  ConnectionHandle copy = handle;
  peer.close();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  EnqueueResult result;
  do {
    result = enqueue_request(handle, ping());
    std::this_thread::sleep_for(1ms);
  } while (result != EnqueueResult(EnqueueError{EnqueueError::WriterClosed}) &&
           std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(result, EnqueueResult(EnqueueError{EnqueueError::WriterClosed}));
  const std::uint32_t before = handle.next_request_id->load();
  EXPECT_EQ(enqueue_request(copy, ping()), EnqueueResult(EnqueueError{EnqueueError::WriterClosed}));
  EXPECT_EQ(handle.next_request_id->load(), before + 1);  // the refused request used its id
}

// A request whose frame body would be above the frame limit (a paste of backslashes doubles in
// JSON) is refused when it is queued, with the limit's text, and uses its id; it never reaches
// the writer, which goes on writing: the requests around it reach the daemon, and so does one of
// the largest body allowed.
TEST(WriterQueue, RequestAboveTheFrameLimitIsRefusedAndTheLinkKept) {
  SocketPeer peer;
  Runtime runtime;
  Connection connection = peer.connection(runtime.io);
  connection.next_request_id = 3;
  SharedConnection shared = new_shared_connection(std::move(connection));
  ConnectionHandle handle = spawn_writer(runtime.io.get_executor(), std::move(shared.writer));
  EXPECT_EQ(id_of(enqueue_request(handle, ping())), 3u);

  // What an Eval's body holds besides its input (for ids of one digit).
  const std::size_t overhead =
      protocol::serialize_message(protocol::Message{protocol::Request{4, std::nullopt, eval("")}})
          .size();
  const std::string at_the_limit(protocol::MAX_MESSAGE_BYTES - overhead, 'x');
  const EnqueueResult one_past = enqueue_request(handle, eval(at_the_limit + "x"));
  EXPECT_EQ(one_past, EnqueueResult(EnqueueError{
                          EnqueueError::TooLarge, {}, protocol::MAX_MESSAGE_BYTES + 1}));
  EXPECT_EQ(enqueue_error_text(std::get<EnqueueError>(one_past)),
            "message too large: 16777217 bytes (max 16777216)");
  const EnqueueResult backslashes = enqueue_request(handle, eval(std::string(9 << 20, '\\')));
  ASSERT_TRUE(std::holds_alternative<EnqueueError>(backslashes));
  EXPECT_EQ(std::get<EnqueueError>(backslashes).kind, EnqueueError::TooLarge);
  EXPECT_EQ(std::get<EnqueueError>(backslashes).body_size, (18u << 20) + overhead);

  EXPECT_EQ(id_of(enqueue_request(handle, eval(at_the_limit))), 6u);
  EXPECT_EQ(id_of(enqueue_request(handle, ping())), 7u);
  EXPECT_THAT(peer.frame_ids(3), ElementsAre(3u, 6u, 7u));
}

}  // namespace
}  // namespace kov::client
