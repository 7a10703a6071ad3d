"""The stand-in daemon itself, spoken to by a frame client written independently of the C++ one."""

import base64
import json
import os
import signal
import socket
import subprocess
import sys
import time
import unittest

from kovtest import WAIT, SandboxTest, kill_quietly, program
from standin import (FAKE_SSH_DIR, FrameClient, StandIn, b64, default_socket, err, fg_exited,
                     fg_output, kill_daemon, ok, output_chunk, socket_answers)

CAPABILITIES = ["named-sessions", "session-archive", "foreground-observers",
                "session-handshake-required"]


IDS = {"instance_id": "d1", "generation_id": "g1"}


def pong(**changes):
    body = {"version": "0.1.1", "instance_id": "d1", "generation_id": "g1", "ready": True,
            "protocol_version": 2, "capabilities": CAPABILITIES}
    body.update(changes)
    return body


def session(sid, name, clients=0, current=False, state="ready_durable", archived=None, at=5):
    record = {"id": sid, "name": name, "scope_state": state, "scope_hash": None,
              "connected_clients": clients, "restart_safe": True, "current": current,
              "created_at_ms": at, "updated_at_ms": at}
    if archived is not None:
        record["archived_at_ms"] = archived
    return record


class StandInCase(SandboxTest):
    def daemon(self, scenario=None):
        """A running stand-in whose Pong carries the fixed IDS."""
        daemon = StandIn(self.box, dict({"pong": IDS}, **(scenario or {}))).start()
        self.addCleanup(daemon.stop)
        return daemon

    def client(self, daemon):
        client = FrameClient(daemon.socket_path)
        self.addCleanup(client.close)
        return client

    def handshaken(self, daemon, env=None):
        client = self.client(daemon)
        self.assertEqual(client.handshake(cwd=self.box.root, env=env or {}), ok("Ack", {}))
        return client

    def subscribed(self, daemon, *channels, env=None):
        client = self.handshaken(daemon, env)
        self.assertEqual(client.request({"Subscribe": {"channels": list(channels)}}),
                         ok("Ack", {}))
        return client

    def finished(self, client, job_id):
        """The job's record once it is no longer running."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            info = next(j for j in client.eval(":jobs")["Ok"]["JobList"] if j["id"] == job_id)
            if info["status"] != "Running":
                return info
            time.sleep(0.02)
        self.fail(f"{job_id} still runs")

    def wait_output(self, client, job_id, text):
        """Waits until the job's standard output so far is text."""
        deadline = time.monotonic() + WAIT
        while client.eval(f":out {job_id}") != output(job_id, text):
            self.assertLess(time.monotonic(), deadline, f"{job_id} did not write {text!r}")
            time.sleep(0.02)


