/*
 * Checks that a caller can tell a lost link from other failures by catching Disconnected, with the
 * message chain unchanged. Each scripted case sends a ping, lets the daemon end misbehave, and
 * reduces the outcome to a Failure that is compared whole. The remaining tests cover a failing
 * write and the type surviving added context.
 */
#include "client/link/disconnected.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "client/link/connection.h"
#include "tests/client/link/peer.h"

namespace kov::client {
namespace {

using testing::ScriptedPeer;
namespace req = protocol::request;

// What a failure looked like to the caller: whether it was a lost link, and its messages.
struct Failure {
  bool disconnected = false;
  std::vector<std::string> chain;
  bool operator==(const Failure&) const = default;
};

// GoogleTest finds this overload by argument lookup, so a failed comparison prints the kind and
// the messages instead of raw bytes.
void PrintTo(const Failure& f, std::ostream* os) {
  *os << (f.disconnected ? "Disconnected" : "Error") << ::testing::PrintToString(f.chain);
}

Failure failure_of(const std::function<void()>& f) {
  try {
    // Disconnected is also a common::Error, so its handler must come first; the other way round,
    // each lost link would be recorded as an ordinary error.
    f();
  } catch (const Disconnected& e) {
    return {true, e.messages()};
  } catch (const common::Error& e) {
    return {false, e.messages()};
  }
  return {false, {"<no error>"}};
}

// A lost link is told apart from a refusal by the daemon and from a message that did not decode
// by its type alone; the messages stay what they always were.
TEST(Disconnected, TellsALostLinkFromOtherFailures) {
  const std::string ping_reply = R"({"type":"response","id":1,"payload":{"Ok":{"Ack":{}}}})";
  struct Case {
    const char* name;
    std::function<void(ScriptedPeer&)> daemon;  // what the daemon does before the client reads
    Failure expected;                           // the chain's outermost messages
  } cases[] = {
      {"ends between frames",
       [](ScriptedPeer& p) { p.close_writes(); },
       {true, {"read length prefix", "early eof"}}},
      {"ends inside a body",
       [&](ScriptedPeer& p) {
         // 12 bytes are the 4-byte prefix and the first 8 bytes of the body, so the stream ends
         // inside the body.
         p.send_raw(ScriptedPeer::frame(ping_reply).substr(0, 12));
         p.close_writes();
       },
       {true, {"read message body", "early eof"}}},
      {"resets the link",
       [](ScriptedPeer& p) { p.close(); },
       {true, {"read length prefix", "Connection reset by peer (os error 104)"}}},
      {"refuses the request",
       [](ScriptedPeer& p) { p.respond(1, R"({"Err":{"code":"busy","message":"later"}})"); },
       {false, {"daemon error while ping [busy]: later"}}},
      {"sends a body that does not decode",
       [](ScriptedPeer& p) { p.send_frame("{"); },
       {false, {"deserialize message"}}},
      {"sends a frame above the limit",
       [](ScriptedPeer& p) { p.send_raw(std::string("\x01\x00\x00\x01", 4)); },
       {false, {"message too large: 16777217 bytes (max 16777216)"}}},
  };
  for (const Case& c : cases) {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    // The daemon end leaves this ping unread. That is what makes a later close() reset the link,
    // where close_writes() gives a plain end of stream.
    EXPECT_EQ(peer.run(send_request(conn, req::Ping{})), 1u) << c.name;
    c.daemon(peer);
    Failure got = failure_of([&] {
      const protocol::ResponsePayload reply = peer.run(await_response(conn, 1));
      if (const auto* err = std::get_if<protocol::ResponseError>(&reply)) {
        // An Err reply arrives as a normal return value, so it is thrown here to go through the
        // same classification as the rest.
        throw daemon_error("ping", *err);
      }
    });
    // Drops inner messages that a case does not list, such as the decoder's detail below
    // "deserialize message". A chain that is too short still fails.
    if (got.chain.size() > c.expected.chain.size()) got.chain.resize(c.expected.chain.size());
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(Disconnected, AWriteOnAClosedLink) {
  ScriptedPeer peer;
  Connection conn = peer.connection();
  peer.close();
  const Failure got = failure_of([&] { peer.run(send_request(conn, req::Ping{})); });
  EXPECT_TRUE(got.disconnected);
  EXPECT_THAT(got.chain, ::testing::ElementsAre("write to socket", "Broken pipe (os error 32)"));
}

TEST(Disconnected, ContextKeepsTheType) {
  try {
    try {
      throw Disconnected("early eof");
    } catch (common::Error& e) {
      e.context("read length prefix");
      // A bare throw passes on the same object with its full type. Throwing `e` instead would copy
      // it as a common::Error and lose the Disconnected part.
      throw;
    }
  } catch (const Disconnected& e) {
    EXPECT_THAT(e.messages(), ::testing::ElementsAre("read length prefix", "early eof"));
    EXPECT_THAT(Disconnected("x").context("a").context("b").messages(),
                ::testing::ElementsAre("b", "a", "x"));
    // Leaves before the FAIL below, which is reached if the inner exception gets past no handler
    // of this type.
    return;
  }
  FAIL() << "the type was lost";
}

}  // namespace
}  // namespace kov::client
