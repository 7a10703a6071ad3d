"""kov-client fg watch against the stand-in daemon's scripted foreground events: the raw bytes
with status lines, the JSON-lines records, events of other attachments, the daemon's refusals,
a dropped connection and the session selection, with exact output and exit status."""

import json
import subprocess
import unittest

from kovtest import WAIT, SandboxTest, program
from standin import StandIn, err, fg_control_changed, fg_exited, fg_output, ok

CLIENT = program("kov-client")

# A snapshot with colour escapes and a byte that is not UTF-8.
SNAPSHOT = b"\x1b[31mred\x1b[0m \xff\n"

JOB_EVENTS = [
    fg_output("J3", 7, b"first "),
    fg_output("J3", 8, b"another attachment of the job"),
    fg_output("J4", 7, b"another job"),
    fg_control_changed("J3", 7, False),
    {"JobRemoved": {"job_id": "J3"}},
    {"OutputEof": {"id": "J3"}},
    fg_output("J3", 7, b"second\r\n\x00\xfe"),
    fg_control_changed("J3", 7, True),
    fg_exited("J4", 7, "not this one"),
    fg_exited("J3", 7, 'ended "cleanly"\nfor now'),
    fg_output("J3", 7, b"after the exit"),
]


def watch_scenario(events=JOB_EVENTS, **attachment):
    body = {"attachment_id": 7, "snapshot": "G1szMW1yZWQbWzBtIP8K"}
    body.update(attachment)
    return {"fg": {"attachment": body, "events": events}}


