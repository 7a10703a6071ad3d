/*
 * Covers the steps that make a fresh connection usable: the handshake, the validation of the
 * daemon's Pong, and attaching to a named session with its recovery by refresh. Replies are queued
 * under the ids the client will use, counting from 1, before the client coroutine runs. Afterwards
 * the tests compare the error chain and decode the frames the client wrote, so both the outcome
 * and the exact sequence of requests are pinned.
 */
#include "client/link/handshake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "client/link/disconnected.h"
#include "client/link/process_session_id.h"
#include "client/link/session_attach.h"
#include "common/error.h"
#include "tests/client/link/peer.h"

namespace kov::client {
namespace {

using testing::error_chain;
using testing::ScriptedPeer;

// `capabilities` is pasted in unquoted, so it must itself be a JSON array.
std::string pong(bool ready, int protocol_version, const std::string& capabilities) {
  return R"({"Ok":{"Pong":{"version":"0.1.1","instance_id":"i","generation_id":"g","ready":)" +
         std::string(ready ? "true" : "false") +
         ",\"protocol_version\":" + std::to_string(protocol_version) +
         ",\"capabilities\":" + capabilities + "}}}";
}

// "named-sessions" is listed twice on purpose: five entries give the four distinct ones that the
// validation test counts.
const std::string kAllCaps =
    R"(["session-handshake-required","named-sessions","session-archive","foreground-observers","named-sessions"])";

TEST(Handshake, SendsSessionIdCwdAndEnvironment) {
  ScriptedPeer peer;
  Connection c = peer.connection();
  // Must be set before the handshake runs, since the test expects to find it in the environment
  // that is sent.
  setenv("KOV_HANDSHAKE_TEST", "v", 1);
  // The reply waits in the socket buffer. It has to be there first, because run() does not return
  // until the handshake has read it.
  peer.respond(1, R"({"Ok":{"Ack":{}}})");
  peer.run(session_handshake(c));
  auto sent = peer.received();
  ASSERT_EQ(sent.size(), 1u);
  auto message = protocol::deserialize_message(sent[0]);
  auto& request = std::get<protocol::Request>(message);
  EXPECT_EQ(request.id, 1u);
  auto& hs = std::get<protocol::request::Handshake>(request.payload);
  EXPECT_EQ(hs.session_id, process_session_id());
  EXPECT_FALSE(hs.refresh);
  EXPECT_EQ(hs.env.at("KOV_HANDSHAKE_TEST"), "v");
  EXPECT_FALSE(hs.cwd.empty());
  // Looks at the raw text because the key itself must be left out of the frame.
  EXPECT_EQ(sent[0].find("operation_id"), std::string::npos);
}

TEST(Handshake, AcceptsOnlyItsAck) {
  struct Case {
    const char* name;
    std::string frame_body;
    std::string prefix;
  } cases[] = {
      {"event first", R"({"type":"event","payload":{"ShuttingDown":{"reason":"bye"}}})",
       "unexpected message while handshaking with daemon: Event"},
      {"error reply", R"({"type":"response","id":1,"payload":{"Err":{"code":"c","message":"m"}}})",
       "unexpected message while handshaking with daemon: Response { id: 1, payload: Err"},
      {"other id", R"({"type":"response","id":2,"payload":{"Ok":{"Ack":{}}}})",
       "unexpected message while handshaking with daemon: Response { id: 2"},
  };
  // The handshake is stricter than await_response: an event ahead of the reply is refused here,
  // not skipped. An Err reply is likewise reported as an unexpected message, without the usual
  // daemon error wording.
  for (const auto& c : cases) {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    peer.send_frame(c.frame_body);
    auto chain = error_chain([&] { peer.run(session_handshake(conn)); });
    ASSERT_EQ(chain.size(), 1u) << c.name;
    // Compares the beginning only, as the rest of the text is a dump of the payload.
    EXPECT_THAT(chain[0], ::testing::StartsWith(c.prefix)) << c.name << ": " << chain[0];
  }
}

TEST(Validation, ChecksInOrder) {
  struct Case {
    bool ready;
    int version;
    std::string caps;
    std::string error;  // empty: accepted
  } cases[] = {
      {false, 1, kAllCaps, "daemon startup is not ready; retry after restart handoff completes"},
      {true, 1, kAllCaps,
       "daemon IPC protocol version 1 is older than required 2; upgrade/restart kovd"},
      {true, 2, kAllCaps, ""},
      {true, 7, kAllCaps, ""},
      {true, 2, R"(["named-sessions"])",
       "daemon IPC protocol is missing required capability session-handshake-required; "
       "upgrade/restart kovd"},
  };
  // The first row breaks two rules, not ready and version 1, and must report readiness, which
  // fixes the order of those checks. Version 7 is accepted, so the required 2 is a minimum and not
  // an exact match.
  for (const auto& c : cases) {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    peer.respond(1, pong(c.ready, c.version, c.caps));
    auto chain = error_chain([&] { peer.run(validate_daemon_transport(conn)); });
    if (c.error.empty()) {
      EXPECT_EQ(chain, std::vector<std::string>{"<no error>"});
      EXPECT_EQ(conn.capabilities->size(), 4u);  // duplicates removed
    } else {
      EXPECT_EQ(chain, std::vector<std::string>{c.error});
    }
  }
}

TEST(Validation, PingAnsweredByOtherPayload) {
  ScriptedPeer peer;
  Connection conn = peer.connection();
  // The id is right and the reply is a success, but it is no Pong, so there are no capabilities to
  // take from it.
  peer.respond(1, R"({"Ok":{"Ack":{}}})");
  EXPECT_THAT(error_chain([&] { peer.run(query_daemon_capabilities(conn)); }),
              ::testing::ElementsAre(
                  "unexpected message while validating daemon transport: Response { id: 1, "
                  "payload: Ok(Ack) }"));
}

TEST(ProcessSessionId, FormAndStability) {
  const std::string& id = process_session_id();
  EXPECT_TRUE(std::regex_match(id, std::regex("kov-[0-9]+-[0-9]+-0x[0-9a-f]+"))) << id;
  EXPECT_TRUE(id.find("kov-" + std::to_string(getpid()) + "-") == 0);
  // Comparing addresses shows that each call returns the same object, so the id cannot change
  // between requests and references to it stay usable.
  EXPECT_EQ(&process_session_id(), &id);
  EXPECT_EQ(process_session_id(), id);
}

// --- named-session attach ---------------------------------------------------------------

std::string session_reply(const std::string& state) {
  // `state` becomes scope_state, the field that decides in the recovery cases whether a refresh
  // follows.
  return R"({"Ok":{"SessionInfo":{"id":"s1","name":"work","scope_state":")" + state +
         R"(","scope_hash":null,"connected_clients":0,"restart_safe":true,"current":true,)"
         R"("created_at_ms":1,"updated_at_ms":2}}})";
}
// The code in this refusal does not trigger a refresh by itself; the state reported by the inspect
// request has to say "needs_refresh" too.
const std::string kAttachRefused = R"({"Err":{"code":"needs_refresh","message":"stale"}})";

