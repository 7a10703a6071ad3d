"""kov-client and kov against hostile peers, files and environments: a daemon whose texts carry
terminal control sequences, one that floods the script runner with other scripts' finishes, ssh
peers that never answer while the client is ended by a signal, files that are not regular files
or are too large, and discovery variables built to amplify."""

import json
import os
import resource
import signal
import subprocess
import sys
import time
import unittest

from hostile_peer import HOSTILE
from kovtest import WAIT, SandboxTest, address_sanitized, error, kill_quietly, program
from standin import FAKE_SSH_DIR, default_socket, socket_answers

CLIENT = program("kov-client")
KOV = program("kov")
PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hostile_peer.py")

# HOSTILE as the clients show it in plain text.
SHOWN = "\\u{1b}]0;pwned\\u{7}\\u{1b}[2J\\r\\u{1b}[KError: forged\\u{7f}\\u{9b}31m"
# Bytes that must never reach a terminal from a peer: ESC, BEL, CR, DEL, C1 CSI as UTF-8.
RAW_CONTROLS = [b"\x1b", b"\x07", b"\r", b"\x7f", b"\xc2\x9b"]


class HostilePeer:
    """hostile_peer.py serving a mode on a Unix socket for the length of a `with` block."""

    def __init__(self, socket_path, mode, arg=None):
        self.argv = [sys.executable, PEER, "--socket", socket_path, mode] + ([arg] if arg else [])
        self.socket_path = socket_path

    def __enter__(self):
        self.proc = subprocess.Popen(self.argv, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + WAIT
        while not socket_answers(self.socket_path):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("the hostile peer did not listen")
            time.sleep(0.01)
        return self

    def __exit__(self, *exc):
        self.proc.kill()
        self.proc.wait()


class HostileTest(SandboxTest):
    def peer(self, mode, arg=None):
        return HostilePeer(default_socket(self.box), mode, arg)

    def client(self, *args, env=None, timeout=WAIT):
        return self.box.run([CLIENT, *args], env=env, timeout=timeout)

    def assertNoRawControls(self, data):
        for control in RAW_CONTROLS:
            self.assertNotIn(control, data)

    def use_ssh_profile(self, gateway_command):
        self.box.write_config("\n".join([
            "[transport]", 'default_profile = "remote"', "[transport.profiles.remote]",
            'transport = "ssh"', 'destination = "devbox"',
            f"gateway_command = {json.dumps(gateway_command)}"]) + "\n")
        return {"PATH": f"{FAKE_SSH_DIR}:/usr/bin:/bin"}

    def test_daemon_text_is_shown_escaped(self):
        self.box.write_file("x.kov", "echo hi\n")
        warning = (f"kov: warning: kovd is running a different version (kovd=0.9{SHOWN}, "
                   "kov=0.1.1).\n")
        with self.peer("escapes"):
            listed = self.client("session", "list")
            info = self.client("session", "info", "s")
            run = self.client("run", "x.kov")
            as_json = self.client("session", "list", "--json")
        self.assertRun(listed, code=0,
                       stdout=f"  evil{SHOWN} id{SHOWN} ready_durable lifecycle=active clients=1 "
                              "restart_safe=yes\n")
        for result in (listed, info, run):
            self.assertTrue(result.stderr.startswith(warning.encode()), result.stderr)
            self.assertNoRawControls(result.stdout + result.stderr)
        self.assertRun(info, code=1, stdout="")
        self.assertIn(f" [code{SHOWN}]: message{SHOWN}\n".encode(), info.stderr)
        self.assertTrue(info.stderr.endswith(
            f"Error: daemon error while inspect session [code{SHOWN}]: message{SHOWN}\n".encode()),
            info.stderr)
        self.assertRun(run, code=1, stdout="")
        self.assertTrue(run.stderr.endswith(
            f"Error: kov run failed [code{SHOWN}]: message{SHOWN}\n".encode()), run.stderr)
        # JSON output escapes in its own way and stays as it was.
        self.assertEqual(json.loads(as_json.stdout)[0]["name"], "evil" + HOSTILE)
        self.assertIn(b'"evil\\u001b]0;pwned\\u0007', as_json.stdout)

    def test_ssh_error_output_is_shown_escaped(self):
        env = self.use_ssh_profile("kovd gateway --stdio")
        env.update({"FAKE_SSH_STDERR": f"\n{HOSTILE}\nsecond line\n", "FAKE_SSH_EXIT": "255"})
        result = self.client("session", "list", env=env)
        self.assertRun(result, code=1, stdout="", stderr=(
            "Error: client profile `remote` failed to connect via `ssh devbox 'kovd gateway "
            f"--stdio'`: {SHOWN}\nsecond line\n"))

    def test_flood_of_other_scripts_finishes_keeps_memory_flat(self):
        self.box.write_file("x.kov", "echo hi\n")
        peak = {}
        for count in (1000, 1000000):
            with self.peer("flood", str(count)):
                proc = subprocess.Popen([CLIENT, "run", self.box.path("x.kov")], env=self.box.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                out, err = proc.stdout.read(), proc.stderr.read()
                proc.stdout.close()
                proc.stderr.close()
                _, status, usage = os.wait4(proc.pid, 0)
                proc.returncode = os.waitstatus_to_exitcode(status)
            self.assertEqual((proc.returncode, out, err), (7, b"", b""))
            peak[count] = usage.ru_maxrss  # KiB
        if not address_sanitized("kov-client"):
            # Kept, a million finishes would take some 70 MiB.
            self.assertLess(peak[1000000] - peak[1000], 8 * 1024, peak)

    def test_ssh_child_of_a_silent_or_slow_peer_ends_with_the_client(self):
        for mode in ("silent", "slow"):
            for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
                with self.subTest(mode=mode, signal=signal_number.name):
                    pid_file = self.box.path(f"ssh-{mode}-{signal_number}.pid")
                    env = self.use_ssh_profile(
                        f"echo $$ > {pid_file}; exec {sys.executable} {PEER} --stdio {mode} 30")
                    proc = subprocess.Popen([CLIENT, "session", "list"],
                                            env=dict(self.box.env, **env),
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    ssh_pid = self.wait_for_pid(pid_file)
                    self.addCleanup(kill_quietly, ssh_pid)
                    time.sleep(0.2)  # the handshake is on its way (or not yet: either holds)
                    proc.send_signal(signal_number)
                    self.assertEqual(proc.wait(timeout=WAIT), -signal_number)
                    self.assertGone(ssh_pid)

    def wait_for_pid(self, path):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            try:
                with open(path) as f:
                    return int(f.read())
            except (OSError, ValueError):
                time.sleep(0.01)
        self.fail(f"no pid in {path}")

    def test_special_and_oversized_files_are_refused(self):
        home = self.box.home
        os.makedirs(os.path.join(home, ".ssh"))
        host_file = self.box.path("hosts")
        fixtures = {
            "not a regular file (a FIFO)": lambda path: os.mkfifo(path),
            "not a regular file (a character device)": lambda path: os.symlink("/dev/zero", path),
            "file is larger than 16777216 bytes": make_sparse_file,
        }
        discovery = "[transport.discovery]\nenv_hostfiles = ['HOSTS']\n"
        resolve = "auto-detect SSH profiles while resolving unknown client transport profile `gpu1`"
        readers = [
            # (the file, the configuration to write first, argv, extra environment, the chain)
            (self.box.config_path(), None, [CLIENT, "target", "list"], {},
             [f"read config {self.box.config_path()}"]),
            (self.box.config_path(), None, [KOV, "anything"], {},
             [f"read config {self.box.config_path()}"]),
            (os.path.join(home, ".ssh", "config"), "", [CLIENT, "target", "resolve", "gpu1"], {},
             [resolve, f"read config {home}/.ssh/config"]),
            (host_file, discovery, [CLIENT, "target", "resolve", "gpu1"], {"HOSTS": host_file},
             [resolve, f"read config {host_file}"]),
            (self.box.path("s.kov"), None, [CLIENT, "run", "s.kov"], {},
             ["read .kov script `s.kov`"]),
        ]
        for path, config, argv, env, chain in readers:
            for cause, make in fixtures.items():
                with self.subTest(file=path, cause=cause):
                    if config is not None:
                        self.box.write_config(config)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    make(path)
                    # A reader that waits for a writer of the FIFO or reads /dev/zero without
                    # end runs into the timeout.
                    result = self.box.run(argv, env=env)
                    self.assertRun(result, stdout="", code=1, stderr=error(*chain, cause))
                    os.remove(path)
                    if config is not None:
                        os.remove(self.box.config_path())

    def test_discovery_amplification_is_bounded(self):
        self.box.write_config("[transport.discovery]\nenv_bracket_ranges = ['WIDE', 'MANY']\n")
        env = {"WIDE": "h[" + "0" * 65535 + "-4096]", "MANY": "n[" + "0-4096," * 9000 + "]"}
        # The client's own processor time (a loaded machine stretches only the wall time): some
        # 0.05 s, 0.4 s under the sanitizers; the names unbounded would be 37 million.
        started = children_cpu_seconds()
        result = self.box.run([CLIENT, "target", "list", "--json"], env=env)
        self.assertLess(children_cpu_seconds() - started, 10)
        self.assertRun(result, stderr="", code=0)
        names = [p["name"] for p in json.loads(result.stdout)["profiles"]]
        self.assertEqual(len(names), 1 + 4096)
        self.assertEqual(names[:3], ["local", "n0000", "n0001"])
        self.assertFalse([n for n in names if n.startswith("h")])


def children_cpu_seconds():
    """Processor time (user and system) of the child processes waited for so far."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def make_sparse_file(path):
    with open(path, "wb") as f:
        f.truncate(16 * 1024 * 1024 + 1)


if __name__ == "__main__":
    unittest.main()