class FgWatchTest(SandboxTest):
    def watch(self, *args, env=None):
        return self.box.run([CLIENT, "fg", "watch", *args], env=env)

    def test_raw_bytes_on_stdout_and_status_lines_on_stderr(self):
        with StandIn(self.box, scenario=watch_scenario()) as daemon:
            result = self.watch("J3")
            requests = daemon.requests()
        # The one request after connecting, with the job id as given.
        self.assertEqual(requests[-1]["payload"], {"FgWatch": {"id": "J3"}})
        self.assertEqual([r["payload"] for r in requests].count({"FgWatch": {"id": "J3"}}), 1)
        self.assertRun(
            result, code=0,
            stdout=SNAPSHOT + b"first second\r\n\x00\xfe",
            stderr="watching J3 attachment=7 role=observer control_available=true "
                   "snapshot_truncated=false\n"
                   "foreground control for J3 attachment=7 available=false\n"
                   "foreground control for J3 attachment=7 available=true\n"
                   'foreground job J3 attachment=7 exited: ended "cleanly"\nfor now\n')

    def test_jsonl_records(self):
        with StandIn(self.box, scenario=watch_scenario()):
            result = self.watch("--jsonl", "J3")
        self.assertRun(result, code=0, stderr="")
        lines = result.stdout.split(b"\n")
        self.assertEqual(lines[-1], b"")
        self.assertEqual(lines[:-1], [
            b'{"type":"snapshot","schema_version":1,"job_id":"J3","attachment_id":7,'
            b'"role":"observer","control_available":true,"snapshot_truncated":false,'
            b'"data_base64":"G1szMW1yZWQbWzBtIP8K"}',
            b'{"type":"output","schema_version":1,"job_id":"J3","attachment_id":7,'
            b'"data_base64":"Zmlyc3Qg"}',
            b'{"type":"control_changed","schema_version":1,"job_id":"J3","attachment_id":7,'
            b'"control_available":false}',
            b'{"type":"output","schema_version":1,"job_id":"J3","attachment_id":7,'
            b'"data_base64":"c2Vjb25kDQoA/g=="}',
            b'{"type":"control_changed","schema_version":1,"job_id":"J3","attachment_id":7,'
            b'"control_available":true}',
            b'{"type":"exited","schema_version":1,"job_id":"J3","attachment_id":7,'
            b'"reason":"ended \\"cleanly\\"\\nfor now"}',
        ])
        for line in lines[:-1]:
            json.loads(line)

    def test_records_name_the_job_as_the_daemon_reports_it(self):
        # The daemon answers for job "J3" whatever the command line said; the attachment is a
        # controller with a truncated, empty snapshot.
        scenario = watch_scenario(
            events=[fg_output("J3", 7, b"x"), fg_exited("J3", 7, "")], id="J3", role="controller",
            control_available=False, snapshot="", snapshot_truncated=True)
        with StandIn(self.box, scenario=scenario):
            raw = self.watch("3")
            jsonl = self.watch("3", "--jsonl")
        self.assertRun(raw, code=0, stdout="x",
                       stderr="watching J3 attachment=7 role=controller control_available=false "
                              "snapshot_truncated=true\nforeground job J3 attachment=7 exited: \n")
        self.assertRun(jsonl, code=0, stdout=(
            '{"type":"snapshot","schema_version":1,"job_id":"J3","attachment_id":7,'
            '"role":"controller","control_available":false,"snapshot_truncated":true,'
            '"data_base64":""}\n'
            '{"type":"output","schema_version":1,"job_id":"J3","attachment_id":7,'
            '"data_base64":"eA=="}\n'
            '{"type":"exited","schema_version":1,"job_id":"J3","attachment_id":7,"reason":""}\n'))

    def test_anonymous_events_reach_attachment_zero_only(self):
        anonymous_output = {"FgOutput": {"data": "YW5vbg=="}}
        events = [anonymous_output, fg_output("", 7, b"no"), fg_exited("", 0, "gone")]
        with StandIn(self.box, scenario=watch_scenario(events=events, attachment_id=0)):
            result = self.watch("J3")
        self.assertRun(result, code=0, stdout=SNAPSHOT + b"anon",
                       stderr="watching J3 attachment=0 role=observer control_available=true "
                              "snapshot_truncated=false\n"
                              "foreground job J3 attachment=0 exited: gone\n")

    def test_responses_are_ignored_and_a_daemon_request_ends_the_watch(self):
        stray_response = json.dumps({"type": "response", "id": 99, "payload": ok("Ack", {})})
        request = json.dumps({"type": "request", "id": 1, "payload": {"Ping": {}}})
        rules = [{"request": "FgWatch", "raw": [{"frame": stray_response}],
                  "events": [fg_output("J3", 7, b"still here ")]},
                 {"request": "FgWatch", "raw": [{"frame": request}]}]
        scenario = watch_scenario(events=[])
        scenario["rules"] = rules
        with StandIn(self.box, scenario=scenario):
            result = self.watch("J3")
        self.assertRun(result, code=1, stdout=SNAPSHOT + b"still here ",
                       stderr="watching J3 attachment=7 role=observer control_available=true "
                              "snapshot_truncated=false\n"
                              "Error: daemon sent an unexpected request message\n")

    def test_connection_closed_before_the_exit_is_an_error(self):
        scenario = watch_scenario(events=[])
        scenario["rules"] = [{"request": "FgWatch", "events": [fg_output("J3", 7, b"partial")],
                              "close": True}]
        with StandIn(self.box, scenario=scenario):
            raw = self.watch("J3")
            jsonl = self.watch("J3", "--jsonl")
        self.assertRun(raw, code=1, stdout=SNAPSHOT + b"partial",
                       stderr="watching J3 attachment=7 role=observer control_available=true "
                              "snapshot_truncated=false\n"
                              "Error: read length prefix\n\nCaused by:\n    early eof\n")
        self.assertRun(jsonl, code=1, stderr="Error: read length prefix\n\nCaused by:\n"
                                             "    early eof\n")
        self.assertEqual(len(jsonl.stdout.splitlines()), 2)

    def test_refusals_of_the_watch_request(self):
        cases = [
            ("daemon error", {"rules": [{"request": "FgWatch",
                                         "reply": err("not_found", "no job `J9`")}]},
             "daemon error while watch foreground [not_found]: no job `J9`"),
            ("other reply", {"rules": [{"request": "FgWatch", "reply": ok("Ack", {})}]},
             "unexpected response while watch foreground: Ok(Ack)"),
            ("capability", {"pong": {"capabilities": ["named-sessions",
                                                      "session-handshake-required"]}},
             "daemon does not advertise IPC capability `foreground-observers`; upgrade/restart "
             "kovd before using :watch or shared foreground control"),
        ]
        for name, scenario, cause in cases:
            with self.subTest(name), StandIn(self.box, scenario=scenario) as daemon:
                result = self.watch("J9")
                sent = [p for _, p in daemon.payloads()]
            self.assertRun(result, code=1, stdout="",
                           stderr=f"Error: watch foreground job `J9`\n\nCaused by:\n    {cause}\n")
            self.assertEqual(sent.count("FgWatch"), 0 if name == "capability" else 1)

    def test_session_selection(self):
        sessions = {"sessions": [{"name": "work", "id": "s1"},
                                 {"name": "stale", "id": "s2", "scope_state": "needs_refresh"}]}
        scenario = dict(watch_scenario(events=[fg_exited("J3", 7, "done")]), **sessions)
        with StandIn(self.box, scenario=scenario) as daemon:
            by_option = self.watch("J3", "--session", "work", env={"KOV_SESSION": "\udcff"})
            by_env = self.watch("J3", env={"KOV_SESSION": "s1"})
            empty_env = self.watch("J3", env={"KOV_SESSION": ""})
            refreshed = self.watch("J3", "--session-refresh", env={"KOV_SESSION": "stale"})
            attaches = [r["payload"]["AttachSession"] for r in daemon.requests()
                        if "AttachSession" in r["payload"]]
        for result in (by_option, by_env, empty_env, refreshed):
            self.assertRun(result, code=0, stdout=SNAPSHOT)
        self.assertEqual([a["selector"] for a in attaches], ["work", "s1", "stale", "stale"])

    def test_session_attach_failures_carry_the_selector(self):
        with StandIn(self.box, scenario=watch_scenario(events=[])) as daemon:
            plain = self.watch("J3", "--session", "nope")
            refresh = self.watch("J3", "--session", "nope", "--session-refresh")
            self.assertNotIn("FgWatch", [p for _, p in daemon.payloads()])
        self.assertRun(plain, code=1, stdout="", stderr=(
            "Error: attach foreground watch to session `nope`; if it reports needs_refresh after "
            "a daemon restart, rerun with --session-refresh\n\nCaused by:\n"
            "    daemon error while attach session [session_not_found]: named session `nope` not "
            "found\n"))
        self.assertRun(refresh, code=1, stdout="", stderr=(
            "Error: attach foreground watch to session `nope` with explicit restart recovery\n\n"
            "Caused by:\n"
            "    daemon error while attach session [session_not_found]: named session `nope` not "
            "found\n"))

    def test_session_settings_refused_before_connecting(self):
        # No daemon runs: each error comes before any connection attempt.
        cases = [
            ({"KOV_SESSION_REFRESH": "1"}, [],
             "session refresh requires --session or KOV_SESSION to select a named session"),
            ({"KOV_SESSION_REFRESH": "TRUE", "KOV_SESSION": "work"}, [],
             "KOV_SESSION_REFRESH must be one of: 1, true, 0, false"),
            ({"KOV_SESSION_REFRESH": "", "KOV_SESSION": "work"}, [],
             "KOV_SESSION_REFRESH must be one of: 1, true, 0, false"),
            ({"KOV_SESSION_REFRESH": "\udcff", "KOV_SESSION": "work"}, [],
             "KOV_SESSION_REFRESH must be valid UTF-8"),
            ({"KOV_SESSION": "\udcff"}, [], "KOV_SESSION must be valid UTF-8"),
            ({"KOV_SESSION": ""}, ["--session-refresh"],
             "session refresh requires --session or KOV_SESSION to select a named session"),
        ]
        for env, args, message in cases:
            with self.subTest(env=env, args=args):
                self.assertRun(self.watch("J1", *args, env=env), code=1, stdout="",
                               stderr=f"Error: {message}\n")

    def test_session_refresh_option_wins_over_an_invalid_variable(self):
        with StandIn(self.box, scenario=watch_scenario(events=[fg_exited("J3", 7, "")])):
            result = self.watch("J3", "--session-refresh", "--session", "s1",
                                env={"KOV_SESSION_REFRESH": "maybe"})
        self.assertRun(result, code=1, stdout="",
                       stderr="Error: attach foreground watch to session `s1` with explicit "
                              "restart recovery\n\nCaused by:\n    daemon error while attach "
                              "session [session_not_found]: named session `s1` not found\n")

    def test_closed_standard_output_ends_the_watch_with_the_write_error(self):
        events = [fg_output("J3", 7, b"x" * 10), fg_exited("J3", 7, "")]
        with StandIn(self.box, scenario=watch_scenario(events=events, snapshot="")):
            with open("/dev/full", "wb") as full:
                result = subprocess.run([CLIENT, "fg", "watch", "J3"], env=self.box.env,
                                        stdout=full, stderr=subprocess.PIPE, timeout=WAIT)
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.endswith(
            b"Error: flush foreground output\n\nCaused by:\n"
            b"    No space left on device (os error 28)\n"), result.stderr)


if __name__ == "__main__":
    unittest.main()
