/*
 * Drives the client's framing, request ids, capability gate and reply matching against a scripted
 * daemon on the other end of a socket pair. A test queues the daemon's bytes first, then runs one
 * client coroutine to completion, and finally looks at its result, its error chain or the frames
 * it wrote. Since everything mostly happens on one thread, a reply must already be queued, or the
 * stream ended, before a read is run. Error chains are compared outermost message first.
 */
#include "client/link/connection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "client/link/capability_gate.h"
#include "client/link/io_error.h"
#include "common/error.h"
#include "tests/client/link/peer.h"

namespace kov::client {
namespace {

using testing::error_chain;
using testing::ScriptedPeer;
namespace req = protocol::request;

TEST(SendRequest, IdsRunFromOneAndWrapPastMax) {
  ScriptedPeer peer;
  Connection c = peer.connection();
  EXPECT_EQ(peer.run(send_request(c, req::Ping{})), 1u);
  EXPECT_EQ(peer.run(send_request(c, req::Ping{})), 2u);
  // This is the largest 32-bit unsigned value. It is still used as an id, and the one after it is
  // 1, so 0 is skipped on wrapping.
  c.next_request_id = 4294967295u;
  EXPECT_EQ(peer.run(send_request(c, req::Ping{})), 4294967295u);
  EXPECT_EQ(peer.run(send_request(c, req::Ping{})), 1u);
  EXPECT_THAT(peer.received(),
              ::testing::ElementsAre(R"({"type":"request","id":1,"payload":{"Ping":{}}})",
                                     R"({"type":"request","id":2,"payload":{"Ping":{}}})",
                                     R"({"type":"request","id":4294967295,"payload":{"Ping":{}}})",
                                     R"({"type":"request","id":1,"payload":{"Ping":{}}})"));
}

TEST(SendRequest, GateRefusesWithoutUsingAnId) {
  ScriptedPeer peer;
  Connection c = peer.connection();
  // Before any Pong nothing is gated.
  EXPECT_EQ(peer.run(send_request(c, req::ArchiveSession{"s"})), 1u);
  // Filling in the set by hand does what a Pong would do, and from here on the gate applies. The
  // same ArchiveSession that just went out as id 1 is now refused.
  c.capabilities = std::set<std::string>{"named-sessions"};
  EXPECT_THAT(error_chain([&] { peer.run(send_request(c, req::ArchiveSession{"s"})); }),
              ::testing::ElementsAre(
                  "daemon does not advertise IPC capability `session-archive`; upgrade/restart "
                  "kovd before archiving, restoring, or listing archived sessions"));
  // Getting id 2 here proves that the refusal above used none up. ListSessions passes because
  // "named-sessions" is in the set.
  EXPECT_EQ(peer.run(send_request(c, req::ListSessions{})), 2u);
  EXPECT_THAT(error_chain([&] { peer.run(send_request(c, req::FgWatch{"J1"})); }),
              ::testing::ElementsAre(
                  "daemon does not advertise IPC capability `foreground-observers`; "
                  "upgrade/restart kovd before using :watch or shared foreground control"));
  // Just the two accepted requests reached the socket; a refusal happens before any byte is
  // written.
  EXPECT_EQ(peer.received().size(), 2u);
}

TEST(CapabilityGate, WatchCommands) {
  struct Case {
    const char* input;
    bool watch;
  } cases[] = {
      {":watch", true},
      {"  :watch J3", true},
      {":watch(J3)", true},
      {":watch\tmore", true},
      {"\xE3\x80\x80:watch", true},  // ideographic space first
      {":watchers", false},
      {": watch", false},
      {":Watch", false},
      {"watch", false},
      {":", false},
      {":(", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_watch_command(c.input), c.watch) << c.input;
    // The gate has to agree with is_watch_command on each input: evaluating ":watch J3" needs a
    // capability, while ":watchers" needs none. If the two drifted apart, a watch could be sent to
    // a daemon that does not know it.
    auto need = required_capability(req::Eval{c.input, protocol::EvalMode::Job});
    EXPECT_EQ(need.has_value(), c.watch) << c.input;
  }
  EXPECT_EQ(required_capability(req::Handshake{}), std::nullopt);
  EXPECT_EQ(required_capability(req::SessionInfo{"x"}), "named-sessions");
}

TEST(IoError, SystemErrorsReadAsOsErrors) {
  EXPECT_EQ(io_error(std::error_code(ECONNRESET, std::system_category())).messages(),
            std::vector<std::string>{"Connection reset by peer (os error 104)"});
  EXPECT_EQ(io_error(asio::error_code(EPIPE, asio::system_category())).messages(),
            std::vector<std::string>{"Broken pipe (os error 32)"});
  // End of stream is not an operating system error, so it gets a fixed text without an "os error"
  // number.
  EXPECT_EQ(io_error(asio::error::eof).messages(), std::vector<std::string>{"early eof"});

  // As a failed socket write shows it.
  ScriptedPeer peer;
  Connection conn = peer.connection();
  // The connection took over its own descriptor above, so this closes the daemon's end alone, and
  // the next write fails with EPIPE.
  peer.close();
  const protocol::RequestPayload ping(req::Ping{});
  EXPECT_EQ(error_chain([&] { peer.run(send_request(conn, ping)); }),
            (std::vector<std::string>{"write to socket", "Broken pipe (os error 32)"}));
}

TEST(ReadMessage, FramingErrors) {
  struct Case {
    const char* name;
    std::string bytes;  // what the daemon sends before closing its side
    std::vector<std::string> chain;
  } cases[] = {
      {"closed between frames", "", {"read length prefix", "early eof"}},
      {"closed inside prefix", std::string("\0\0", 2), {"read length prefix", "early eof"}},
      {"closed inside body",
       ScriptedPeer::frame("{\"type\":\"event\"").substr(0, 10),
       {"read message body", "early eof"}},
      {"too large",
       std::string("\x01\x00\x00\x01", 4),
       {"message too large: 16777217 bytes (max 16777216)"}},
  };
  // A frame is a 4-byte big-endian length followed by the body. Cutting one to 10 bytes leaves the
  // prefix and 6 body bytes. The prefix 01 00 00 01 means 16777217, one above the limit, and no
  // body follows it, so the refusal must come from the length alone.
  for (const auto& c : cases) {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    peer.send_raw(c.bytes);
    // Bytes already queued are still delivered before the end of stream. Without this call the
    // reads of cut-off frames would wait forever.
    peer.close_writes();
    EXPECT_EQ(error_chain([&] { peer.run(read_message(conn)); }), c.chain) << c.name;
  }
}

TEST(ReadMessage, BodyDecoding) {
  const std::string ack = R"({"type":"response","id":1,"payload":{"Ok":{"Ack":{}}}})";
  // Whitespace after the JSON value is tolerated, one case for each JSON whitespace character.
  for (const char* tail : {" ", "\t", "\n", "\r"}) {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    peer.send_frame(ack + tail);
    auto message = peer.run(read_message(conn));
    EXPECT_TRUE(std::holds_alternative<protocol::Response>(message));
  }
  // The first body is a frame of length 0, which passes the framing and fails in decoding. The
  // second has a complete value followed by junk.
  for (std::string body : {std::string(""), ack + "x"}) {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    peer.send_frame(body);
    auto chain = error_chain([&] { peer.run(read_message(conn)); });
    // The inner message is the decoder's own wording, so the test asks that it be there without
    // fixing its text.
    ASSERT_EQ(chain.size(), 2u) << body;
    EXPECT_EQ(chain[0], "deserialize message");
  }
}

TEST(ReadMessage, AcceptsTheLargestFrame) {
  ScriptedPeer peer;
  Connection conn = peer.connection();
  const std::string prefix =
      R"({"type":"event","payload":{"OutputChunk":{"id":"J1","stream":"stdout","data":")";
  const std::string suffix = "\"}}}";
  // The padding makes the body exactly 16777216 bytes, the limit itself, which shows that the
  // limit is inclusive.
  std::string body = prefix + std::string(16777216 - prefix.size() - suffix.size(), 'a') + suffix;
  ASSERT_EQ(body.size(), 16777216u);
  // The frame does not fit in the socket buffer, so send_raw blocks until the client reads.
  // Writing it on this thread before the read would deadlock.
  std::thread writer([&] { peer.send_frame(body); });
  protocol::Message message;
  try {
    message = peer.run(read_message(conn));
  } catch (...) {
    // Destroying a thread that is still joinable calls std::terminate, which would hide the
    // exception being passed on.
    writer.join();
    throw;
  }
  writer.join();
  EXPECT_TRUE(std::holds_alternative<protocol::Event>(message));
}

TEST(AwaitResponse, SkipsEventsAndRefusesStrayMessages) {
  {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    peer.send_frame(R"({"type":"event","payload":{"ShuttingDown":{"reason":"bye"}}})");
    peer.respond(6, R"({"Err":{"code":"nope","message":"no"}})");
    // The event ahead of the reply is skipped, and an Err reply comes back as a value. Turning it
    // into an exception is left to the caller.
    auto payload = peer.run(await_response(conn, 6));
    ASSERT_TRUE(std::holds_alternative<protocol::ResponseError>(payload));
    EXPECT_EQ(std::get<protocol::ResponseError>(payload).code, "nope");
  }
  {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    peer.respond(7, R"({"Ok":{"Ack":{}}})");
    EXPECT_THAT(
        error_chain([&] { peer.run(await_response(conn, 6)); }),
        ::testing::ElementsAre("received response for request 7 while waiting for request 6"));
  }
  {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    // The id matches the awaited one, so the refusal rests on the kind of message, not on its
    // number.
    peer.send_frame(R"({"type":"request","id":1,"payload":{"Ping":{}}})");
    EXPECT_THAT(error_chain([&] { peer.run(await_response(conn, 1)); }),
                ::testing::ElementsAre("daemon sent an unexpected request message"));
  }
}

TEST(ExpectSessionInfo, MapsReplies) {
  const std::string info =
      R"({"id":"s1","name":"work","scope_state":"ready_durable","scope_hash":null,)"
      R"("connected_clients":0,"restart_safe":true,"current":false,"created_at_ms":1,"updated_at_ms":2})";
  {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    peer.respond(1, R"({"Ok":{"SessionInfo":)" + info + "}}");
    // The last argument is the phrase that error texts place after "while", as the two blocks
    // below show.
    EXPECT_EQ(peer.run(expect_session_info(conn, 1, "attach session")).name, "work");
  }
  {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    peer.respond(1, R"({"Err":{"code":"not_found","message":"no session x"}})");
    EXPECT_THAT(
        error_chain([&] { peer.run(expect_session_info(conn, 1, "attach session")); }),
        ::testing::ElementsAre("daemon error while attach session [not_found]: no session x"));
  }
  {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    // Ack is a success, but not the payload asked for, so it is reported as unexpected and not as
    // a daemon error.
    peer.respond(1, R"({"Ok":{"Ack":{}}})");
    EXPECT_THAT(error_chain([&] { peer.run(expect_session_info(conn, 1, "inspect session")); }),
                ::testing::ElementsAre("unexpected response while inspect session: Ok(Ack)"));
  }
}

}  // namespace
}  // namespace kov::client
