"""kov-client session against the stand-in daemon: every command in text and JSON, the daemon's
error replies, broken replies and closed connections, capability refusals and the attach
recovery, with exact output, exit status and the exact requests the daemon received."""

import json
import os
import subprocess
import unittest

from kovtest import WAIT, SandboxTest, program
from standin import StandIn, err, ok

CLIENT = program("kov-client")

SESSION_USAGE = """kov-client session

Usage:
  kov-client session create <name> [--json]
  kov-client session list [--archived | --all] [--json]
  kov-client session archive <name-or-id> [--json]
  kov-client session restore <name-or-id> [--json]
  kov-client session attach <name-or-id> [--refresh] [--json]
  kov-client session info <name-or-id> [--json]

Commands:
  create    Create a durable named session from the current scope
  list      List active sessions by default, archived sessions, or both
  archive   Reversibly hide an idle session from the default list
  restore   Make an archived session active and attachable again
  attach    Attach this control connection, print a probe result, then exit
  info      Inspect a selected named session

Options:
  --archived  List only archived sessions
  --all       List active and archived sessions
  --refresh   Explicitly replace a scope that could not survive daemon restart
  --json      Emit authoritative session metadata as JSON

Archive safety:
  Archiving never deletes state and refuses sessions with connected clients, non-terminal work, pending scripts/chains, or owned crons. Restore before attaching.

Environment:
  KOV_SOCKET           Override the local daemon socket
  KOV_SESSION          Session selector used by `kov-client run` before submission
  KOV_SESSION_REFRESH  Set to 1 to let `kov-client run` recover a needs_refresh session
"""

CLOCK = 1000

# Present when the daemon starts: an archived session, and one whose scope needs a refresh.
OLD = {"name": "old", "id": "s7", "scope_state": "ready_volatile", "scope_hash": "h1",
       "restart_safe": False, "created_at_ms": 10, "updated_at_ms": 20, "archived_at_ms": 900}
STALE = {"name": "stale", "id": "s8", "scope_state": "needs_refresh"}

ALL_CAPABILITIES = ["named-sessions", "session-archive", "foreground-observers",
                    "session-handshake-required"]

NAMED_REFUSAL = ("daemon does not advertise IPC capability `named-sessions`; upgrade/restart kovd "
                 "before using named sessions")
ARCHIVE_REFUSAL = ("daemon does not advertise IPC capability `session-archive`; upgrade/restart "
                   "kovd before archiving, restoring, or listing archived sessions")


def request_body(request_id, payload):
    """The exact frame body the client writes for a request."""
    return json.dumps({"type": "request", "id": request_id, "payload": payload},
                      separators=(",", ":"), ensure_ascii=False).encode()


def attach(selector, refresh=False):
    return {"AttachSession": {"selector": selector, "refresh": refresh}}


def info(selector):
    return {"SessionInfo": {"selector": selector}}


def stand_in_record(sid, name, **changes):
    """A SessionInfo as a scripted reply carries it."""
    record = {"id": sid, "name": name, "scope_state": "ready_durable", "scope_hash": None,
              "connected_clients": 0, "restart_safe": True, "current": False,
              "created_at_ms": CLOCK, "updated_at_ms": CLOCK}
    record.update(changes)
    return record


