"""kov-client run and kov run against the stand-in daemon: starting the local daemon when none
answers, the start failure texts, the version check and the restart handoff, the script's output
on standard output and standard error, binary chunks, exit codes and the requests sent."""

import datetime
import fcntl
import os
import re
import select
import shlex
import shutil
import signal
import stat
import subprocess
import termios
import time
import unittest

from kovtest import WAIT, SandboxTest, program
from standin import StandIn, default_socket, err, kill_daemon, ok, output_chunk, script_finished

CLIENT = program("kov-client")
FRONT = program("kov")
KOVD = program("kovd")
QUIET = {"KOV_LOG": ""}  # no log lines: standard error holds only the command's own texts

PLAIN_WORD = re.compile(r"[A-Za-z0-9+\-./:=@_]+")


def shown(word):
    """A word of a command line as messages show it."""
    if PLAIN_WORD.fullmatch(word):
        return word
    return "'" + word.replace("'", "'\\''") + "'"


def warning(daemon_version, hint):
    lines = [f"kov: warning: kovd is running a different version (kovd={daemon_version}, "
             "kov=0.1.1).",
             "  Restart it to pick up the new binary:  `kovd restart`",
             "  Or self-update + restart:              `kovd upgrade`"]
    if hint:
        lines.append("  Set KOV_AUTO_UPDATE_KOVD=1 to auto-restart on the next launch.")
    lines.append("  Suppress this check with KOV_NO_VERSION_CHECK=1.")
    return "\n".join(lines) + "\n"


def script_created(script_id="S1", submit_error=None):
    return ok("ScriptCreated", {"script_id": script_id,
                                "source": {"kind": "file", "path": "x.kov"}, "items": [],
                                "submit_error": submit_error})


def log_times(stderr):
    """The time (seconds since the epoch) of each log line on standard error, by its text."""
    times = {}
    for line in stderr.decode().splitlines():
        stamp, _, rest = line.partition("  ")
        moment = datetime.datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%S.%fZ")
        times[rest.split(": ", 1)[1]] = moment.replace(tzinfo=datetime.timezone.utc).timestamp()
    return times


def binary_chunk(stream, base64_text):
    return {"OutputChunkBinary": {"id": "J1", "stream": stream, "base64": base64_text}}