class StandInTest(StandInCase):
    def test_handshake_ping_and_request_log(self):
        daemon = self.daemon()
        client = self.client(daemon)
        self.assertEqual(client.request({"ListSessions": {}})["Err"]["code"], "handshake_required")
        self.assertEqual(client.request({"Ping": {}}), ok("Pong", pong()))
        self.assertEqual(client.handshake(cwd="/w", env={"A": "1"}), ok("Ack", {}))
        self.assertEqual(client.request({"Eval": {"input": ":scopes", "mode": "Job"}}),
                         err("unsupported", "the stand-in daemon does not handle `:scopes`"))
        self.assertEqual(daemon.raw_requests(), [
            b'{"type":"request","id":1,"payload":{"ListSessions":{}}}',
            b'{"type":"request","id":2,"payload":{"Ping":{}}}',
            b'{"type":"request","id":3,"payload":{"Handshake":{"session_id":"kov-test",'
            b'"cwd":"/w","env":{"A":"1"},"refresh":false}}}',
            b'{"type":"request","id":4,"payload":{"Eval":{"input":":scopes","mode":"Job"}}}',
        ])

    def test_sessions(self):
        daemon = self.daemon({"clock_ms": 5, "sessions": [
            {"name": "old", "id": "s9", "scope_state": "needs_refresh"}]})
        a, b = self.handshaken(daemon), self.handshaken(daemon)
        steps = [
            (a, {"CreateSession": {"name": "work"}}, ok("SessionInfo", session("s2", "work"))),
            (a, {"CreateSession": {"name": "work"}},
             err("session_exists", "named session `work` already exists")),
            (a, {"CreateSession": {"name": ""}},
             err("invalid_session_name", "session name must not be empty")),
            (a, {"AttachSession": {"selector": "work", "refresh": False}},
             ok("SessionInfo", session("s2", "work", clients=1, current=True))),
            (b, {"SessionInfo": {"selector": "s2"}},
             ok("SessionInfo", session("s2", "work", clients=1))),
            (b, {"SessionInfo": {"selector": None}},
             err("no_current_session", "this connection is not attached to a named session")),
            (b, {"ArchiveSession": {"selector": "work"}},
             err("session_busy", "named session `work` has 1 connected client(s)")),
            (a, {"AttachSession": {"selector": "old", "refresh": False}},
             err("needs_refresh",
                 "named session `old` needs an explicit scope refresh after a daemon restart")),
            (a, {"AttachSession": {"selector": "s9", "refresh": True}},
             ok("SessionInfo", session("s9", "old", clients=1, current=True))),
            (b, {"ArchiveSession": {"selector": "work"}},
             ok("SessionInfo", session("s2", "work", archived=5))),
            (b, {"ArchiveSession": {"selector": "work"}},
             err("session_archived", "named session `work` is already archived")),
            (b, {"AttachSession": {"selector": "work", "refresh": False}},
             err("session_archived", "named session `work` is archived; restore it first")),
            (b, {"ListSessions": {}}, ok("SessionList", [session("s9", "old", clients=1)])),
            (b, {"ListArchivedSessions": {}},
             ok("SessionList", [session("s2", "work", archived=5)])),
            (a, {"ListAllSessions": {}}, ok("SessionList", [
                session("s9", "old", clients=1, current=True), session("s2", "work", archived=5)])),
            (b, {"RestoreSession": {"selector": "s2"}}, ok("SessionInfo", session("s2", "work"))),
            (b, {"RestoreSession": {"selector": "s2"}},
             err("session_active", "named session `work` is not archived")),
            (b, {"SessionInfo": {"selector": "nope"}},
             err("session_not_found", "named session `nope` not found")),
        ]
        for i, (client, request, reply) in enumerate(steps):
            with self.subTest(step=i, request=request):
                self.assertEqual(client.request(request), reply)

    def run_script(self, daemon, text, env=None, name="dir/job.kov"):
        path = self.box.write_file(name, text)
        client = self.handshaken(daemon, env)
        created = client.request({"RunScript": {"path": name, "input": text}})["Ok"]
        events = client.events_until(lambda p: "ScriptFinished" in p)
        return created["ScriptCreated"], events, os.path.dirname(path)

    def test_script_runs_each_line_until_one_fails(self):
        daemon = self.daemon()
        text = ("echo one\n# a comment\n\n  echo two >&2\nprintf '\\377\\376'\n"
                "pwd; echo \"$MARK\"\nprintf '\\303'; sleep 0.3; printf '\\251\\n'\n"
                "exit 3\necho never\n")
        created, events, workdir = self.run_script(daemon, text, env={"MARK": "from-handshake"})
        self.assertEqual([(i["index"], i["source"], i["result"]["kind"])
                          for i in created["items"]],
                         [(0, "echo one", "job"), (1, "echo two >&2", "job"),
                          (2, "printf '\\377\\376'", "job"), (3, "pwd; echo \"$MARK\"", "job"),
                          (4, "printf '\\303'; sleep 0.3; printf '\\251\\n'", "job"),
                          (5, "exit 3", "job"), (6, "echo never", "job")])
        self.assertEqual(created["source"], {"kind": "file", "path": "dir/job.kov"})
        jobs = [item["result"]["job_id"] for item in created["items"]]
        self.assertEqual(merge_text_chunks(events), [
            {"OutputChunk": {"id": jobs[0], "stream": "stdout", "data": "one\n"}},
            {"OutputEof": {"id": jobs[0]}},
            {"OutputChunk": {"id": jobs[1], "stream": "stderr", "data": "two\n"}},
            {"OutputEof": {"id": jobs[1]}},
            {"OutputChunkBinary": {"id": jobs[2], "stream": "stdout",
                                   "base64": base64.b64encode(b"\xff\xfe").decode()}},
            {"OutputEof": {"id": jobs[2]}},
            {"OutputChunk": {"id": jobs[3], "stream": "stdout",
                             "data": f"{workdir}\nfrom-handshake\n"}},
            {"OutputEof": {"id": jobs[3]}},
            {"OutputChunk": {"id": jobs[4], "stream": "stdout", "data": "\u00e9\n"}},
            {"OutputEof": {"id": jobs[4]}},
            {"OutputEof": {"id": jobs[5]}},
            {"ScriptFinished": {"script_id": created["script_id"], "status": "failed",
                                "exit_code": 3, "failed_item_index": 5}},
        ])

    def test_script_that_succeeds_and_empty_script(self):
        daemon = self.daemon()
        for text, code, status in [("true\n", 0, "done"), ("# nothing\n\n", 0, "done"),
                                   ("kill -9 $$\n", 137, "failed")]:
            with self.subTest(text=text):
                created, events, _ = self.run_script(daemon, text)
                self.assertEqual(events[-1]["ScriptFinished"]["exit_code"], code)
                self.assertEqual(events[-1]["ScriptFinished"]["status"], status)

    def test_stream_knob(self):
        line = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-\n"
        cases = [  # the stream knob, the text of every chunk but the last
            ({"bytes": 1024 * 1024 + 100, "chunk": 65536}, (line * 1024)[:65536]),
            ({"bytes": 1024 * 1024 + 100, "chunk": 65536, "line": "y\n"}, "y\n" * 32768),
        ]
        for knob, text in cases:
            with self.subTest(knob=knob):
                scenario = {"pong": IDS, "run": {"stream": knob, "exit_code": 4}}
                daemon = StandIn(self.box, scenario).start()
                try:
                    _, events, _ = self.run_script(daemon, "echo ignored\n")
                finally:
                    daemon.stop()
                chunks = [e["OutputChunk"]["data"] for e in events if "OutputChunk" in e]
                self.assertEqual([len(c) for c in chunks], [65536] * 16 + [100])
                self.assertEqual(chunks[:16], [text] * 16)
                self.assertEqual(chunks[16], text[:100])
                self.assertEqual(events[-1]["ScriptFinished"]["exit_code"], 4)

    def test_rules(self):
        shutdown = {"ShuttingDown": {"reason": "x"}}
        pinged = ("response", 1, ok("Pong", pong()))
        cases = [  # rule, pings sent, what comes back
            ({"request": "Ping", "reply": err("busy", "try later")}, 1,
             [("response", 1, err("busy", "try later"))]),
            ({"request": "Ping", "reply_id": 7}, 1, [("response", 7, ok("Pong", pong()))]),
            ({"request": "Ping", "events_before": [shutdown], "events": [shutdown]}, 1,
             [("event", shutdown), pinged, ("event", shutdown)]),
            ({"request": "Ping", "no_reply": True, "raw": [{"frame": "{oops"}], "close": True},
             1, [("raw", b"{oops"), "closed"]),
            ({"raw": [{"hex": "0000000a"}, {"text": '{"a"'}], "close": True}, 1,
             [pinged, ("raw", None)]),
            ({"request": "Handshake", "close": True}, 1, [pinged]),
            ({"nth": 2, "close": True}, 3,
             [pinged, ("response", 2, ok("Pong", pong())), "closed"]),
        ]
        for rule, pings, expected in cases:
            with self.subTest(rule=rule):
                daemon = StandIn(self.box, {"pong": IDS, "rules": [rule]}).start()
                try:
                    with FrameClient(daemon.socket_path) as client:
                        for _ in range(pings):
                            client.send({"Ping": {}})
                        self.assertEqual(read_all(client, len(expected)), expected)
                finally:
                    daemon.stop()

    def test_exit_rule_stops_the_daemon(self):
        daemon = self.daemon({"rules": [{"request": "Ping", "exit": 5}]})
        client = self.client(daemon)
        client.send({"Ping": {}})
        self.assertEqual(read_all(client, 2), [("response", 1, ok("Pong", pong())), "closed"])
        self.assertEqual(daemon.proc.wait(timeout=WAIT), 5)

    def test_bad_frames(self):
        daemon = self.daemon()
        cases = [
            (frame(b"{not json"), "invalid_request", 0),
            (frame(b'{"type":"request","id":5,"payload":{"Nope":{}}}'), "invalid_request", 5),
            (frame(b'{"type":"request","id":6,"payload":{"Ping":{"x":1}}}'),
             "invalid_request", 6),
            (frame(b'{"type":"request","id":7,"id":7,"payload":{"Ping":{}}}'),
             "invalid_request", 0),
            (frame(b'{"type":"request","id":8,"payload":{"Handshake":{"session_id":"s",'
                   b'"cwd":"/","env":{"A":1}}}}'), "invalid_request", 8),
        ]
        client = self.client(daemon)
        for body, code, rid in cases:
            with self.subTest(body=body):
                client.sock.sendall(body)
                reply = client.recv()
                self.assertEqual((reply["id"], reply["payload"]["Err"]["code"]), (rid, code))
        self.assertEqual(client.request({"Ping": {}}), ok("Pong", pong()))
        for raw in [b"\x01\x00\x00\x01", b"\x00\x00\x00\x10{\"type\""]:
            with self.subTest(raw=raw):
                other = FrameClient(daemon.socket_path)
                other.sock.sendall(raw)
                other.sock.shutdown(1)
                self.assertIsNone(other.recv())
                other.close()
        self.assertEqual(self.client(daemon).request({"Ping": {}}), ok("Pong", pong()))

    def test_fg_watch(self):
        daemon = self.daemon({"fg": {
            "attachment": {"attachment_id": 7, "snapshot": "aGk=", "control_available": False},
            "events": [fg_output("J3", 7, b"\x1b[1mx"), fg_exited("J3", 7, "done")],
            "interval": 0.01}})
        client = self.handshaken(daemon)
        self.assertEqual(client.request({"FgWatch": {"id": "J3"}}), ok("FgAttached", {
            "id": "J3", "attachment_id": 7, "role": "observer", "control_available": False,
            "snapshot": "aGk=", "snapshot_truncated": False}))
        self.assertEqual(client.events_until(lambda p: "FgExited" in p),
                         [fg_output("J3", 7, b"\x1b[1mx"), fg_exited("J3", 7, "done")])

    def kovd(self, *args, scenario=None):
        env = {}
        if scenario is not None:
            env["KOVD_SCENARIO"] = self.box.write_file("scenario.json", json.dumps(scenario))
        return self.box.run([program("kovd"), *args], env=env)

    def test_start_restart_and_version(self):
        sock = self.box.path("d", "kovd.sock")
        self.addCleanup(kill_daemon, sock)
        scenario = {"version_output": "kovd 0.1.1 (test)\n",
                    "after_restart": {"pong": {"version": "0.2.0"}}}
        self.assertRun(self.kovd("--version"), stdout="kovd 0.1.1\n", stderr="", code=0)
        self.assertRun(self.kovd("--version", scenario=scenario), stdout="kovd 0.1.1 (test)\n")
        self.assertRun(self.kovd("start", "--socket", sock), stdout="", stderr="", code=0)
        self.assertTrue(socket_answers(sock))
        self.assertEqual(os.stat(os.path.dirname(sock)).st_mode & 0o777, 0o700)
        first = read_pid(sock)
        self.assertRun(self.kovd("start", "--socket", sock), stdout="", stderr="", code=0)
        self.assertEqual(read_pid(sock), first)
        self.assertRun(self.kovd("restart", "--socket", sock, scenario=scenario),
                       stdout="", stderr="", code=0)
        self.assertNotEqual(read_pid(sock), first)
        with FrameClient(sock) as client:
            self.assertEqual(client.request({"Ping": {}})["Ok"]["Pong"]["version"], "0.2.0")

    def test_restart_uses_the_default_socket(self):
        sock = os.path.join(self.box.runtime_dir, "kov-shell", "kovd.sock")
        self.addCleanup(kill_daemon, sock)
        self.assertRun(self.kovd("restart"), stdout="", stderr="", code=0)
        self.assertTrue(socket_answers(sock))

    def test_stop_ends_the_daemon_that_kov_run_started(self):
        sock = default_socket(self.box)
        self.addCleanup(kill_daemon, sock)
        script = self.box.write_file("hello.kov", "echo hello\n")
        self.assertRun(self.box.run([program("kov"), "run", script]), stdout="hello\n", code=0)
        pid = read_pid(sock)
        self.assertRun(self.kovd("stop"), stdout="", stderr="", code=0)
        # stop returns once the daemon has ended, not merely once it was asked to.
        self.assertTrue(ended(pid), f"kovd {pid} still runs")
        self.assertFalse(os.path.lexists(sock) or os.path.lexists(sock + ".pid"))
        # Nothing answers any more: nothing to stop, and no error.
        self.assertRun(self.kovd("stop"), stdout="", stderr="", code=0)
        usage = self.kovd("stop", "--force")
        self.assertRun(usage, stdout="", code=2)
        self.assertTrue(usage.stderr.startswith(b"kovd: unexpected argument `--force`\n"))

    def bystander(self, sock, *how):
        """A process that listens on sock and is not the stand-in (see BYSTANDER)."""
        proc = subprocess.Popen([sys.executable, "-c", BYSTANDER, sock, *how],
                                stdout=subprocess.PIPE)
        self.addCleanup(proc.stdout.close)
        self.addCleanup(proc.wait)
        self.addCleanup(kill_quietly, proc.pid)
        self.assertEqual(proc.stdout.readline(), b"listening\n")
        return proc

    def test_stop_kills_a_daemon_that_ignores_the_request(self):
        sock = self.box.path("stubborn.sock")
        stubborn = self.bystander(sock, "pong", "stubborn")
        began = time.monotonic()
        self.assertRun(self.kovd("stop", "--socket", sock), stdout="", stderr="", code=0)
        self.assertGreater(time.monotonic() - began, 5)
        self.assertEqual(stubborn.wait(timeout=WAIT), -signal.SIGKILL)

    def private_dir(self, name, mode=0o700):
        path = self.box.path(name)
        os.makedirs(path)
        os.chmod(path, mode)
        return path

    def assertAlive(self, proc):
        """The process still runs a moment after a command that might have signalled it."""
        with self.assertRaises(subprocess.TimeoutExpired, msg=f"pid {proc.pid} has ended"):
            proc.wait(timeout=0.3)

    def refusal(self, sock, why):
        return f"kovd: not signalling the process on {sock}: {why}\n"

    def test_stop_restart_and_force_signal_nothing_but_the_stand_in(self):
        """Each way in which something else than our stand-in answers on the socket path: stop,
        restart and start --force refuse, and whatever listens there lives on."""
        def stand_in(directory):
            daemon = StandIn(self.box, socket_path=os.path.join(directory, "kovd.sock")).start()
            self.addCleanup(daemon.stop)
            return daemon.socket_path, daemon.proc

        def unrelated_service():
            sock = os.path.join(self.private_dir("service"), "kovd.sock")
            proc = self.bystander(sock)
            return sock, {}, proc, f"pid {proc.pid} does not answer a Ping as kovd does"

        def another_users_daemon():
            sock = os.path.join(self.private_dir("other-user"), "kovd.sock")
            return sock, {}, self.bystander(sock, "pong", "nobody"), (
                f"it runs as uid 65534, not as this user (uid {os.geteuid()})")

        def link_at_the_socket():
            target, proc = stand_in(self.private_dir("theirs"))
            sock = os.path.join(self.private_dir("mine"), "kovd.sock")
            os.symlink(target, sock)
            return sock, {}, proc, "the socket path is a symbolic link"

        def link_planted_in_a_shared_tmpdir():
            # No XDG_RUNTIME_DIR: the default socket lies under the TMPDIR that others share,
            # where someone put a link in the place of kov-shell.
            shared = self.private_dir("shared", mode=0o1777)
            target, proc = stand_in(self.private_dir("planted"))
            os.symlink(os.path.dirname(target), os.path.join(shared, "kov-shell"))
            return None, {"XDG_RUNTIME_DIR": None, "TMPDIR": shared}, proc, (
                f"socket directory {shared}/kov-shell is a symbolic link")

        def directory_open_to_others():
            directory = self.private_dir("open", mode=0o777)
            sock, proc = stand_in(directory)
            return sock, {}, proc, (
                f"socket directory {directory} is writable by group or others (mode 0777)")

        roads = [unrelated_service, link_at_the_socket, link_planted_in_a_shared_tmpdir,
                 directory_open_to_others]
        if os.geteuid() == 0:  # only root can listen as another user
            roads.append(another_users_daemon)
        for road in roads:
            sock, env, proc, why = road()
            shown = sock or os.path.join(env["TMPDIR"], "kov-shell", "kovd.sock")
            for command in (["stop"], ["restart"], ["start", "--force"]):
                with self.subTest(road=road.__name__, command=command):
                    argv = command + (["--socket", sock] if sock else [])
                    self.assertRun(self.box.run([program("kovd"), *argv], env=env), stdout="",
                                   stderr=self.refusal(shown, why), code=1)
                    self.assertAlive(proc)

    def test_a_peer_without_a_pid_here_is_not_signalled(self):
        # In a pid namespace of its own (a container sharing the socket's directory), the stop
        # sees the daemon's pid as 0; signalling 0 would reach the stop's own process group.
        if subprocess.run(["unshare", "--pid", "--fork", "true"], stderr=subprocess.DEVNULL,
                          env=self.box.env).returncode != 0:
            self.skipTest("no pid namespace can be made here")
        daemon = self.daemon()
        group = subprocess.Popen(
            ["sh", "-c", 'sleep 600 >/dev/null 2>&1 & echo $!; '
                         'exec unshare --pid --fork "$0" stop --socket "$1"',
             program("kovd"), daemon.socket_path],
            env=self.box.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            start_new_session=True)
        out, errors = group.communicate(timeout=WAIT)
        sleeper = int(out.split()[0])
        self.addCleanup(kill_quietly, sleeper)
        self.assertEqual((group.returncode, errors.decode()),
                         (1, self.refusal(daemon.socket_path, "its pid here is 0")))
        time.sleep(0.3)
        self.assertFalse(ended(sleeper), "the stop's own process group was signalled")
        self.assertAlive(daemon.proc)

    def test_restart_and_force_need_the_pid_file_to_name_the_socket_peer(self):
        sock = os.path.join(self.private_dir("d"), "kovd.sock")
        self.addCleanup(kill_daemon, sock)
        bystander = subprocess.Popen(["sleep", "600"])
        self.addCleanup(bystander.wait)
        self.addCleanup(kill_quietly, bystander.pid)

        def write_pid(pid):
            with open(sock + ".pid", "w") as f:
                f.write(f"{pid}\n")

        # A daemon that crashed left its socket, and its pid now belongs to another process:
        # nothing answers, so the restart signals nobody and starts a daemon.
        stale = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        stale.bind(sock)
        stale.close()
        write_pid(bystander.pid)
        self.assertRun(self.kovd("restart", "--socket", sock), stdout="", stderr="", code=0)
        self.assertAlive(bystander)
        serving = read_pid(sock)
        self.assertNotEqual(serving, bystander.pid)

        # A daemon answers, but the pid file names another process: neither is signalled.
        write_pid(bystander.pid)
        for command in (["restart"], ["start", "--force"]):
            with self.subTest(command=command):
                self.assertRun(self.kovd(*command, "--socket", sock), stdout="", code=1,
                               stderr=self.refusal(sock, f"pid {serving} serves it but "
                                                         f"{sock}.pid names pid {bystander.pid}"))
                self.assertAlive(bystander)
                self.assertFalse(ended(serving))

        # When the two agree, start --force replaces the daemon.
        write_pid(serving)
        self.assertRun(self.kovd("start", "--force", "--socket", sock), stdout="", stderr="",
                       code=0)
        self.assertTrue(ended(serving))
        self.assertNotIn(read_pid(sock), (serving, bystander.pid))
        with FrameClient(sock) as client:
            self.assertEqual(client.request({"Ping": {}})["Ok"]["Pong"]["version"], "0.1.1")

    def test_start_knobs(self):
        sock = self.box.path("d", "kovd.sock")
        self.addCleanup(kill_daemon, sock)
        failed = self.kovd("start", "--socket", sock, scenario={
            "start": {"fail": {"exit": 3, "stderr": "boom\n", "stdout": "out\n"}}})
        self.assertRun(failed, stdout="out\n", stderr="boom\n", code=3)
        self.assertRun(self.kovd("start", "--socket", sock, scenario={"start": {"never": True}}),
                       stdout="", stderr="", code=0)
        time.sleep(0.3)
        self.assertFalse(socket_answers(sock))
        began = time.monotonic()
        self.assertRun(self.kovd("start", "--socket", sock, scenario={"start": {"delay": 1.5}}),
                       stdout="", stderr="", code=0)
        # On a loaded machine the start command itself can take a while: the socket must not
        # answer before the delay has passed, whenever this check runs.
        if time.monotonic() - began < 1.2:
            self.assertFalse(socket_answers(sock))
        while not socket_answers(sock) and time.monotonic() - began < WAIT:
            time.sleep(0.02)
        self.assertGreater(time.monotonic() - began, 1.5)
        self.assertTrue(socket_answers(sock))

    def ssh(self, *args, env=None):
        full = {"PATH": f"{os.path.dirname(program('kovd'))}:{self.box.env['PATH']}"}
        full.update(env or {})
        return [os.path.join(FAKE_SSH_DIR, "ssh"), *args], full

    def test_gateway_over_fake_ssh(self):
        daemon = self.daemon()
        log = self.box.path("ssh.log")
        argv, env = self.ssh("my host", f"kovd gateway --stdio --socket {daemon.socket_path}",
                             env={"FAKE_SSH_LOG": log})
        full_env = dict(self.box.env, **env)
        proc = subprocess.Popen(argv, env=full_env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE)
        client = FrameClient(sock=PipeSocket(proc))
        self.assertEqual(client.handshake(env={}), ok("Ack", {}))
        self.assertEqual(client.request({"Ping": {}}), ok("Pong", pong()))
        proc.stdin.close()
        self.assertEqual(proc.wait(timeout=WAIT), 0)
        proc.stdout.close()
        with open(log) as f:
            self.assertEqual(f.read(), '["my host", "kovd gateway --stdio --socket '
                             f'{daemon.socket_path}"]\n')

    def test_gateway_and_ssh_failures(self):
        missing = self.box.path("none.sock")
        cases = [
            ((f"kovd gateway --stdio --socket {missing}",), {},
             "", f"kovd gateway: daemon socket not found: {missing}\n", 1),
            (("x",), {"FAKE_SSH_EXIT": "255", "FAKE_SSH_STDERR": "ssh: no route\n"},
             "", "ssh: no route\n", 255),
        ]
        for args, extra, stdout, stderr, code in cases:
            with self.subTest(args=args):
                argv, env = self.ssh("h", *args, env=extra)
                self.assertRun(self.box.run(argv, env=env), stdout=stdout, stderr=stderr,
                               code=code)


