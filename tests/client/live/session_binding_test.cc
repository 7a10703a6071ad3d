#include "client/live/session_binding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/link/connect_unix.h"
#include "client/live/connector.h"
#include "tests/client/link/peer.h"
#include "tests/client/live/live_support.h"

namespace kov::client {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::Runtime;
using testing::StandIn;
using testing::TempDir;

// The outer context of a failed binding when refreshing is not allowed; it tells the user how to
// allow it.
std::string hint(const std::string& name) {
  return "attach named session `" + name +
         "`; if it reports needs_refresh after a daemon restart, restart kov-tui with "
         "`--session-refresh` or `KOV_SESSION_REFRESH=1` to explicitly replace its scope from "
         "this process environment";
}

// The outer context when refreshing is allowed, so the advice in hint() would be pointless.
std::string recovery(const std::string& name) {
  return "attach named session `" + name + "` with explicit restart recovery";
}

// The session name is part of the text, so this fits just the cases that bind `work`.
const char* kNeedsRefresh =
    "daemon error while attach session [needs_refresh]: named session `work` needs an explicit "
    "scope refresh after a daemon restart";

// One attempt of a session-binding connector over a Unix connector to the stand-in: the
// requests the daemon saw after the handshake and validation, and the error, if any.
struct Binding {
  std::vector<std::string> requests;
  // Outermost message first; a run that throws nothing gives the single entry "<no error>".
  std::vector<std::string> error;
};

Binding bind_through_connector(const std::string& scenario, const std::string& selector,
                               bool refresh) {
  TempDir dir;
  StandIn daemon(dir, scenario);
  daemon.start();
  Runtime runtime;
  Connector connector =
      session_binding_connector(unix_connector(daemon.socket_path), selector, refresh);
  Binding out;
  out.error = testing::error_chain([&] { runtime.run(connector()); });
  auto names = daemon.request_names();
  // Skips the Handshake and Ping that open the connection. The min keeps the start inside the
  // vector when fewer than two requests were logged, as an iterator past the end would be
  // undefined behaviour.
  out.requests.assign(names.begin() + std::min<size_t>(2, names.size()), names.end());
  return out;
}

TEST(SessionBinding, Sequences) {
  // A session without a scope_state attaches at the first try; one marked needs_refresh refuses a
  // plain attach.
  const std::string sessions =
      R"({"sessions": [{"name": "work"}, {"name": "stale", "scope_state": "needs_refresh"}]})";
  const std::string stale = R"({"sessions": [{"name": "work", "scope_state": "needs_refresh"}]})";
  struct Case {
    const char* name;
    std::string scenario;
    bool refresh;
    std::vector<std::string> requests;
    std::vector<std::string> error;
  };
  // In the failing refresh case the rule has nth 2, so the first attach still gets the normal
  // needs_refresh refusal and the second one meets `busy`. The unknown session stops after the
  // inspect, and the error reported is that of the attach. An attach that succeeds without making
  // the session current fails with neither hint() nor recovery() around it. A missing capability
  // is noticed before any attach is sent, so its request list is empty.
  const Case cases[] = {
      {"attaches at once: one request", sessions, false, {"AttachSession"}, {"<no error>"}},
      {"attaches at once with refresh allowed", sessions, true, {"AttachSession"}, {"<no error>"}},
      {"needs refresh, not allowed: no inspect, the hint",
       stale,
       false,
       {"AttachSession"},
       {hint("work"), kNeedsRefresh}},
      {"needs refresh, allowed: attach, inspect, attach with refresh",
       stale,
       true,
       {"AttachSession", "SessionInfo", "AttachSession"},
       {"<no error>"}},
      {"refreshing attach fails",
       R"({"sessions": [{"name": "work", "scope_state": "needs_refresh"}],
           "rules": [{"request": "AttachSession", "nth": 2,
                      "reply": {"Err": {"code": "busy", "message": "try later"}}}]})",
       true,
       {"AttachSession", "SessionInfo", "AttachSession"},
       {recovery("work"), "explicitly refresh named session scope after daemon restart",
        "daemon error while attach session [busy]: try later"}},
      {"unknown session, allowed: attach and inspect, the recovery context over the attach",
       sessions,
       true,
       {"AttachSession", "SessionInfo"},
       {recovery("none"),
        "daemon error while attach session [session_not_found]: named session `none` not found"}},
      {"attached but not current",
       R"({"sessions": [{"name": "work"}], "rules": [{"request": "AttachSession",
           "reply": {"Ok": {"SessionInfo": {"id": "s1", "name": "work",
             "scope_state": "ready_durable", "scope_hash": null, "connected_clients": 1,
             "restart_safe": true, "current": false, "created_at_ms": 0, "updated_at_ms": 0,
             "archived_at_ms": null}}}}]})",
       false,
       {"AttachSession"},
       {"daemon did not make named session `work` current after a successful attach"}},
      {"no named-sessions capability: nothing is sent",
       R"({"sessions": [{"name": "work"}], "pong": {"capabilities": ["session-handshake-required"]}})",
       false,
       {},
       {hint("work"),
        "daemon does not advertise IPC capability `named-sessions`; upgrade/restart kovd before "
        "using named sessions"}},
  };
  for (const Case& c : cases) {
    // The case's name chooses the selector: one that starts with "unknown" binds `none`, which the
    // scenario does not list. Renaming that case would change what it tests.
    const bool unknown = std::string(c.name).starts_with("unknown");
    // Each case gets its own directory and daemon, so request logs and nth counts do not carry
    // over.
    Binding got = bind_through_connector(c.scenario, unknown ? "none" : "work", c.refresh);
    EXPECT_THAT(got.requests, ElementsAreArray(c.requests)) << c.name;
    EXPECT_THAT(got.error, ElementsAreArray(c.error)) << c.name;
  }
}

TEST(SessionBinding, InnerFailureIsReportedUnchanged) {
  TempDir dir;
  Runtime runtime;
  const std::string nowhere = dir.str("nowhere.sock");
  // Refreshing is allowed here, yet the error carries no recovery() context: that is added to
  // failures of the binding, not of the connect beneath it.
  Connector connector = session_binding_connector(unix_connector(nowhere), "work", true);
  EXPECT_THAT(testing::error_chain([&] { runtime.run(connector()); }),
              ElementsAre("connect to " + nowhere, "No such file or directory (os error 2)"));
}

// The bound connection is the same connection, ready for the writer queue: its next id follows
// the attach.
TEST(SessionBinding, BoundConnectionContinuesItsIds) {
  TempDir dir;
  StandIn daemon(dir, R"({"sessions": [{"name": "work", "scope_state": "needs_refresh"}]})");
  daemon.start();
  Runtime runtime;
  Connection connection = runtime.run(connect_unix(daemon.socket_path));
  // The connection is moved in and handed back, so after this line `bound` is the one to use.
  Connection bound = runtime.run(bind_named_session(std::move(connection), "work", true));
  // Ids 1 and 2 went to the handshake and Ping, and 3 to 5 to attach, inspect and attach with
  // refresh, which leaves 6. A new connection made while binding would have started again from 1.
  EXPECT_EQ(bound.next_request_id, 6u);
  EXPECT_THAT(daemon.requests(),
              ElementsAre(::testing::Pair(1, "Handshake"), ::testing::Pair(2, "Ping"),
                          ::testing::Pair(3, "AttachSession"), ::testing::Pair(4, "SessionInfo"),
                          ::testing::Pair(5, "AttachSession")));
}

}  // namespace
}  // namespace kov::client
