"""The ssh road of kov-client through a fake `ssh` that runs the remote command locally: the
arguments ssh gets, commands over the stand-in daemon's gateway, a stream of hundreds of
megabytes, every diagnosed failure, the display of destinations that need quoting, and the ssh
child ending with the client."""

import json
import os
import signal
import subprocess
import threading
import unittest

from kovtest import WAIT, SandboxTest, program
from standin import FAKE_SSH_DIR, StandIn, fg_exited, fg_output

CLIENT = program("kov-client")
KOVD = program("kovd")
# The size of the streams through the gateway.
STREAM_BYTES = 256 << 20


def toml_string(text):
    return json.dumps(text)


def compare_streams(got, expected, start=0, limit=None, block=1 << 20):
    """Reads both streams in blocks to their ends, or until the offset `limit`; `start` is the
    offset of their first bytes (what was compared before). Returns the offset reached and, at
    the first block that differs, where and how it differs (else None)."""
    offset = start
    while limit is None or offset < limit:
        ours, theirs = got.read(block), expected.read(block)
        if ours != theirs:
            at = next((i for i, (a, b) in enumerate(zip(ours, theirs)) if a != b),
                      min(len(ours), len(theirs)))
            return offset + at, (f"the output differs at byte {offset + at} (a block of "
                                 f"{len(ours)} bytes there, {len(theirs)} expected)")
        if not ours:
            break
        offset += len(ours)
    return offset, None