class RunTest(SandboxTest):
    def setUp(self):
        super().setUp()
        self.socket = default_socket(self.box)
        # Whatever a test starts on the sandbox's socket is stopped with it.
        self.addCleanup(kill_daemon, self.socket)

    def script(self, text, name="job.kov"):
        return self.box.write_file(name, text)

    def daemon(self, scenario=None, **kwargs):
        daemon = StandIn(self.box, scenario, **kwargs).start()
        self.addCleanup(daemon.stop)
        return daemon

    def run_client(self, args, env=None, program_path=CLIENT, **kwargs):
        return self.box.run([program_path, *args], env=dict(QUIET, **(env or {})), **kwargs)

    def test_first_run_starts_the_daemon_and_the_second_finds_it(self):
        daemon = StandIn(self.box)  # its scenario and request log, for the kovd the client starts
        self.addCleanup(daemon.stop)
        path = self.script("echo started\n")
        first = self.box.run([CLIENT, "run", path], env=daemon.daemon_env())
        self.assertRun(first, stdout="started\n", stderr="", code=0)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(self.socket)).st_mode), 0o700)
        # The failed probe reached no daemon; after the start: Handshake, Ping, the version
        # check's Ping, RunScript.
        requests = ["Handshake", "Ping", "Ping", "RunScript"]
        self.assertEqual(daemon.payloads(), list(zip([1, 2, 3, 4], requests)))

        second = self.box.run([CLIENT, "run", path], env=dict(daemon.daemon_env(), KOV_LOG="info"))
        self.assertRun(second, stdout="started\n", code=0)
        self.assertRegex(second.stderr.decode(), r"^\S+  INFO daemon_lifecycle: kovd already "
                                                 r"running\n$")
        self.assertEqual([name for _, name in daemon.payloads()], requests * 2)

    def test_start_logs_at_info_level(self):
        daemon = StandIn(self.box)
        self.addCleanup(daemon.stop)
        result = self.box.run([CLIENT, "run", self.script("true\n")],
                              env=dict(daemon.daemon_env(), KOV_LOG="info", NO_COLOR="1"))
        self.assertRun(result, stdout="", code=0)
        messages = [line.split(": ", 1)[1] for line in result.stderr.decode().splitlines()]
        self.assertEqual(messages, ["kovd not running, attempting to start",
                                    "connected after auto-start"])

    def test_through_the_front_command(self):
        daemon = StandIn(self.box)
        self.addCleanup(daemon.stop)
        path = self.script("echo via kov\necho oops >&2\nexit 3\n")
        result = self.box.run([FRONT, "run", path], env=daemon.daemon_env())
        self.assertRun(result, stdout="via kov\n", stderr="oops\n", code=3)

    def test_example_script(self):
        daemon = StandIn(self.box)
        self.addCleanup(daemon.stop)
        example = os.path.join(os.environ.get("KOV_SOURCE_DIR", "."), "examples", "hello.kov")
        result = self.box.run([FRONT, "run", example], env=daemon.daemon_env())
        self.assertEqual(result.returncode, 0, result)
        self.assertIn(b"hello from kov\n", result.stdout)
        self.assertEqual(result.stderr, b"a line on standard error\n")

    def test_start_failures(self):
        no_such = "No such file or directory (os error 2)"
        spaced = self.box.path("with space", "kov-shell", "kovd.sock")
        cases = [
            # (environment, scenario, socket, failure lines)
            ({"KOV_DAEMON_BIN": "/nonexistent/kovd"}, {}, self.socket,
             [f"failed to run `/nonexistent/kovd start --socket {self.socket}`: {no_such}"]),
            ({"KOV_DAEMON_BIN": ""}, {}, self.socket,
             [f"failed to run `'' start --socket {self.socket}`: {no_such}"]),
            ({}, {"start": {"fail": {"exit": 3, "stderr": "  boom\n\n", "stdout": "out\n"}}},
             spaced,
             [f"`{shown(KOVD)} start --socket {shown(spaced)}` exited with status exit status: 3"
              "\nstderr: boom\nstdout: out",
              f"failed to run `kovd start --socket {shown(spaced)}`: {no_such}",
              f"failed to run `kov-daemon start --socket {shown(spaced)}`: {no_such}"]),
            ({}, {"start": {"fail": {"exit": 1, "stderr": " \n"}}}, self.socket,
             [f"`{shown(KOVD)} start --socket {self.socket}` exited with status exit status: 1",
              f"failed to run `kovd start --socket {self.socket}`: {no_such}",
              f"failed to run `kov-daemon start --socket {self.socket}`: {no_such}"]),
        ]
        path = self.script("echo never\n")
        for env, scenario, socket_path, lines in cases:
            with self.subTest(env=env, scenario=scenario):
                daemon = StandIn(self.box, scenario)
                full_env = dict(daemon.daemon_env(), KOV_SOCKET=socket_path, **env)
                result = self.run_client(["run", path], env=full_env)
                self.assertRun(result, stdout="", code=1, stderr=(
                    f"kov: failed to auto-start kovd for {socket_path}:\n"
                    f"no kovd executable was able to start {socket_path}\n" + "\n".join(lines) +
                    f"\nError: kovd is not available at {socket_path}\n"))
                self.assertEqual(daemon.requests(), [])
        # The kov-shell directory that the client made for the daemon is private.
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(self.socket)).st_mode), 0o700)

    def test_socket_directory_that_cannot_be_made_ends_the_start(self):
        # An existing directory and a missing parent (the daemon makes the path) are fine; any
        # other failure is the start failure, and no daemon is run.
        self.box.write_file("file", "")
        os.symlink("loop", self.box.path("loop"))
        cases = [("file", "Not a directory (os error 20)"),
                 ("loop", "Too many levels of symbolic links (os error 40)")]
        path = self.script("echo never\n")
        for parent, error in cases:
            with self.subTest(parent=parent):
                daemon = StandIn(self.box, {})
                socket_path = self.box.path(parent, "kov-shell", "kovd.sock")
                result = self.run_client(["run", path],
                                         env=dict(daemon.daemon_env(), KOV_SOCKET=socket_path))
                self.assertRun(result, stdout="", code=1, stderr=(
                    f"kov: failed to auto-start kovd for {socket_path}:\n"
                    f"create socket directory {os.path.dirname(socket_path)}: {error}\n"
                    f"Error: kovd is not available at {socket_path}\n"))
                self.assertEqual(daemon.requests(), [])

    def test_start_failure_is_logged_as_a_warning(self):
        result = self.box.run([CLIENT, "run", self.script("true\n")],
                              env={"KOV_DAEMON_BIN": "/nonexistent/kovd", "NO_COLOR": "1"})
        self.assertEqual(result.returncode, 1)
        failure = (f"no kovd executable was able to start {self.socket}\n"
                   "failed to run `/nonexistent/kovd start --socket "
                   f"{self.socket}`: No such file or directory (os error 2)")
        self.assertRegex(result.stderr.decode(), (
            r"^\S+  WARN daemon_lifecycle: failed to run kovd start error=" + re.escape(
                f"{failure}\nkov: failed to auto-start kovd for {self.socket}:\n{failure}\n"
                f"Error: kovd is not available at {self.socket}\n") + "$"))

    def test_daemon_found_on_the_search_path_runs_by_the_path_checked(self):
        # A client with no daemon beside it: the bare names are looked up on PATH, where a file
        # that may not be executed is passed over.
        alone = self.box.path("alone", "kov-client")
        os.makedirs(os.path.dirname(alone))
        shutil.copy(CLIENT, alone)
        self.box.write_file("tools0/kovd", "#!/bin/sh\necho never run\n", mode=0o644)
        self.box.write_file("tools/kovd", "#!/bin/sh\necho \"fake $*\" >&2\nexit 1\n", mode=0o755)
        env = {"PATH": f"{self.box.path('tools0')}:{self.box.path('tools')}:/usr/bin:/bin"}
        result = self.run_client(["run", self.script("true\n")], env=env, program_path=alone)
        s = self.socket
        self.assertRun(result, stdout="", code=1, stderr=(
            f"kov: failed to auto-start kovd for {s}:\n"
            f"no kovd executable was able to start {s}\n"
            f"`kovd start --socket {s}` exited with status exit status: 1\n"
            f"stderr: fake start --socket {s}\n"
            f"failed to run `kov-daemon start --socket {s}`: No such file or directory "
            "(os error 2)\n"
            f"Error: kovd is not available at {s}\n"))

    def test_daemon_that_comes_up_late(self):
        # The socket appears a moment after `kovd start` has returned. The client probes at
        # 0.1 s and then at doubling intervals, and must connect at the first probe after the
        # socket appeared, not at the end of its 3.1 s. The wait from the socket to the
        # connection is then at most the interval running (half the time since the start, as
        # the intervals double) and the probe itself, however slow the machine; a client that
        # waited out its schedule would wait some 2.9 s against a bound of some 2.6 s at rest.
        # The moments come from the client's log and the daemon's pid file.
        daemon = StandIn(self.box, {"start": {"delay": 0.2}})
        self.addCleanup(daemon.stop)
        env = dict(daemon.daemon_env(), KOV_LOG="daemon_lifecycle=info")
        result = self.run_client(["run", self.script("echo late\n")], env=env)
        self.assertRun(result, stdout="late\n", code=0)
        logged = log_times(result.stderr)
        self.assertEqual(list(logged), ["kovd not running, attempting to start",
                                        "connected after auto-start"], result.stderr)
        started, connected = logged.values()
        came_up = os.stat(self.socket + ".pid").st_mtime  # written just before it listens
        self.assertLess(connected - came_up, (connected - started) / 2 + 1.0,
                        (started, came_up, connected))

    def test_daemon_that_never_comes_up(self):
        daemon = StandIn(self.box, {"start": {"never": True}})
        self.addCleanup(daemon.stop)
        started = time.monotonic()
        result = self.box.run([CLIENT, "run", self.script("echo never\n")],
                              env=dict(daemon.daemon_env(), NO_COLOR="1"))
        elapsed = time.monotonic() - started
        self.assertEqual((result.stdout, result.returncode), (b"", 1))
        lines = result.stderr.decode().splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertRegex(lines[0], r"^\S+  WARN daemon_lifecycle: kovd did not start in time, "
                                   r"entering offline mode$")
        self.assertEqual(lines[1], f"Error: kovd is not available at {self.socket}")
        # Five probes, 100 ms doubling: 3.1 s of waiting.
        self.assertGreaterEqual(elapsed, 3.0)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(self.socket)).st_mode), 0o700)

    def test_version_mismatch_warning_and_its_switch(self):
        daemon = self.daemon({"pong": {"version": "0.1.0 "}})
        path = self.script("echo ran\n")
        cases = [
            # (KOV_NO_VERSION_CHECK, warned)
            (None, True), ("", True), ("TRUE", True), ("on", True),
            ("1", False), ("true", False), ("yes", False),
        ]
        for value, warned in cases:
            with self.subTest(value=value):
                before = len(daemon.payloads())
                result = self.run_client(["run", path], env={"KOV_NO_VERSION_CHECK": value})
                self.assertRun(result, stdout="ran\n", code=0,
                               stderr=warning("0.1.0 ", hint=True) if warned else "")
                names = [name for _, name in daemon.payloads()[before:]]
                self.assertEqual(names, ["Handshake", "Ping", "Ping", "RunScript"] if warned
                                 else ["Handshake", "Ping", "RunScript"])

    def test_version_check_validation_failure(self):
        self.daemon({"rules": [{"request": "Ping", "nth": 2,
                                "reply": err("busy", "try later")}]})
        result = self.run_client(["run", self.script("echo never\n")])
        self.assertEqual((result.stdout, result.returncode), (b"", 1))
        stderr = result.stderr.decode()
        self.assertTrue(stderr.startswith(
            "kov: local kovd did not complete the IPC handshake: unexpected message while "
            "validating daemon transport: "), stderr)
        self.assertIn("try later", stderr)
        self.assertTrue(stderr.endswith(f"\nError: kovd is not available at {self.socket}\n"))

    def test_restart_handoff(self):
        daemon = self.daemon({"pong": {"version": "0.1.0"},
                              "after_restart": {"pong": {"version": "0.1.1"}}})
        result = self.run_client(["run", self.script("echo after restart\n")],
                                 env=dict(daemon.daemon_env(), KOV_AUTO_UPDATE_KOVD="yes"))
        self.assertRun(result, stdout="after restart\n", code=0, stderr=(
            "kov: kovd is on v0.1.0, restarting it to load the matching 0.1.1 build...\n"))
        # The old daemon: Handshake, Ping, the check's Ping, and the Ping by which `kovd restart`
        # knows it for a daemon before it stops it; the new one: no second check.
        self.assertEqual([name for _, name in daemon.payloads()],
                         ["Handshake", "Ping", "Ping", "Ping", "Handshake", "Ping", "RunScript"])

    def test_restart_handoff_skipped_or_failing(self):
        other = self.box.path("other.sock")
        no_such = "No such file or directory (os error 2)"
        cases = [
            # (scenario, socket, the lines before the warning)
            ({"version_output": "kovd 0.2.0\n"}, self.socket,
             "kov: KOV_AUTO_UPDATE_KOVD=1 was set, but no local kovd candidate reports version "
             "0.1.1. Restart skipped.\n"),
            ({"version_output": "kovd v0.1.1\n"}, self.socket,
             "kov: KOV_AUTO_UPDATE_KOVD=1 was set, but no local kovd candidate reports version "
             "0.1.1. Restart skipped.\n"),
            ({"restart": {"fail": {"exit": 1, "stderr": "nope\n"}}}, self.socket,
             "kov: kovd is on v0.1.0, restarting it to load the matching 0.1.1 build...\n"
             f"kov: auto-restart failed: no kovd executable was able to restart {self.socket}\n"
             f"`{shown(KOVD)} restart` exited with status exit status: 1\nstderr: nope\n"
             f"failed to run `kovd restart`: {no_such}\n"
             f"failed to run `kov-daemon restart`: {no_such}\n"),
            ({"restart": {"fail": {"exit": 1, "stderr": "nope\n"}}}, other,
             "kov: kovd is on v0.1.0, restarting it to load the matching 0.1.1 build...\n"
             f"kov: auto-restart failed: no kovd executable was able to restart {other}\n"
             f"`{shown(KOVD)} restart --socket {other}` exited with status exit status: 1\n"
             f"stderr: nope\nfailed to run `kovd restart --socket {other}`: {no_such}\n"
             f"failed to run `kov-daemon restart --socket {other}`: {no_such}\n"),
        ]
        path = self.script("echo old daemon\n")
        for scenario, socket_path, before in cases:
            with self.subTest(scenario=scenario, socket=socket_path):
                daemon = StandIn(self.box, dict(scenario, pong={"version": "0.1.0"}),
                                 socket_path=socket_path).start()
                try:
                    env = dict(daemon.daemon_env(), KOV_AUTO_UPDATE_KOVD="1",
                               KOV_SOCKET=socket_path)
                    result = self.run_client(["run", path], env=env)
                finally:
                    daemon.stop()
                # The run goes on with the daemon it has.
                self.assertRun(result, stdout="old daemon\n", code=0,
                               stderr=before + warning("0.1.0", hint=False))

    def test_output_goes_to_its_stream_in_order(self):
        self.daemon()
        # One stream per line: the daemon reads a job's two pipes independently, so only the
        # order between jobs is fixed.
        path = self.script("echo out1\necho err1 >&2\n# a comment\n\necho out2\n"
                           "echo err2 >&2\necho out3\nprintf 'no line end'\n")
        separate = self.run_client(["run", path])
        self.assertRun(separate, stdout="out1\nout2\nout3\nno line end",
                       stderr="err1\nerr2\n", code=0)
        together = subprocess.run([CLIENT, "run", path], env=dict(self.box.env, **QUIET),
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=WAIT)
        self.assertEqual(together.stdout, b"out1\nerr1\nout2\nerr2\nout3\nno line end")

    def test_binary_chunks(self):
        self.daemon()
        path = self.script("printf 'bin\\377\\376\\n'\nprintf '\\200err' >&2\necho text\n")
        result = self.run_client(["run", path])
        self.assertRun(result, stdout=b"bin\xff\xfe\ntext\n", stderr=b"\x80err", code=0)

    def test_binary_chunk_that_does_not_decode(self):
        self.daemon({"rules": [{"request": "RunScript", "reply": script_created(),
                                "events": [binary_chunk("stdout", "aGk="),
                                           binary_chunk("stdout", "!!!!")]}]})
        result = self.run_client(["run", self.script("true\n")])
        self.assertRun(result, stdout="hi", code=1, stderr=(
            "Error: decode binary output chunk\n\nCaused by:\n    Invalid symbol 33, offset 0.\n"))

    def test_exit_codes(self):
        finished_with = lambda code: {"rules": [{
            "request": "RunScript", "reply": script_created(),
            "events": [output_chunk("J1", "stdout", "done\n"), script_finished("S1", code)]}]}
        cases = [
            # (script, scenario, exit status, stdout)
            ("echo zero\n", {}, 0, "zero\n"),
            ("echo three\nexit 3\necho not reached\n", {}, 3, "three\n"),
            ("exit 255\n", {}, 255, ""),
            ("true\n", finished_with(7), 7, "done\n"),
            # The exit call keeps 8 bits: 256 would read as success, so it ends with 1.
            ("true\n", finished_with(256), 1, "done\n"),
            ("true\n", finished_with(-1), 1, "done\n"),
            ("true\n", finished_with(2147483647), 1, "done\n"),
        ]
        for text, scenario, code, stdout in cases:
            with self.subTest(script=text, scenario=scenario):
                daemon = StandIn(self.box, scenario).start()
                try:
                    path = self.script(text)
                    for runner in (CLIENT, FRONT):
                        result = self.run_client(["run", path], program_path=runner)
                        self.assertRun(result, stdout=stdout, stderr="", code=code)
                finally:
                    daemon.stop()

    def test_daemon_that_dies_mid_stream(self):
        self.daemon({"rules": [{"request": "RunScript", "reply": script_created(),
                                "events": [output_chunk("J1", "stdout", "partial\n")],
                                "exit": 1}]})
        result = self.run_client(["run", self.script("true\n")], program_path=FRONT)
        self.assertRun(result, stdout="partial\n", code=1,
                       stderr="Error: read length prefix\n\nCaused by:\n    early eof\n")

    def test_request_log(self):
        daemon = self.daemon()
        text = "# comment\necho \"quoted\" 'x'\n\ttrue\n"
        self.script(text, name="dir/the script.kov")
        result = self.run_client(["run", "dir/the script.kov"], cwd=self.box.root)
        self.assertRun(result, stdout="quoted x\n", stderr="", code=0)
        requests = daemon.requests()
        self.assertEqual([(r["id"], next(iter(r["payload"]))) for r in requests],
                         [(1, "Handshake"), (2, "Ping"), (3, "Ping"), (4, "RunScript")])
        self.assertEqual(requests[-1]["payload"],
                         {"RunScript": {"path": "dir/the script.kov", "input": text}})
        self.assertEqual(requests[0]["payload"]["Handshake"]["cwd"], self.box.root)

    def test_replies_and_events_around_the_script(self):
        cases = [
            # (rule, exit status, stdout, stderr)
            ({"reply": err("busy", "try later")}, 1, "", "Error: kov run failed [busy]: try later\n"),
            ({"reply": ok("Ack", {})}, 1, "", "Error: unexpected kov run response: Ok(Ack)\n"),
            ({"reply": script_created("S4", {"index": 2, "source": "bad", "code": "parse",
                                             "message": "no such command"})},
             1, "", "Error: script S4 submission failed at item 2 [parse]: no such command\n"),
            # The finish arrives before ScriptCreated: it ends the run, whatever the reply says.
            ({"events_before": [script_finished("S4", 3)],
              "reply": script_created("S4", {"index": 0, "source": "x", "code": "c",
                                             "message": "m"})}, 3, "", ""),
            # Another script's finish is not ours, before or after; output of any job is written.
            ({"events_before": [script_finished("S9", 5)], "reply": script_created("S4"),
              "events": [output_chunk("J7", "stderr", "other job\n"), script_finished("S9", 6),
                         script_finished("S4", 0)]}, 0, "", "other job\n"),
            # Responses to other requests are dropped.
            ({"reply": script_created("S4"),
              "raw": [{"frame": '{"type":"response","id":99,"payload":{"Ok":{"Ack":{}}}}'},
                      {"frame": '{"type":"event","payload":' +
                                '{"ScriptFinished":{"script_id":"S4","status":"done",'
                                '"exit_code":4,"failed_item_index":null}}}'}]}, 4, "", ""),
            ({"reply": script_created("S4"),
              "raw": [{"frame": '{"type":"request","id":1,"payload":{"Ping":{}}}'}]},
             1, "", "Error: unexpected request message from kovd\n"),
        ]
        for rule, code, stdout, stderr in cases:
            with self.subTest(rule=rule):
                daemon = StandIn(self.box, {"rules": [dict(rule, request="RunScript")]}).start()
                try:
                    result = self.run_client(["run", self.script("true\n")])
                finally:
                    daemon.stop()
                self.assertRun(result, stdout=stdout, stderr=stderr, code=code)

    def test_inputs_read_before_connecting(self):
        path = self.script("true\n")
        cases = [
            # (arguments, environment, stderr)
            (["missing.kov"], {"KOV_SESSION_REFRESH": "maybe"},
             "Error: read .kov script `missing.kov`\n\nCaused by:\n"
             "    No such file or directory (os error 2)\n"),
            (["dir.kov"], {}, "Error: read .kov script `dir.kov`\n\nCaused by:\n"
                              "    Is a directory (os error 21)\n"),
            (["latin1.kov"], {}, "Error: read .kov script `latin1.kov`\n\nCaused by:\n"
                                 "    stream did not contain valid UTF-8\n"),
            ([path], {"KOV_SESSION": b"\xff"}, "Error: KOV_SESSION must be valid UTF-8\n"),
            ([path], {"KOV_SESSION_REFRESH": b"\xff"},
             "Error: KOV_SESSION_REFRESH must be valid UTF-8\n"),
            ([path], {"KOV_SESSION": "work", "KOV_SESSION_REFRESH": ""},
             "Error: KOV_SESSION_REFRESH must be one of: 1, true, 0, false\n"),
            ([path], {"KOV_SESSION": "work", "KOV_SESSION_REFRESH": "TRUE"},
             "Error: KOV_SESSION_REFRESH must be one of: 1, true, 0, false\n"),
            ([path], {"KOV_SESSION_REFRESH": "1"},
             "Error: session refresh requires KOV_SESSION to select a named session\n"),
            ([path, "--session-refresh"], {"KOV_SESSION": ""},
             "Error: session refresh requires KOV_SESSION to select a named session\n"),
        ]
        os.makedirs(self.box.path("dir.kov"))
        self.box.write_file("latin1.kov", b"echo caf\xe9\n")
        for args, env, stderr in cases:
            with self.subTest(args=args, env=env):
                # Nothing may be started or connected: no daemon program would be found.
                env = dict(env, KOV_DAEMON_BIN="/nonexistent/kovd")
                result = subprocess.run(
                    [CLIENT, "run", *args], cwd=self.box.root, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, timeout=WAIT,
                    env={os.fsencode(k): os.fsencode(v) for k, v in
                         dict(self.box.env, KOV_LOG="", **env).items()})
                self.assertRun(result, stdout="", stderr=stderr, code=1)
        self.assertFalse(os.path.exists(os.path.dirname(self.socket)))

    def test_named_session(self):
        daemon = self.daemon({"sessions": [{"name": "work", "id": "s5"},
                                           {"name": "stale", "id": "s6",
                                            "scope_state": "needs_refresh"}]})
        path = self.script("echo in session\n")
        result = self.run_client(["run", path], env={"KOV_SESSION": "work",
                                                     "KOV_SESSION_REFRESH": "false"})
        self.assertRun(result, stdout="in session\n", stderr="", code=0)
        self.assertEqual([name for _, name in daemon.payloads()][-2:],
                         ["AttachSession", "RunScript"])

        refused = self.run_client(["run", path], env={"KOV_SESSION": "stale"})
        self.assertEqual((refused.stdout, refused.returncode), (b"", 1))
        self.assertTrue(refused.stderr.decode().startswith(
            "Error: attach kov script to session `stale`; if it reports needs_refresh after a "
            "daemon restart, rerun with `--session-refresh` or `KOV_SESSION_REFRESH=1` to "
            "explicitly replace its scope from this process environment\n\nCaused by:\n"),
            refused.stderr)

        for args, env in [([path, "--session-refresh"], {"KOV_SESSION_REFRESH": "bad"}),
                          ([path], {"KOV_SESSION_REFRESH": "1"})]:
            with self.subTest(args=args, env=env):
                result = self.run_client(["run", *args], env=dict(env, KOV_SESSION="stale"))
                self.assertRun(result, stdout="in session\n", stderr="", code=0)

        missing = self.run_client(["run", path, "--session-refresh"],
                                  env={"KOV_SESSION": "gone"})
        self.assertEqual(missing.returncode, 1)
        self.assertTrue(missing.stderr.decode().startswith(
            "Error: attach kov script to session `gone` with explicit restart recovery\n\n"
            "Caused by:\n"), missing.stderr)

    def test_kov_run_ended_by_a_signal_ends_its_client_first(self):
        self.daemon()
        path = self.script("echo started\nsleep 60\n")
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                env = dict(self.box.env, **QUIET)
                front = subprocess.Popen([FRONT, "run", path], env=env, cwd=self.box.root,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(front.kill)
                self.assertEqual(front.stdout.readline(), b"started\n")
                with open(f"/proc/{front.pid}/task/{front.pid}/children") as f:
                    [client] = [int(pid) for pid in f.read().split()]
                os.kill(front.pid, number)
                # kov-client ends by the signal it was passed, then kov by the same signal.
                self.assertEqual(front.wait(timeout=WAIT), -number)
                self.assertGone(client)
                front.stdout.close()
                front.stderr.close()

    def test_a_terminal_interrupt_stops_a_shell_loop_over_kov_run(self):
        self.daemon()
        self.script("echo started\nsleep 60\n", name="slow.kov")
        # The shell leads the terminal's session, as an interactive one would.
        loop = f'for i in 1 2 3; do {shlex.quote(FRONT)} run slow.kov; echo "after $i"; done; echo "loop done"'
        master, slave = os.openpty()
        self.addCleanup(os.close, master)

        def lead_the_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        shell = subprocess.Popen(["bash", "-c", loop], env=dict(self.box.env, **QUIET),
                                 cwd=self.box.root, stdin=slave, stdout=slave, stderr=slave,
                                 preexec_fn=lead_the_terminal)
        os.close(slave)
        self.addCleanup(shell.kill)
        shown = b""
        deadline = time.monotonic() + WAIT
        while b"started" not in shown:
            self.assertLess(time.monotonic(), deadline, shown)
            if select.select([master], [], [], 0.1)[0]:
                shown += os.read(master, 4096)
        os.write(master, b"\x03")  # Ctrl+C: the terminal interrupts its foreground group
        self.assertEqual(shell.wait(timeout=WAIT), -signal.SIGINT, shown)
        try:
            while select.select([master], [], [], 0)[0]:
                shown += os.read(master, 4096)
        except OSError:  # the terminal's last holder has gone
            pass
        self.assertEqual(shown.count(b"started"), 1, shown)
        self.assertNotIn(b"after", shown)


if __name__ == "__main__":
    unittest.main()