// Variant names of the requests the client sent, with AttachSession's refresh flag.
std::vector<std::string> sent_requests(ScriptedPeer& peer) {
  std::vector<std::string> out;
  // received() hands out each complete frame once, so a second call on the same peer would list
  // just what was sent since.
  for (const auto& body : peer.received()) {
    auto message = protocol::deserialize_message(body);
    const auto& payload = std::get<protocol::Request>(message).payload;
    if (auto* a = std::get_if<protocol::request::AttachSession>(&payload)) {
      out.push_back(a->refresh ? "attach+refresh" : "attach");
    } else if (std::holds_alternative<protocol::request::SessionInfo>(payload)) {
      out.push_back("inspect");
    } else {
      out.push_back("other");
    }
  }
  return out;
}

TEST(AttachNamedSession, RecoveryFlows) {
  struct Case {
    const char* name;
    bool allow_refresh;
    std::vector<std::string> replies;  // answers to ids 1, 2, 3
    std::vector<std::string> requests;
    std::vector<std::string> error;  // empty: success
  } cases[] = {
      {"attaches at once", true, {session_reply("ready_durable")}, {"attach"}, {}},
      {"no permission",
       false,
       {kAttachRefused},
       {"attach"},
       {"daemon error while attach session [needs_refresh]: stale"}},
      {"scope not stale",
       true,
       {kAttachRefused, session_reply("ready_volatile")},
       {"attach", "inspect"},
       {"daemon error while attach session [needs_refresh]: stale"}},
      {"inspect fails",
       true,
       {kAttachRefused, R"({"Err":{"code":"x","message":"y"}})"},
       {"attach", "inspect"},
       {"daemon error while attach session [needs_refresh]: stale"}},
      {"refreshed",
       true,
       {kAttachRefused, session_reply("needs_refresh"), session_reply("ready_durable")},
       {"attach", "inspect", "attach+refresh"},
       {}},
      {"refresh fails",
       true,
       {kAttachRefused, session_reply("needs_refresh"), R"({"Err":{"code":"busy","message":"b"}})"},
       {"attach", "inspect", "attach+refresh"},
       {"explicitly refresh named session scope after daemon restart",
        "daemon error while attach session [busy]: b"}},
  };
  // A refresh needs three things: a refused attach, permission, and an inspected state of
  // "needs_refresh". If one is lacking, or the inspect itself fails, the caller sees the first
  // attach's error. In "refresh fails" the caller sees the refresh's own error, "busy", under an
  // added context line.
  for (const auto& c : cases) {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    // Ids count from 1, so replies[0] answers the attach, replies[1] the inspect and replies[2]
    // the refresh.
    for (size_t i = 0; i < c.replies.size(); ++i) peer.respond(i + 1, c.replies[i]);
    auto chain =
        error_chain([&] { peer.run(attach_named_session(conn, "work", c.allow_refresh)); });
    if (c.error.empty()) {
      EXPECT_EQ(chain, std::vector<std::string>{"<no error>"}) << c.name;
    } else {
      EXPECT_EQ(chain, c.error) << c.name;
    }
    // Checked for failures as well, since a refresh sent without permission would not show in the
    // error text.
    EXPECT_EQ(sent_requests(peer), c.requests) << c.name;
  }
}