class JobsTest(StandInCase):
    """Jobs, crons and output run through Eval, and the event channels that report them."""

    def test_job_events_reach_only_the_subscribed_channels(self):
        daemon = self.daemon()
        jobs = self.subscribed(daemon, "jobs", "crons", "system")
        output = self.subscribed(daemon, "output:J1")
        quiet = self.handshaken(daemon)
        runner = self.handshaken(daemon, env={"MARK": "from-handshake"})
        line = ("printf 'caf\\303'; sleep 0.2; printf '\\251\\n'; echo oops >&2; "
                "printf '\\377' >&2; pwd; echo \"$MARK\"; exit 3")
        self.assertEqual(runner.eval("  " + line + "\n"), ok("JobCreated", job_created("J1")))
        self.assertEqual(runner.events, [])
        self.assertEqual(jobs.events_until(lambda p: "JobStateChanged" in p),
                         [job_created_event("J1", line), state_changed("J1", "Failed")])
        events = output.events_until(lambda p: "OutputEof" in p)
        self.assertEqual(events[-1], {"OutputEof": {"id": "J1"}})
        self.assertEqual(stream_bytes(events), {
            "stdout": f"caf\u00e9\n{self.box.root}\nfrom-handshake\n".encode(),
            "stderr": b"oops\n\xff"})
        self.assertTrue(all("OutputChunk" in e for e in events if e.get(
            "OutputChunk", e.get("OutputChunkBinary", {})).get("stream") == "stdout"),
            "a UTF-8 sequence cut between two writes still goes out as text")
        for client in (runner, quiet, jobs, output):
            self.assertEqual(read_all(client), [])
        self.assertEqual(quiet.eval(":jobs"),
                         ok("JobList", [job_info("J1", line, "Failed", 3)]))

    def test_subscribe_and_unsubscribe(self):
        daemon = self.daemon()
        client = self.subscribed(daemon, "jobs", "output:J001", "scopes")
        for channels, bad in [(["jobs", "bogus"], "bogus"), (["output:J"], "output:J"),
                              (["output:j1"], "output:j1"), (["output:J1a"], "output:J1a"),
                              ([" jobs"], " jobs"), (["output:"], "output:")]:
            for request in ("Subscribe", "Unsubscribe"):
                with self.subTest(request=request, channels=channels):
                    self.assertEqual(client.request({request: {"channels": channels}}),
                                     err("invalid_channel", f"unknown event channel `{bad}`"))
        self.assertEqual(client.request({"Subscribe": {"channels": []}}), ok("Ack", {}))
        self.assertEqual(client.request({"Unsubscribe": {"channels": ["jobs", "crons"]}}),
                         ok("Ack", {}))
        self.assertEqual(client.eval("echo hi"), ok("JobCreated", job_created("J1")))
        self.assertEqual(client.events_until(lambda p: "OutputEof" in p),
                         [output_chunk("J1", "stdout", "hi\n"), {"OutputEof": {"id": "J1"}}])
        self.finished(client, "J1")
        self.assertEqual(client.request({"Unsubscribe": {"channels": ["output:J1"]}}),
                         ok("Ack", {}))
        self.assertEqual(client.eval(":run echo again"), ok("JobCreated", job_created("J2")))
        self.finished(client, "J2")
        self.assertEqual(read_all(client), [])

    def test_shutting_down_on_the_system_channel(self):
        daemon = self.daemon()
        told = self.subscribed(daemon, "system")
        other = self.subscribed(daemon, "jobs", "crons", "scopes")
        daemon.proc.terminate()
        self.assertEqual(read_all(told, 2), [
            ("event", {"ShuttingDown": {"reason": "the stand-in daemon is stopping"}}), "closed"])
        self.assertEqual(read_all(other, 1), ["closed"])

    def test_job_lines_and_exit_states(self):
        daemon = self.daemon()
        client = self.subscribed(daemon, "jobs")
        cases = [  # line sent, pipeline, final state, exit code
            ("true", "true", "Done", 0),
            (":run  exit 3 ", "exit 3", "Failed", 3),
            ("kill -9 $$", "kill -9 $$", "Failed", 137),
            ("printf a\0b", "printf a\0b", "Failed", 127),
        ]
        for number, (line, pipeline, state, code) in enumerate(cases, 1):
            with self.subTest(line=line):
                job_id = f"J{number}"
                self.assertEqual(client.eval(line), ok("JobCreated", job_created(job_id)))
                self.assertEqual(client.events_until(lambda p: "JobStateChanged" in p),
                                 [job_created_event(job_id, pipeline),
                                  state_changed(job_id, state)])
                self.assertEqual(self.finished(client, job_id),
                                 job_info(job_id, pipeline, state, code))
        for line in ("", "   ", ":run", ":run  "):
            with self.subTest(line=line):
                self.assertEqual(client.eval(line), err("invalid_command", "nothing to run"))
        self.assertEqual(client.eval(":Jobs"),
                         err("unsupported", "the stand-in daemon does not handle `:Jobs`"))

    def test_kill(self):
        daemon = self.daemon()
        client = self.subscribed(daemon, "jobs")
        for job_id, line, code in [("J1", "echo ready; sleep 30", 143),
                                   ("J2", "trap '' TERM; echo ready; sleep 30", 137)]:
            with self.subTest(line=line):
                self.assertEqual(client.eval(line), ok("JobCreated", job_created(job_id)))
                self.wait_output(client, job_id, "ready\n")
                self.assertEqual(client.eval(f":kill {job_id}"), ok("Ack", {}))
                self.assertEqual(client.events_until(lambda p: "JobStateChanged" in p)[-1],
                                 state_changed(job_id, "Killed"))
                self.assertEqual(self.finished(client, job_id),
                                 job_info(job_id, line, "Killed", code))
        for line, reply in [
                (":kill J1", err("job_not_running", "job `J1` is not running")),
                (":kill J9", err("not_found", "no job or cron `J9`")),
                (":kill", err("invalid_command", "usage: :kill <id>")),
                (":kill J1 J2", err("invalid_command", "usage: :kill <id>"))]:
            with self.subTest(line=line):
                self.assertEqual(client.eval(line), reply)

    def test_crons(self):
        daemon = self.daemon()
        client = self.subscribed(daemon, "crons")
        steps = [
            ("daily  tar c .", "Cron", ok("CronAdded", {"cron_id": "C1"})),
            ("at 10:00 on monday ls -l", "Cron", ok("CronAdded", {"cron_id": "C2"})),
            (":cron cron 0 5 * * 1 date", "Job", ok("CronAdded", {"cron_id": "C3"})),
            ("at 10:00 ls", {"Cron": None}, ok("CronAdded", {"cron_id": "C4"})),
            ("backup now", "Cron", err("invalid_schedule", "expected a schedule and a command, "
                                       "e.g. `every 5m echo hi`, not `backup now`")),
            ("every 5m", "Cron", err("invalid_schedule", "expected a schedule and a command, "
                                     "e.g. `every 5m echo hi`, not `every 5m`")),
            (":crons", "Job", ok("CronList", [
                cron_info("C1", "daily", "tar c ."),
                cron_info("C2", "at 10:00 on monday", "ls -l"),
                cron_info("C3", "cron 0 5 * * 1", "date"),
                cron_info("C4", "at 10:00", "ls")])),
            (":kill C2", "Cron", ok("Ack", {})),
        ]
        for line, mode, reply in steps:
            with self.subTest(line=line):
                self.assertEqual(client.request({"Eval": {"input": line, "mode": mode}}), reply)
        self.assertEqual(client.events_until(lambda p: True), [{"CronRemoved": {"cron_id": "C2"}}])
        self.assertEqual([c["id"] for c in client.eval(":crons")["Ok"]["CronList"]],
                         ["C1", "C3", "C4"])

    def test_crons_that_fire(self):
        daemon = self.daemon()
        client = self.subscribed(daemon, "crons", "jobs")
        self.assertEqual(client.eval("in 100ms echo once", "Cron"),
                         ok("CronAdded", {"cron_id": "C1"}))
        self.assertEqual(client.events_until(lambda p: "JobStateChanged" in p), [
            job_created_event("J1", "echo once"),
            {"CronTriggered": {"cron_id": "C1", "job_id": "J1"}},
            state_changed("J1", "Done")])
        self.assertEqual(client.eval(":crons")["Ok"]["CronList"],
                         [cron_info("C1", "in 100ms", "echo once", "completed")])
        self.assertEqual(client.request({"Unsubscribe": {"channels": ["jobs"]}}), ok("Ack", {}))
        self.assertEqual(client.eval("every 150ms true", "Cron"),
                         ok("CronAdded", {"cron_id": "C2"}))
        triggers = [client.events_until(lambda p: "CronTriggered" in p) for _ in range(2)]
        self.assertEqual(triggers, [[{"CronTriggered": {"cron_id": "C2", "job_id": "J2"}}],
                                    [{"CronTriggered": {"cron_id": "C2", "job_id": "J3"}}]])
        self.assertEqual(client.eval(":kill C2"), ok("Ack", {}))
        after = client.events_until(lambda p: "CronRemoved" in p)
        after += [m[1] for m in read_all(client)]
        self.assertEqual(after[-1], {"CronRemoved": {"cron_id": "C2"}})
        self.assertTrue(all(e["CronTriggered"]["cron_id"] == "C2" for e in after[:-1]), after)
        time.sleep(0.4)
        self.assertEqual(read_all(client), [])

    def test_output_commands(self):
        daemon = self.daemon()
        client = self.handshaken(daemon)
        self.assertEqual(client.eval("printf 'h\\303\\251llo\\n'; echo oops >&2")["Ok"],
                         {"JobCreated": job_created("J1")})
        self.assertEqual(client.eval("printf 'a\\377'")["Ok"], {"JobCreated": job_created("J2")})
        self.finished(client, "J1")
        self.finished(client, "J2")
        binary = {"id": "J2", "data": "a\ufffd", "truncated": False, "encoding": "base64",
                  "base64": b64(b"a\xff")}
        cases = [
            (":out J1", output("J1", "h\u00e9llo\n")),
            ("  :  out   J1  ", output("J1", "h\u00e9llo\n")),
            (":err J1", output("J1", "oops\n")),
            (":tail J1", output("J1", "h\u00e9llo\n")),
            (":tail J1 100", output("J1", "h\u00e9llo\n")),
            (":tail J1 3", output("J1", "lo\n", truncated=True)),
            (":tail J1 5", output("J1", "llo\n", truncated=True)),  # no half of \u00e9
            (":tail J1 6", output("J1", "\u00e9llo\n", truncated=True)),
            (":tail J1 0", output("J1", "", truncated=True)),
            (":err J2", output("J2", "")),
            (":out J2", ok("Output", binary)),
            (":out J9", err("job_not_found", "job `J9` not found")),
            (":out", err("invalid_command", "usage: :out J<n>")),
            (":err J1 J2", err("invalid_command", "usage: :err J<n>")),
            (":tail J1 x", err("invalid_command", "usage: :tail J<n> [bytes]")),
            (":tail J1 -1", err("invalid_command", "usage: :tail J<n> [bytes]")),
            (":tail J1 2 3", err("invalid_command", "usage: :tail J<n> [bytes]")),
        ]
        for line, reply in cases:
            with self.subTest(line=line):
                self.assertEqual(client.eval(line), reply)

    def test_output_replies_are_capped_well_under_the_frame_limit(self):
        daemon = self.daemon()
        client = self.handshaken(daemon)
        mib = 1024 * 1024
        # 9 MiB of text; 3 MiB of NUL bytes, each escaped to six bytes in the reply's JSON; 5 MiB
        # that is not UTF-8, sent as text and as Base64.
        lines = "yes 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde"
        client.eval(f"{lines} | head -c {9 * mib}")
        client.eval(f"head -c {3 * mib} /dev/zero")
        client.eval(f"head -c {5 * mib} /dev/zero | tr '\\0' '\\377'")
        for job in ("J1", "J2", "J3"):
            self.finished(client, job)
        line = b"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde\n"
        text = (line * (9 * mib // len(line) + 1))[:9 * mib].decode()
        cases = [
            (":out J1", text[:8 * mib]),
            (":tail J1", text[-8 * mib:]),
            (":tail J1 100", text[-100:]),
        ]
        for command, data in cases:
            with self.subTest(command=command):
                self.assertEqual(client.eval(command), output("J1", data, truncated=True))
        for command in (":out J2", ":out J3", ":tail J3"):
            with self.subTest(command=command):
                client.send({"Eval": {"input": command, "mode": "Job"}})
                head = client.read_exact(4)
                size = int.from_bytes(head, "big")
                self.assertLessEqual(size, 12 * mib + 1024)
                reply = json.loads(client.read_exact(size))["payload"]["Ok"]["Output"]
                self.assertTrue(reply["truncated"])
                self.assertGreater(len(reply["data"]), mib)

    def test_output_of_a_running_job(self):
        daemon = self.daemon()
        client = self.subscribed(daemon, "output:J1")
        self.assertEqual(client.eval("echo first; sleep 30"), ok("JobCreated", job_created("J1")))
        self.assertEqual(client.events_until(lambda p: "OutputChunk" in p),
                         [output_chunk("J1", "stdout", "first\n")])
        self.assertEqual(client.eval(":tail J1"), output("J1", "first\n"))
        self.assertEqual(client.eval(":jobs")["Ok"]["JobList"],
                         [job_info("J1", "echo first; sleep 30", "Running")])
        self.assertEqual(client.eval(":kill J1"), ok("Ack", {}))


class ForegroundTest(StandInCase):
    """Jobs in a pseudo-terminal, attached to through :fg, :watch and the foreground requests."""

    def next_events(self, client, count):
        """At least the client's next count events: all those read while it waited for a reply,
        then more until there are count."""
        events, client.events = client.events, []
        while len(events) < count:
            events += client.events_until(lambda p: True)
        return events

    def test_terminal_job_input_resize_and_exit(self):
        daemon = self.daemon()
        client = self.handshaken(daemon)
        self.assertEqual(client.eval(":pty"), ok("EvalText", {"text": "pty off"}))
        self.assertEqual(client.eval(":pty on"), ok("EvalText", {"text": "pty on"}))
        line = ("stty -echo; printf 'name? '; read x; echo \"got $x\"; stty size; read y; "
                "exit \"$y\"")
        for number, (code, reason, state) in enumerate(
                [("0", "done", "Done"), ("3", "exit code 3", "Failed")], 1):
            with self.subTest(reason=reason):
                job_id = f"J{number}"
                self.assertEqual(client.eval(line), ok("JobCreated", job_created(job_id, "fg")))
                self.wait_output(client, job_id, "name? ")
                self.assertEqual(client.eval(f":fg {job_id}"), ok("FgAttached", {
                    "id": job_id, "attachment_id": number, "role": "controller",
                    "control_available": False, "snapshot": b64(b"name? "),
                    "snapshot_truncated": False}))
                self.assertEqual(client.request({"FgResize": {"cols": 100, "rows": 30}}),
                                 ok("Ack", {}))
                data = b64(f"bob\r{code}\r".encode())
                self.assertEqual(client.request({"FgInput": {"data": data}}), ok("Ack", {}))
                events = client.events_until(lambda p: "FgExited" in p)
                self.assertEqual(events[-1], fg_exited(job_id, number, reason))
                self.assertEqual(b"".join(base64.b64decode(e["FgOutput"]["data"])
                                          for e in events[:-1]), b"got bob\r\n30 100\r\n")
                self.assertEqual({e["FgOutput"]["attachment_id"] for e in events[:-1]}, {number})
                self.assertEqual(self.finished(client, job_id),
                                 job_info(job_id, line, state, int(code), hint="fg"))
                merged = output(job_id, "name? got bob\r\n30 100\r\n")
                self.assertEqual((client.eval(f":out {job_id}"), client.eval(f":err {job_id}")),
                                 (merged, merged))
                self.assertEqual(client.eval(f":fg {job_id}"),
                                 err("job_not_running", f"job `{job_id}` is not running"))
        self.assertEqual(client.eval(":pty off"), ok("EvalText", {"text": "pty off"}))
        self.assertEqual(client.eval("true"), ok("JobCreated", job_created("J3")))

    def test_control_passes_between_clients(self):
        daemon = self.daemon({"pty": True})
        a, b, c = (self.handshaken(daemon) for _ in range(3))
        self.assertEqual(a.eval("stty -echo; echo ready; cat"),
                         ok("JobCreated", job_created("J1", "fg")))
        self.wait_output(a, "J1", "ready\r\n")
        attached = {"id": "J1", "role": "observer", "control_available": False,
                    "snapshot": b64(b"ready\r\n"), "snapshot_truncated": False}
        not_controller = err("not_controller", "this client does not control job `J1`")
        role = lambda n, name, free: ok("FgRoleChanged", {  # noqa: E731
            "id": "J1", "attachment_id": n, "role": name, "control_available": free})
        control = lambda n, free: {"FgControlChanged": {  # noqa: E731
            "id": "J1", "attachment_id": n, "control_available": free}}
        typed = lambda n: fg_output("J1", n, b"hi\r\n")  # noqa: E731
        later = dict(attached, snapshot=b64(b"ready\r\nhi\r\n"))
        steps = [  # client, request, reply, events that each client then gets (a, b, c)
            (a, ":fg J1", ok("FgAttached", dict(attached, attachment_id=1, role="controller")),
             [], [], []),
            (b, ":watch J1", ok("FgAttached", dict(attached, attachment_id=2)), [], [], []),
            (b, {"FgClaimControl": {}},
             err("control_busy", "another client controls job `J1`"), [], [], []),
            (b, {"FgInput": {"data": b64(b"no\r")}}, not_controller, [], [], []),
            (b, {"FgResize": {"cols": 10, "rows": 5}}, not_controller, [], [], []),
            (a, {"FgInput": {"data": b64(b"hi\r")}}, ok("Ack", {}), [typed(1)], [typed(2)], []),
            (a, {"FgReleaseControl": {}}, role(1, "observer", True), [], [control(2, True)], []),
            (a, {"FgReleaseControl": {}}, not_controller, [], [], []),
            (b, {"FgClaimControl": {}}, role(2, "controller", False), [control(1, False)], [],
             []),
            (b, {"FgClaimControl": {}}, role(2, "controller", False), [], [], []),
            (c, {"FgWatch": {"id": "J1"}}, ok("FgAttached", dict(later, attachment_id=3)),
             [], [], []),
            (b, {"FgDetach": {}}, ok("Ack", {}), [control(1, True)],
             [fg_exited("J1", 2, "detached")], [control(3, True)]),
            (b, {"FgInput": {"data": ""}},
             err("not_attached", "this connection is not attached to a foreground job"),
             [], [], []),
            (a, ":fg J1", ok("FgAttached", dict(later, attachment_id=4, role="controller")),
             [fg_exited("J1", 1, "detached")], [], [control(3, False)]),
            (a, ":kill J1", ok("Ack", {}), [fg_exited("J1", 4, "killed")], [],
             [fg_exited("J1", 3, "killed")]),
        ]
        for i, (client, request, reply, *events) in enumerate(steps):
            with self.subTest(step=i, request=request):
                if isinstance(request, str):
                    self.assertEqual(client.eval(request), reply)
                else:
                    self.assertEqual(client.request(request), reply)
                for who, expected in zip((a, b, c), events):
                    self.assertEqual(self.next_events(who, len(expected)), expected)
        for client in (a, b, c):
            self.assertEqual(client.events + [m[1] for m in read_all(client)], [])

    def test_refusals(self):
        daemon = self.daemon()
        client = self.handshaken(daemon)
        self.assertEqual(client.eval("sleep 30"), ok("JobCreated", job_created("J1")))
        self.addCleanup(client.eval, ":kill J1")
        not_attached = err("not_attached", "this connection is not attached to a foreground job")
        cases = [
            (":fg J1", err("not_foreground", "job `J1` does not run in a pseudo-terminal")),
            ({"FgWatch": {"id": "J1"}},
             err("not_foreground", "job `J1` does not run in a pseudo-terminal")),
            (":fg J9", err("job_not_found", "job `J9` not found")),
            ({"FgAttach": {"id": "J9"}}, err("job_not_found", "job `J9` not found")),
            (":fg", err("invalid_command", "usage: :fg J<n>")),
            (":watch J1 J2", err("invalid_command", "usage: :watch J<n>")),
            (":pty maybe", err("invalid_command", "usage: :pty [on|off|status]")),
            ({"FgInput": {"data": "aGk="}}, not_attached),
            ({"FgResize": {"cols": 80, "rows": 24}}, not_attached),
            ({"FgClaimControl": {}}, not_attached),
            ({"FgReleaseControl": {}}, not_attached),
            ({"FgDetach": {}}, not_attached),
        ]
        for request, reply in cases:
            with self.subTest(request=request):
                if isinstance(request, str):
                    self.assertEqual(client.eval(request), reply)
                else:
                    self.assertEqual(client.request(request), reply)


def frame(body):
    return len(body).to_bytes(4, "big") + body


def merge_text_chunks(events):
    """Joins consecutive OutputChunk events of one job and stream: where the output of two
    writes is cut depends on timing."""
    merged = []
    for event in events:
        chunk, last = event.get("OutputChunk"), merged[-1].get("OutputChunk") if merged else None
        if chunk and last and (chunk["id"], chunk["stream"]) == (last["id"], last["stream"]):
            last["data"] += chunk["data"]
        else:
            merged.append(event)
    return merged


def job_created(job_id, hint="stream"):
    return {"job_id": job_id, "start_scope": None, "open_hint": hint, "chain_id": None,
            "chain_index": None, "chain_total": None, "warnings": []}


def job_created_event(job_id, pipeline, hint="stream"):
    return {"JobCreated": {"job_id": job_id, "pipeline": pipeline, "start_scope": None,
                           "open_hint": hint, "chain_id": None, "chain_index": None,
                           "chain_total": None}}


def state_changed(job_id, state):
    return {"JobStateChanged": {"job_id": job_id, "old_state": "Running", "new_state": state,
                                "end_scope": None, "chain_id": None, "chain_index": None}}


def job_info(job_id, pipeline, status, exit_code=None, hint="stream"):
    return {"id": job_id, "status": status, "pipeline": pipeline, "exit_code": exit_code,
            "start_scope": None, "end_scope": None, "open_hint": hint, "chain_id": None,
            "chain_index": None, "chain_total": None}


def cron_info(cron_id, schedule, command, status="scheduled"):
    return {"id": cron_id, "schedule": schedule, "command": command, "status": status}


def output(job_id, data, truncated=False):
    return ok("Output", {"id": job_id, "data": data, "truncated": truncated, "encoding": "utf8"})


def stream_bytes(events):
    """The bytes of each stream that OutputChunk and OutputChunkBinary events carry."""
    out = {"stdout": b"", "stderr": b""}
    for event in events:
        if "OutputChunk" in event:
            out[event["OutputChunk"]["stream"]] += event["OutputChunk"]["data"].encode()
        elif "OutputChunkBinary" in event:
            chunk = event["OutputChunkBinary"]
            out[chunk["stream"]] += base64.b64decode(chunk["base64"])
    return out


def read_pid(sock):
    with open(sock + ".pid") as f:
        return int(f.read())


def ended(pid):
    """The process has exited; a zombie that its parent has yet to reap counts."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rpartition(")")[2].split()[0] == "Z"
    except FileNotFoundError:
        return True


# A listener on the socket of argv[1] that is not the stand-in. Words after it: "pong" answers
# each request frame with a Pong as a daemon does (else it greets in another protocol and
# hangs up), "nobody" listens as uid 65534 (bound before, so in a directory of ours),
# "stubborn" ignores SIGTERM.
BYSTANDER = """
import json, os, signal, socket, sys, threading
path, how = sys.argv[1], sys.argv[2:]
if "stubborn" in how:
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(path)
if "nobody" in how:
    os.setresuid(65534, 65534, 65534)
listener.listen()
print("listening", flush=True)

def serve(conn):
    with conn:
        if "pong" not in how:
            conn.sendall(b"220 a mail service\\r\\n")
            return
        while len(head := conn.recv(4, socket.MSG_WAITALL)) == 4:
            request = json.loads(conn.recv(int.from_bytes(head, "big"), socket.MSG_WAITALL))
            body = json.dumps({"type": "response", "id": request["id"],
                               "payload": {"Ok": {"Pong": {"version": "0.1.1"}}}}).encode()
            conn.sendall(len(body).to_bytes(4, "big") + body)

def serve_quietly(conn):
    try:
        serve(conn)
    except OSError:  # the other end left first
        pass

while True:
    threading.Thread(target=serve_quietly, args=(listener.accept()[0],), daemon=True).start()
"""


def read_all(client, wanted=0):
    """Reads raw frames until the daemon closes or, once `wanted` items have come, stays silent
    for a moment; each frame as ("response", id, payload), ("event", payload) or ("raw", body)
    when it is not JSON (body None for a frame cut short), and "closed" at the end of the
    stream. The items up to `wanted` are waited for with the long deadline, so that a loaded
    machine's slow answer is not taken for silence."""
    out = []
    try:
        while True:
            client.sock.settimeout(WAIT if len(out) < wanted else 0.5)
            head = client.read_exact(4)
            if head is None:
                return out + ["closed"]
            body = client.read_exact(int.from_bytes(head, "big"))
            if body is None:
                return out + [("raw", None)]
            try:
                message = json.loads(body)
            except ValueError:
                out.append(("raw", body))
                continue
            if message["type"] == "response":
                out.append(("response", message["id"], message["payload"]))
            else:
                out.append(("event", message["payload"]))
    except TimeoutError:
        return out
    finally:
        client.sock.settimeout(WAIT)


class PipeSocket:
    """The two pipes of a child process, seen as the socket a FrameClient wants."""

    def __init__(self, proc):
        self.proc = proc

    def settimeout(self, timeout):
        pass

    def sendall(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def recv(self, size):
        return os.read(self.proc.stdout.fileno(), size)

    def close(self):
        pass


if __name__ == "__main__":
    unittest.main()