class SshTest(SandboxTest):
    def setUp(self):
        super().setUp()
        self.ssh_log = self.box.path("ssh.log")
        self.ssh_env = {"PATH": f"{FAKE_SSH_DIR}:/usr/bin:/bin", "FAKE_SSH_LOG": self.ssh_log}

    def use_profile(self, destination="devbox", gateway_command=None, start_command=None,
                    socket_path=None):
        """Makes the ssh profile `remote` the default; its gateway reaches socket_path (the
        sandbox's default socket) unless another gateway command is given."""
        if gateway_command is None:
            gateway_command = self.gateway(socket_path)
        lines = ["[transport]", 'default_profile = "remote"', "[transport.profiles.remote]",
                 'transport = "ssh"', f"destination = {toml_string(destination)}",
                 f"gateway_command = {toml_string(gateway_command)}"]
        if start_command is not None:
            lines.append(f"start_command = {toml_string(start_command)}")
        self.box.write_config("\n".join(lines) + "\n")
        return gateway_command

    def gateway(self, socket_path=None):
        socket_path = socket_path or os.path.join(self.box.runtime_dir, "kov-shell", "kovd.sock")
        return f"{KOVD} gateway --stdio --socket {socket_path}"

    def client(self, *args, env=None):
        return self.box.run([CLIENT, *args], env=dict(self.ssh_env, **(env or {})))

    def ssh_calls(self):
        with open(self.ssh_log) as f:
            return [json.loads(line) for line in f]

    def test_commands_run_through_the_gateway(self):
        gateway = self.use_profile()
        scenario = {"fg": {"attachment": {"attachment_id": 2, "snapshot": "aGk="},
                           "events": [fg_output("J1", 2, b" there"), fg_exited("J1", 2, "done")]}}
        with StandIn(self.box, scenario=scenario) as daemon:
            watch = self.client("fg", "watch", "J1")
            sessions = self.client("session", "list")
            payloads = daemon.payloads()
        self.assertRun(watch, code=0, stdout="hi there",
                       stderr="watching J1 attachment=2 role=observer control_available=true "
                              "snapshot_truncated=false\n"
                              "foreground job J1 attachment=2 exited: done\n")
        self.assertRun(sessions, code=0, stderr="")
        # ssh gets the destination and the whole gateway command, one argument each.
        self.assertEqual(self.ssh_calls(), [["devbox", gateway], ["devbox", gateway]])
        # No local version check on this road: handshake, validation, the command's request.
        self.assertEqual([name for _, name in payloads],
                         ["Handshake", "Ping", "FgWatch", "Handshake", "Ping", "ListSessions"])

    def test_a_stream_of_hundreds_of_megabytes_arrives_whole(self):
        # `yes` output (every third byte on the wire is part of an escape), then numbered lines
        # that show any piece lost, repeated or out of order; the script's exit code after. On
        # the way, a hang-up reaches the client's process group: started with it ignored (as
        # under nohup), the client keeps it ignored for its ssh child too, which would otherwise
        # end and leave the client an early end of stream.
        self.use_profile()
        job = f"yes | head -c {STREAM_BYTES // 2}; seq {STREAM_BYTES // 16}; exit 3"
        received, code, errors = self.stream_through_gateway(job, hang_up=True)
        self.assertGreaterEqual(received, STREAM_BYTES)
        self.assertEqual((code, errors), (3, b""))

    def test_a_gateway_whose_output_does_not_block_relays_a_stream_whole(self):
        # The gateway's standard output is whatever its launcher left it: a pipe that is full
        # when the client is busy is waited on, not taken as the end of the stream.
        make_output_non_blocking = ("import fcntl, os, sys; "
                                    "fcntl.fcntl(1, fcntl.F_SETFL, os.O_NONBLOCK); "
                                    "os.execv(sys.argv[1], sys.argv[1:])")
        gateway = f"python3 -c '{make_output_non_blocking}' {self.gateway()}"
        self.use_profile(gateway_command=gateway)
        received, code, errors = self.stream_through_gateway(f"seq {STREAM_BYTES // 64}")
        self.assertGreater(received, STREAM_BYTES // 16)
        self.assertEqual((code, errors), (0, b""))

    def stream_through_gateway(self, job, hang_up=False):
        """Runs a script of one job through the gateway and compares the client's standard output
        with the job's own output, run here. Returns the bytes received, the client's exit status
        and its standard error."""
        script = self.box.write_file("stream.kov", job + "\n")
        ignore_hang_up = lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN)
        with StandIn(self.box), open(self.box.path("client.err"), "w+b") as errors:
            client = subprocess.Popen([CLIENT, "run", script], cwd=self.box.root,
                                      env=dict(self.box.env, KOV_LOG="", **self.ssh_env),
                                      stdout=subprocess.PIPE, stderr=errors,
                                      start_new_session=True, preexec_fn=ignore_hang_up)
            expected = subprocess.Popen(["/bin/sh", "-c", job], stdout=subprocess.PIPE)
            # A client that stalls is ended, and the comparison fails where it stopped.
            watchdog = threading.Timer(4 * WAIT, client.kill)
            watchdog.start()
            try:
                received, difference = 0, None
                if hang_up:
                    received, difference = compare_streams(client.stdout, expected.stdout,
                                                           limit=1 << 20)
                    os.killpg(client.pid, signal.SIGHUP)
                if difference is None:
                    received, difference = compare_streams(client.stdout, expected.stdout,
                                                           start=received)
            finally:
                watchdog.cancel()
                client.kill()
                expected.kill()
                code = client.wait()
                expected.wait()
            errors.seek(0)
            stderr = errors.read()
        if difference is not None:
            self.fail(f"{difference}; the client ended with status {code}, stderr={stderr!r}")
        return received, code, stderr


    def test_remote_daemon_of_another_version_is_only_warned_about(self):
        self.use_profile()
        scenario = {"pong": {"version": "0.1.0 "},
                    "fg": {"attachment": {"attachment_id": 1}, "events": [fg_exited("J1", 1, "")]}}
        warning = ("kov: warning: kovd is running a different version (kovd=0.1.0 , kov=0.1.1).\n"
                   "  Restart it to pick up the new binary:  `kovd restart`\n"
                   "  Or self-update + restart:              `kovd upgrade`\n"
                   "  Suppress this check with KOV_NO_VERSION_CHECK=1.\n")
        watching = ("watching J1 attachment=1 role=observer control_available=true "
                    "snapshot_truncated=false\nforeground job J1 attachment=1 exited: \n")
        with StandIn(self.box, scenario=scenario) as daemon:
            warned = self.client("fg", "watch", "J1")
            quiet = self.client("fg", "watch", "J1", env={"KOV_NO_VERSION_CHECK": "yes"})
            payloads = [name for _, name in daemon.payloads()]
        self.assertRun(warned, code=0, stdout="", stderr=warning + watching)
        self.assertRun(quiet, code=0, stdout="", stderr=watching)
        # The remote daemon is never restarted.
        self.assertEqual(payloads, ["Handshake", "Ping", "FgWatch"] * 2)

    def test_destination_with_spaces_is_one_argument_and_shown_quoted(self):
        gateway = self.use_profile(destination="dev box")
        failed = self.client("fg", "watch", "J1", env={
            "FAKE_SSH_STDERR": "ssh: Could not resolve hostname dev box: Name or service not "
                               "known\r\n",
            "FAKE_SSH_EXIT": "255"})
        self.assertRun(failed, code=1, stdout="", stderr=(
            f"Error: client profile `remote` failed to connect via `ssh 'dev box' '{gateway}'`: "
            "ssh: Could not resolve hostname dev box: Name or service not known\n"))
        with StandIn(self.box):
            self.assertRun(self.client("session", "list"), code=0, stderr="")
        self.assertEqual(self.ssh_calls(), [["dev box", gateway], ["dev box", gateway]])

    def test_failure_without_error_output_reports_the_failure_itself(self):
        gateway = self.use_profile()
        result = self.client("fg", "watch", "J1", env={"FAKE_SSH_EXIT": "255"})
        prefix = f"Error: client profile `remote` failed to connect via `ssh devbox '{gateway}'`: "
        # ssh is gone before the client reads (or, rarely, before it writes) the handshake.
        self.assertIn(result.stderr.decode(), [
            prefix + "read length prefix: early eof\n",
            prefix + "write to socket: Broken pipe (os error 32)\n"])
        self.assertRun(result, code=1, stdout="")

    def test_failed_validation_is_diagnosed_and_ends_the_ssh_child(self):
        pid_file = self.box.path("ssh.pid")
        # Without being killed, the ssh child would outlive the gateway by 30 seconds.
        gateway = self.use_profile(
            gateway_command=f"echo $$ > {pid_file}; {self.gateway()}; exec sleep 30")
        with StandIn(self.box, scenario={"pong": {"protocol_version": 1}}):
            result = self.client("session", "list")
        self.assertRun(result, code=1, stdout="", stderr=(
            f"Error: client profile `remote` failed to connect via `ssh devbox '{gateway}'`: "
            "daemon IPC protocol version 1 is older than required 2; upgrade/restart kovd\n"))
        with open(pid_file) as f:
            self.assertGone(int(f.read()))

    def test_ssh_child_ends_with_the_client(self):
        pid_file = self.box.path("ssh.pid")
        self.use_profile(gateway_command=f"echo $$ > {pid_file}; {self.gateway()}; exec sleep 30")
        scenario = {"fg": {"attachment": {"attachment_id": 1},
                           "events": [fg_exited("J1", 1, "done")]}}
        with StandIn(self.box, scenario=scenario):
            self.assertRun(self.client("fg", "watch", "J1", "--jsonl"), code=0, stderr="")
            with open(pid_file) as f:
                self.assertGone(int(f.read()))

    def test_unavailable_remote_daemon(self):
        missing = self.box.path("no-daemon.sock")
        gateway = self.use_profile(socket_path=missing, start_command="kovd start --socket '/s'")
        result = self.client("session", "list")
        self.assertRun(result, code=1, stdout="", stderr=(
            f"Error: client profile `remote` reached `ssh devbox '{gateway}'` but the remote kov "
            "daemon is unavailable. Start it explicitly with "
            "`ssh devbox 'kovd start --socket '\\''/s'\\'''` (or log in and run "
            "`kovd start --socket '/s'`) and retry. Remote error: kovd gateway: daemon socket not "
            f"found: {missing}\n"))

    def test_unavailable_daemon_is_recognised_in_any_letter_case(self):
        self.use_profile(gateway_command="kovd gateway --stdio")
        result = self.client("fg", "watch", "J1", env={
            "FAKE_SSH_STDERR": "\n  gateway: Daemon Socket Refused The Connection (code 7)\n\n",
            "FAKE_SSH_EXIT": "1"})
        self.assertRun(result, code=1, stdout="", stderr=(
            "Error: client profile `remote` reached `ssh devbox 'kovd gateway --stdio'` but the "
            "remote kov daemon is unavailable. Start it explicitly with `ssh devbox 'kovd start'` "
            "(or log in and run `kovd start`) and retry. Remote error: gateway: Daemon Socket "
            "Refused The Connection (code 7)\n"))

    def test_ssh_not_on_the_search_path(self):
        self.use_profile(gateway_command="kovd gateway --stdio")
        empty = self.box.path("empty-bin")
        os.makedirs(empty)
        self.box.write_file("not-executable/ssh", "#!/bin/sh\n", mode=0o644)
        for path in (empty, f"{empty}:{self.box.path('not-executable')}"):
            with self.subTest(path=path):
                self.assertRun(self.client("fg", "watch", "J1", env={"PATH": path}), code=1,
                               stdout="", stderr=(
                                   "Error: spawn `ssh devbox 'kovd gateway --stdio'`\n\n"
                                   "Caused by:\n    No such file or directory (os error 2)\n"))


if __name__ == "__main__":
    unittest.main()