// A link lost during the first attach is the failure: no inspect or refresh is asked of a
// daemon that is gone, whatever the permission.
TEST(AttachNamedSession, ALostLinkAsksNothingMore) {
  struct Case {
    const char* name;
    std::string partial_reply;  // what arrives before the stream ends
  } cases[] = {
      {"ends before the reply", ""},
      {"ends inside the reply", ScriptedPeer::frame(R"({"type":"response","id":1})").substr(0, 9)},
  };
  // The second case keeps 9 bytes, the 4-byte prefix and 5 of the body, so the two cases end the
  // stream on either side of a complete prefix.
  for (const Case& c : cases) {
    ScriptedPeer peer;
    Connection conn = peer.connection();
    if (!c.partial_reply.empty()) peer.send_raw(c.partial_reply);
    peer.close_writes();
    // Without this flag the test would pass if nothing were thrown. An error of another type is
    // not caught here and fails the test.
    bool lost = false;
    try {
      peer.run(attach_named_session(conn, "work", true));
    } catch (const Disconnected& e) {
      lost = true;
      // The innermost message is the one both cases share; the outer one depends on where the
      // stream ended.
      EXPECT_EQ(e.messages().back(), "early eof") << c.name;
    }
    EXPECT_TRUE(lost) << c.name;
    // Refresh was permitted, yet a single attach went out, so the recovery path was not entered.
    EXPECT_EQ(sent_requests(peer), std::vector<std::string>{"attach"}) << c.name;
  }
}

TEST(AttachNamedSession, CapabilityRefusalComesFirst) {
  ScriptedPeer peer;
  Connection conn = peer.connection();
  // The set lacks "named-sessions". No reply is queued either, so a request that got past the gate
  // would leave the client waiting.
  conn.capabilities = std::set<std::string>{"session-handshake-required"};
  EXPECT_THAT(error_chain([&] { peer.run(attach_named_session(conn, "work", true)); }),
              ::testing::ElementsAre(::testing::StartsWith(
                  "daemon does not advertise IPC capability `named-sessions`")));
  // The refusal comes before the first write, and permission to refresh does not lead to an
  // inspect request.
  EXPECT_TRUE(peer.received().empty());
}

}  // namespace
}  // namespace kov::client
