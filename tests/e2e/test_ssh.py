"""The ssh road of kov-client through a fake `ssh` that runs the remote command locally: the
arguments ssh gets, commands over the stand-in daemon's gateway, every diagnosed failure, the
display of destinations that need quoting, and the ssh child ending with the client."""

import json
import os
import unittest

from kovtest import SandboxTest, program
from standin import FAKE_SSH_DIR, StandIn, fg_exited, fg_output

CLIENT = program("kov-client")
KOVD = program("kovd")


def toml_string(text):
    return json.dumps(text)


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