class SessionTest(SandboxTest):
    def setUp(self):
        super().setUp()
        # The local version check would send one more Ping before the command's requests.
        self.box.env["KOV_NO_VERSION_CHECK"] = "1"

    def stand_in(self, sessions=(), rules=(), capabilities=None):
        """A stand-in on the default socket, not yet started (one at a time answers there)."""
        scenario = {"clock_ms": CLOCK, "sessions": list(sessions), "rules": list(rules)}
        if capabilities is not None:
            scenario["pong"] = {"capabilities": capabilities}
        return StandIn(self.box, scenario)

    def daemon(self, **scenario):
        """A running stand-in for the rest of the test."""
        daemon = self.stand_in(**scenario).start()
        self.addCleanup(daemon.stop)
        return daemon

    def session(self, daemon, *args, env=None):
        """Runs `kov-client session ARGS`; returns the result and the request bodies the daemon
        received during the run after the Handshake (id 1) and the Ping (id 2)."""
        before = len(daemon.raw_requests())
        result = self.box.run([CLIENT, "session", *args], env=env)
        received = daemon.raw_requests()[before:]
        names = [(r["id"], next(iter(r["payload"]))) for r in map(json.loads, received[:2])]
        self.assertEqual(names, [(1, "Handshake"), (2, "Ping")], result)
        return result, received[2:]

    def assertSession(self, daemon, args, stdout="", stderr="", code=0, requests=()):
        """Runs the command and checks output, status and the requests after the Ping, whose
        ids follow from 3."""
        result, received = self.session(daemon, *args)
        self.assertRun(result, stdout=stdout, stderr=stderr, code=code)
        self.assertEqual(received, [request_body(3 + i, p) for i, p in enumerate(requests)])

    def assertFails(self, daemon, args, message, requests=()):
        self.assertSession(daemon, args, stderr=f"Error: {message}\n", code=1, requests=requests)

    # Commands and their text output ----------------------------------------------------------

    def test_each_command_in_text(self):
        daemon = self.daemon(sessions=[OLD])
        steps = [
            (["create", "work"], "  created work s2 ready_durable lifecycle=active clients=0 "
             "restart_safe=yes\n", [{"CreateSession": {"name": "work"}}]),
            (["list"], "  work s2 ready_durable lifecycle=active clients=0 restart_safe=yes\n",
             [{"ListSessions": {}}]),
            (["list", "--archived"], "  old s7 ready_volatile lifecycle=archived "
             "archived_at_ms=900 clients=0 restart_safe=no\n", [{"ListArchivedSessions": {}}]),
            (["list", "--all"],
             "  old s7 ready_volatile lifecycle=archived archived_at_ms=900 clients=0 "
             "restart_safe=no\n"
             "  work s2 ready_durable lifecycle=active clients=0 restart_safe=yes\n",
             [{"ListAllSessions": {}}]),
            (["archive", "work"], "  archived work s2 ready_durable lifecycle=archived "
             "archived_at_ms=1000 clients=0 restart_safe=yes\n",
             [{"ArchiveSession": {"selector": "work"}}]),
            (["restore", "s7"], "  restored old s7 ready_volatile lifecycle=active clients=0 "
             "restart_safe=no\n", [{"RestoreSession": {"selector": "s7"}}]),
            (["info", "old"], "  session old s7 ready_volatile lifecycle=active clients=0 "
             "restart_safe=no\n", [info("old")]),
            (["attach", "old"], "* attached/probed old s7 ready_volatile lifecycle=active "
             "clients=1 restart_safe=no\ncontrol connection exits after this probe\n",
             [attach("old")]),
            (["info", "s2"], "  session work s2 ready_durable lifecycle=archived "
             "archived_at_ms=1000 clients=0 restart_safe=yes\n", [info("s2")]),
        ]
        for args, stdout, requests in steps:
            with self.subTest(args=args):
                self.assertSession(daemon, args, stdout=stdout, requests=requests)

    def test_empty_listings(self):
        daemon = self.daemon()
        for option, request, text in [
                ([], "ListSessions", "no active named sessions\n"),
                (["--archived"], "ListArchivedSessions", "no archived named sessions\n"),
                (["--all"], "ListAllSessions", "no named sessions\n")]:
            with self.subTest(option=option):
                self.assertSession(daemon, ["list", *option], stdout=text,
                                   requests=[{request: {}}])
                self.assertSession(daemon, ["list", "--json", *option], stdout="[]\n",
                                   requests=[{request: {}}])

    def test_current_session_from_the_daemon_reply(self):
        demo = stand_in_record("s1", "demo", connected_clients=1, current=True)
        daemon = self.daemon(rules=[{"request": "SessionInfo", "reply": ok("SessionInfo", demo)}])
        self.assertSession(
            daemon, ["info", "demo"],
            stdout="* session demo s1 ready_durable lifecycle=active clients=1 restart_safe=yes\n",
            requests=[info("demo")])

    # JSON output -----------------------------------------------------------------------------

    def test_single_session_json(self):
        daemon = self.daemon(sessions=[OLD])
        archived = """{
  "id": "s7",
  "name": "old",
  "scope_state": "ready_volatile",
  "scope_hash": "h1",
  "connected_clients": 0,
  "restart_safe": false,
  "current": false,
  "created_at_ms": 10,
  "updated_at_ms": 20,
  "archived_at_ms": 900
}
"""
        self.assertSession(daemon, ["info", "--json", "old"], stdout=archived,
                           requests=[info("old")])
        restored = """{
  "id": "s7",
  "name": "old",
  "scope_state": "ready_volatile",
  "scope_hash": "h1",
  "connected_clients": 0,
  "restart_safe": false,
  "current": false,
  "created_at_ms": 10,
  "updated_at_ms": 1000
}
"""
        self.assertSession(daemon, ["restore", "old", "--json"], stdout=restored,
                           requests=[{"RestoreSession": {"selector": "old"}}])
        # The probe line of attach belongs to the text form only.
        attached = restored.replace('"connected_clients": 0', '"connected_clients": 1').replace(
            '"current": false', '"current": true')
        self.assertSession(daemon, ["attach", "old", "--json"], stdout=attached,
                           requests=[attach("old")])

    def test_list_json_and_escaped_names(self):
        daemon = self.daemon()
        name = 'q"b\\s\x01\tn\u00e9'
        created = self.session(daemon, "create", name, "--json")[0]
        self.assertRun(created, code=0)
        self.assertIn(b'"name": "q\\"b\\\\s\\u0001\\tn\xc3\xa9",\n', created.stdout)
        self.assertSession(daemon, ["create", "b"], stdout=(
            "  created b s2 ready_durable lifecycle=active clients=0 restart_safe=yes\n"),
            requests=[{"CreateSession": {"name": "b"}}])
        self.assertSession(daemon, ["list", "--json"], stdout="""[
  {
    "id": "s1",
    "name": "q\\"b\\\\s\\u0001\\tn\u00e9",
    "scope_state": "ready_durable",
    "scope_hash": null,
    "connected_clients": 0,
    "restart_safe": true,
    "current": false,
    "created_at_ms": 1000,
    "updated_at_ms": 1000
  },
  {
    "id": "s2",
    "name": "b",
    "scope_state": "ready_durable",
    "scope_hash": null,
    "connected_clients": 0,
    "restart_safe": true,
    "current": false,
    "created_at_ms": 1000,
    "updated_at_ms": 1000
  }
]
""", requests=[{"ListSessions": {}}])

    # Daemon errors and broken replies --------------------------------------------------------

    def test_daemon_error_replies(self):
        busy = [{"request": r, "reply": err("busy", "try later")}
                for r in ("ListSessions", "ListArchivedSessions", "ListAllSessions")]
        daemon = self.daemon(sessions=[OLD, {"name": "work", "id": "s1"}], rules=busy)
        cases = [
            (["create", "work"], "daemon error while create session [session_exists]: named "
             "session `work` already exists", [{"CreateSession": {"name": "work"}}]),
            (["archive", "nope"], "daemon error while archiving session [session_not_found]: "
             "named session `nope` not found", [{"ArchiveSession": {"selector": "nope"}}]),
            (["restore", "work"], "daemon error while restoring session [session_active]: named "
             "session `work` is not archived", [{"RestoreSession": {"selector": "work"}}]),
            (["info", "nope"], "daemon error while inspect session [session_not_found]: named "
             "session `nope` not found", [info("nope")]),
            (["attach", "old"], "daemon error while attach session [session_archived]: named "
             "session `old` is archived; restore it first", [attach("old")]),
            (["list"], "daemon error while listing sessions [busy]: try later",
             [{"ListSessions": {}}]),
            (["list", "--archived"], "daemon error while listing archived sessions [busy]: try "
             "later", [{"ListArchivedSessions": {}}]),
            (["list", "--all", "--json"], "daemon error while listing all sessions [busy]: try "
             "later", [{"ListAllSessions": {}}]),
        ]
        for args, message, requests in cases:
            with self.subTest(args=args):
                self.assertFails(daemon, args, message, requests)

    def test_create_with_an_empty_name_is_sent(self):
        daemon = self.daemon()
        self.assertFails(daemon, ["create", ""], "daemon error while create session "
                         "[invalid_session_name]: session name must not be empty",
                         [{"CreateSession": {"name": ""}}])

    def test_unexpected_replies(self):
        record = stand_in_record("s1", "w")
        cases = [
            ("CreateSession", ["create", "w"], ok("Ack", {}),
             "unexpected response while create session: Ok(Ack)"),
            ("ListSessions", ["list"], ok("SessionInfo", record),
             "unexpected response while listing sessions: Ok(SessionInfo(SessionInfo { id: "
             "\"s1\", name: \"w\", scope_state: ReadyDurable, scope_hash: None, "
             "connected_clients: 0, restart_safe: true, current: false, created_at_ms: 1000, "
             "updated_at_ms: 1000, archived_at_ms: None }))"),
            ("SessionInfo", ["info", "w", "--json"], ok("SessionList", []),
             "unexpected response while inspect session: Ok(SessionList([]))"),
        ]
        for variant, args, reply, message in cases:
            with self.subTest(args=args):
                with self.stand_in(rules=[{"request": variant, "reply": reply}]) as daemon:
                    result, _ = self.session(daemon, *args)
                self.assertRun(result, stdout="", stderr=f"Error: {message}\n", code=1)

    def test_broken_replies_and_closed_connections(self):
        response = b'{"type":"response","id":3,"payload":{"Ok":{"SessionList":[]}}}'
        cases = [
            ("closed before the reply", {"no_reply": True, "close": True},
             "read length prefix\n\nCaused by:\n    early eof"),
            ("closed inside the reply", {"no_reply": True, "close": True,
                                         "raw": [{"hex": (len(response).to_bytes(4, "big") +
                                                          response[:20]).hex()}]},
             "read message body\n\nCaused by:\n    early eof"),
            ("died inside the reply", {"no_reply": True, "exit": 3,
                                       "raw": [{"hex": "000000ff7b"}]},
             "read message body\n\nCaused by:\n    early eof"),
            ("oversized frame", {"no_reply": True, "raw": [{"hex": "01000001"}]},
             "message too large: 16777217 bytes (max 16777216)"),
            ("empty frame", {"no_reply": True, "raw": [{"hex": "00000000"}]},
             "deserialize message\n\nCaused by:\n    EOF while parsing a value at line 1 column 0"),
            ("not JSON", {"no_reply": True, "raw": [{"frame": "{not json"}]},
             "deserialize message\n\nCaused by:\n    key must be a string at line 1 column 2"),
            ("trailing bytes", {"no_reply": True,
                                "raw": [{"frame": response.decode() + " \t\r\n x"}]},
             "deserialize message\n\nCaused by:\n    trailing characters at line 2 column 2"),
            ("response to another request", {"reply_id": 9},
             "received response for request 9 while waiting for request 3"),
            ("request from the daemon", {"no_reply": True, "raw": [
                {"frame": '{"type":"request","id":1,"payload":{"Ping":{}}}'}]},
             "daemon sent an unexpected request message"),
        ]
        for name, rule, message in cases:
            with self.subTest(name):
                with self.stand_in(rules=[dict(rule, request="ListSessions")]) as daemon:
                    result, received = self.session(daemon, "list")
                self.assertEqual(received, [request_body(3, {"ListSessions": {}})])
                self.assertRun(result, stdout="", stderr=f"Error: {message}\n", code=1)

    def test_events_before_the_reply_are_skipped(self):
        shutting_down = {"ShuttingDown": {"reason": "later"}}
        daemon = self.daemon(sessions=[{"name": "work", "id": "s1"}], rules=[
            {"request": "SessionInfo", "events_before": [shutting_down, shutting_down]}])
        self.assertSession(
            daemon, ["info", "work"],
            stdout="  session work s1 ready_durable lifecycle=active clients=0 restart_safe=yes\n",
            requests=[info("work")])

    # Capabilities ----------------------------------------------------------------------------

    def test_capability_refusals_send_nothing(self):
        without_archive = [c for c in ALL_CAPABILITIES if c != "session-archive"]
        without_named = [c for c in ALL_CAPABILITIES if c != "named-sessions"]
        cases = [
            (without_archive, ["list", "--archived"], ARCHIVE_REFUSAL),
            (without_archive, ["list", "--all", "--json"], ARCHIVE_REFUSAL),
            (without_archive, ["archive", "work"], ARCHIVE_REFUSAL),
            (without_archive, ["restore", "work"], ARCHIVE_REFUSAL),
            (without_named, ["create", "work"], NAMED_REFUSAL),
            (without_named, ["list"], NAMED_REFUSAL),
            (without_named, ["info", "work"], NAMED_REFUSAL),
            (without_named, ["attach", "work"], NAMED_REFUSAL),
            (without_named, ["attach", "--refresh", "work"], NAMED_REFUSAL),
        ]
        for capabilities, args, message in cases:
            with self.subTest(args=args, capabilities=capabilities):
                with self.stand_in(capabilities=capabilities) as daemon:
                    self.assertFails(daemon, args, message)

    def test_listing_active_sessions_needs_no_archive_capability(self):
        daemon = self.daemon(sessions=[{"name": "work", "id": "s1"}],
                             capabilities=["named-sessions", "session-handshake-required"])
        self.assertSession(
            daemon, ["list"],
            stdout="  work s1 ready_durable lifecycle=active clients=0 restart_safe=yes\n",
            requests=[{"ListSessions": {}}])

    # Attach and its recovery after a daemon restart ------------------------------------------

    def test_attach_recovery(self):
        first_failure = ("daemon error while attach session [needs_refresh]: named session "
                         "`stale` needs an explicit scope refresh after a daemon restart")
        recovered = ("* attached/probed stale s8 ready_durable lifecycle=active clients=1 "
                     "restart_safe=yes\ncontrol connection exits after this probe\n")
        fine = ("* attached/probed work s1 ready_durable lifecycle=active clients=1 "
                "restart_safe=yes\ncontrol connection exits after this probe\n")
        volatile_refusal = err("scope_lost", "scope went away")
        cases = [
            ("attaches at once, refresh allowed", [], ["attach", "--refresh", "work"],
             fine, "", [attach("work")]),
            ("needs refresh, not allowed", [], ["attach", "stale"],
             "", f"Error: {first_failure}\n", [attach("stale")]),
            ("needs refresh, allowed", [], ["attach", "stale", "--refresh"],
             recovered, "", [attach("stale"), info("stale"), attach("stale", True)]),
            ("failing attach of a ready scope",
             [{"request": "AttachSession", "reply": volatile_refusal}],
             ["attach", "--refresh", "work"], "",
             "Error: daemon error while attach session [scope_lost]: scope went away\n",
             [attach("work"), info("work")]),
            ("inspect fails", [{"request": "SessionInfo", "reply": err("gone", "no info")}],
             ["attach", "--refresh", "stale"], "", f"Error: {first_failure}\n",
             [attach("stale"), info("stale")]),
            ("refreshing attach fails",
             [{"request": "AttachSession", "nth": 2, "reply": err("denied", "not now")}],
             ["attach", "--refresh", "stale"], "",
             "Error: explicitly refresh named session scope after daemon restart\n\n"
             "Caused by:\n    daemon error while attach session [denied]: not now\n",
             [attach("stale"), info("stale"), attach("stale", True)]),
        ]
        for name, rules, args, stdout, stderr, requests in cases:
            with self.subTest(name):
                with self.stand_in(sessions=[{"name": "work", "id": "s1"}, STALE],
                                   rules=rules) as daemon:
                    self.assertSession(daemon, args, stdout=stdout, stderr=stderr,
                                       code=1 if stderr else 0, requests=requests)

    # Command line, connection and standard output ---------------------------------------------

    def test_usage_and_parse_errors_connect_to_nothing(self):
        daemon = self.daemon()
        cases = [
            (["session"], SESSION_USAGE, "", 0),
            (["session", "help"], SESSION_USAGE, "", 0),
            (["session", "help", "list"], "",
             "Error: `kov-client session help` does not accept extra arguments\n", 1),
            (["session", "HELP"], "", "Error: unknown kov-client session command `HELP`; "
             "supported: create, list, archive, restore, attach, info\n", 1),
            (["session", "list", "--archived", "--all"], "", "Error: `kov-client session list` "
             "options `--archived` and `--all` are mutually exclusive\n", 1),
            (["session", "archive", "-x", "a", "b"], "",
             "Error: unknown `kov-client session archive` option `-x`\n", 1),
            (["session", "attach", b"\xff"], "", "Error: session selectors must be valid UTF-8\n",
             1),
        ]
        for argv, stdout, stderr, code in cases:
            with self.subTest(argv=argv):
                self.assertRun(self.box.run([CLIENT, *argv]), stdout=stdout, stderr=stderr,
                               code=code)
        self.assertEqual(daemon.raw_requests(), [])

    def test_socket_from_the_environment(self):
        socket_path = self.box.path("other.sock")
        daemon = StandIn(self.box, {"sessions": [{"name": "work", "id": "s1"}]},
                         socket_path=socket_path).start()
        self.addCleanup(daemon.stop)
        result = self.box.run([CLIENT, "session", "list"], env={"KOV_SOCKET": socket_path})
        self.assertRun(result, stderr="", code=0,
                       stdout="  work s1 ready_durable lifecycle=active clients=0 "
                              "restart_safe=yes\n")

    def test_no_daemon(self):
        socket_path = self.box.path("nothing.sock")
        # A daemon program that cannot start keeps a client that starts daemons from finding one.
        result = self.box.run([CLIENT, "session", "list"],
                              env={"KOV_SOCKET": socket_path, "KOV_DAEMON_BIN": "/bin/false"})
        self.assertEqual((result.stdout, result.returncode), (b"", 1), result)
        self.assertTrue(result.stderr.endswith(
            f"Error: kovd is not available at {socket_path}\n".encode()), result.stderr)

    def test_standard_output_that_cannot_be_written(self):
        daemon = self.daemon(sessions=[{"name": "work", "id": "s1"}])
        full = "No space left on device (os error 28)"
        for args, message in [(["list"], "write standard output"),
                              (["info", "work"], "write standard output"),
                              (["attach", "work"], "write standard output"),
                              (["list", "--json"], "serialize JSON"),
                              (["info", "work", "--json"], "serialize JSON")]:
            with self.subTest(args=args), open("/dev/full", "wb") as stdout:
                env = dict(self.box.env)
                result = subprocess.run([CLIENT, "session", *args], env=env, stdout=stdout,
                                        stderr=subprocess.PIPE, timeout=WAIT)
                self.assertEqual(result.stderr.decode(),
                                 f"Error: {message}\n\nCaused by:\n    {full}\n")
                self.assertEqual(result.returncode, 1)


if __name__ == "__main__":
    unittest.main()
