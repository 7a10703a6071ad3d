"""kov-tui end to end: its command line, start-up against the stand-in, quitting, the prompt
history file and reconnection, in tmux."""

import os
import signal
import stat
import subprocess
import sys
import termios
import time
import unittest

from kovtest import WAIT, SandboxTest, kill_quietly, program, wait_until
from standin import FAKE_SSH_DIR, StandIn
from tuitest import DebugClient, TuiSession

ESC = b"\x1b"
MOUSE_ON = ESC + b"[?1000h" + ESC + b"[?1002h" + ESC + b"[?1003h" + ESC + b"[?1015h" + ESC + b"[?1006h"
MOUSE_OFF = ESC + b"[?1006l" + ESC + b"[?1015l" + ESC + b"[?1003l" + ESC + b"[?1002l" + ESC + b"[?1000l"
SET_UP = [ESC + b"[?1049h", ESC + b"[?2004h", ESC + b"[>1u", MOUSE_ON]
TEAR_DOWN = [MOUSE_OFF, ESC + b"[?2004l", ESC + b"[<1u", ESC + b"[?1049l"]

USAGE_HEAD = "kov-tui 0.1.1\n\nUsage:\n"

# Runs the program named by its arguments in a process group of its own in the foreground of the
# terminal, and waits for it to end, taking no part in its stops: a stop ends with the continue
# that follows, whoever sends it.
FOREGROUND_GROUP = """
import os, signal, sys
child = os.fork()
if child == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
_, status = os.waitpid(child, 0)
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
os.tcsetpgrp(0, os.getpgrp())
sys.exit(os.waitstatus_to_exitcode(status))
"""


class CommandLineTest(SandboxTest):
    def tui(self, *args, env=None):
        return self.box.run([program("kov-tui"), *args], env=env)

    def test_usage_and_version(self):
        for args in (["--help"], ["-h"], ["help"], ["stray", "--help"],
                     ["--session", "", "help"]):
            with self.subTest(args=args):
                result = self.tui(*args)
                self.assertRun(result, stderr="", code=0)
                self.assertTrue(result.stdout.startswith(USAGE_HEAD.encode()))
                self.assertEqual(len(result.stdout), 984)
        for args in (["--version"], ["-V"], ["version"]):
            with self.subTest(args=args):
                self.assertRun(self.tui(*args), stdout="kov-tui 0.1.1\n", stderr="", code=0)

    def test_option_and_environment_errors(self):
        cases = [
            (["--help", "x"], {}, "`kov-tui help` does not accept extra arguments"),
            (["--session"], {}, "`--session` requires a name or id"),
            (["--session", "a", "--session", "b"], {}, "`--session` may only be specified once"),
            (["--debug-socket"], {}, "`--debug-socket` requires a path"),
            (["--session", " a"], {}, "--session must not have leading or trailing whitespace"),
            ([], {"KOV_SESSION": ""}, "KOV_SESSION must not be empty"),
            ([], {"KOV_SESSION": "s", "KOV_SESSION_REFRESH": "yes"},
             "KOV_SESSION_REFRESH must be one of: 1, true, 0, false"),
            ([], {"KOV_SESSION_REFRESH": "1"},
             "session refresh requires `--session <name-or-id>` or KOV_SESSION"),
            (["--session", "s", "debug", "state"], {"KOV_TUI_DEBUG_SOCKET": "/x"},
             "session flags are only valid for the interactive TUI"),
            (["debug", "state"], {},
             "debug commands require `--socket <path>` or `KOV_TUI_DEBUG_SOCKET`"),
            (["debug", "--socket", "/x", "write-chars", ""], {},
             "`kov-tui debug write-chars` requires text"),
        ]
        for args, env, message in cases:
            with self.subTest(args=args, env=env):
                self.assertRun(self.tui(*args, env=env), stdout="", stderr=f"Error: {message}\n",
                               code=1)

    def test_errors_leave_the_terminal_alone(self):
        with TuiSession(self.box, args=["--session", "a", "--session", "b"]) as tui:
            self.assertEqual(tui.wait_exit(), 1)
            self.assertEqual(tui.stderr(), b"Error: `--session` may only be specified once\n")
            self.assertEqual(set(tui.flags().values()) - {0}, {1})  # only the cursor is on
            self.assertEqual(tui.flags()["cursor_flag"], 1)
            before, after = tui.line_settings()
            self.assertEqual(before, after)


    def test_ssh_target_without_ssh_on_the_search_path(self):
        self.box.write_config('[transport]\ndefault_profile = "lab"\n\n'
                              '[transport.profiles.lab]\ntransport = "ssh"\n'
                              'destination = "lab.example"\n')
        empty = self.box.path("empty")
        os.makedirs(empty)
        result = self.tui(env={"PATH": empty})
        self.assertRun(result, stdout="", code=1, stderr=(
            "Error: client profile `lab` uses `transport = \"ssh\"`, but OpenSSH `ssh` was not "
            "found in PATH. kov-shell phase 1 uses the system OpenSSH client. Install it (macOS: "
            "`brew install openssh`; Debian/Ubuntu: `sudo apt install openssh-client`; Fedora: "
            "`sudo dnf install openssh-clients`) or switch back to a unix transport profile.\n"))


class InterfaceTest(SandboxTest):
    """kov-tui in tmux against the stand-in on the sandbox's default socket."""

    def daemon(self, scenario=None):
        daemon = StandIn(self.box, scenario).start()
        self.addCleanup(daemon.stop)
        return daemon

    def session(self, *args, env=None, argv=None):
        tui = TuiSession(self.box, args=args, env=env, width=140, height=30, argv=argv).start()
        self.addCleanup(tui.stop)
        return tui

    def quit(self, tui):
        tui.type_text(":quit")
        tui.send_keys("Enter")
        self.assertEqual(tui.wait_exit(), 0, tui.stderr())

    def assertTerminalGivenBack(self, tui):
        flags = tui.flags()
        self.assertEqual(flags.pop("cursor_flag"), 1)
        self.assertEqual(set(flags.values()), {0}, flags)
        before, after = tui.line_settings()
        self.assertEqual(before, after)

    def assertInOrder(self, data, pieces):
        pos = 0
        for piece in pieces:
            found = data.find(piece, pos)
            self.assertNotEqual(found, -1, f"{piece!r} not found after byte {pos} in {data!r}")
            pos = found + len(piece)
        return pos

    def test_online_start_and_quit_give_the_terminal_back(self):
        daemon = self.daemon()
        tui = self.session()
        tui.wait_for("kovd:ok")
        self.assertEqual(tui.flags()["alternate_on"], 1)
        self.assertEqual([name for _, name in daemon.payloads()[:3]], ["Handshake", "Ping", "Ping"])
        self.quit(tui)
        self.assertTerminalGivenBack(tui)
        output = tui.output()
        end = self.assertInOrder(output, SET_UP + [b"kovd:ok"] + TEAR_DOWN)
        self.assertIn(output[end:], (b"", ESC + b"[?25h"))
        self.assertEqual(tui.stderr(), b"")

    def test_prompt_history_file(self):
        self.daemon()
        history = os.path.join(self.box.data_home, "kov-shell", "input-history.json")
        tui = self.session()
        tui.wait_for("kovd:ok")
        tui.type_text("echo hi")
        tui.send_keys("Enter")
        self.quit(tui)
        with open(history, "rb") as f:
            self.assertEqual(f.read(), b'["echo hi",":quit"]')
        self.assertEqual(stat.S_IMODE(os.stat(history).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(history)).st_mode), 0o700)

        again = self.session()
        again.wait_for("kovd:ok")
        again.send_keys("Up")
        again.wait_for(":quit")
        again.send_keys("Up")
        again.wait_for("echo hi")

    def test_online_start(self):
        daemon = self.daemon()
        tui = self.session()
        tui.wait_for("kovd:ok")
        self.assertEqual(tui.flags()["alternate_on"], 1)
        self.assertEqual([name for _, name in daemon.payloads()[:3]], ["Handshake", "Ping", "Ping"])
        self.assertInOrder(tui.wait_output(b"kovd:ok"), SET_UP + [b"kovd:ok"])
        self.assertEqual(tui.stderr(), b"")

    def test_a_terminating_signal_gives_the_terminal_back(self):
        self.daemon()
        tui = self.session()
        tui.wait_for("kovd:ok")
        tui.kill(signal.SIGTERM)
        self.assertEqual(tui.wait_exit(), 128 + signal.SIGTERM)
        self.assertTerminalGivenBack(tui)
        output = tui.output()
        end = self.assertInOrder(output, SET_UP + [b"kovd:ok"] + TEAR_DOWN)
        self.assertIn(output[end:], (b"", ESC + b"[?25h"))

    def test_signals_that_end_it_by_default_give_the_terminal_back(self):
        self.daemon()
        for number in (signal.SIGUSR1, signal.SIGALRM, signal.SIGXCPU, signal.SIGPWR,
                       signal.SIGRTMIN + 2):
            with self.subTest(signal=number):
                tui = self.session()
                tui.wait_for("kovd:ok")
                tui.kill(number)
                self.assertEqual(tui.wait_exit(), 128 + number)
                self.assertTerminalGivenBack(tui)
                self.assertInOrder(tui.output(), SET_UP + [b"kovd:ok"] + TEAR_DOWN)

    def test_a_stop_gives_the_terminal_back_and_a_continue_takes_it_again(self):
        """Under a shell with job control, a stop sent to kov-tui (SIGTSTP) gives the terminal
        back before it stops: main screen, no mouse reporting, cursor shown, the shell's line
        settings. `fg` takes the terminal again and draws the whole screen anew. A stop that
        cannot be caught (SIGSTOP) leaves the terminal as it is, but the continue takes it again
        all the same, also after the shell set its own line settings meanwhile."""
        self.daemon()
        go_on = self.box.path("go-on")
        # The shell runs kov-tui as a job and brings it back to the foreground, once the test
        # says so, for as long as it stops (status 148 by SIGTSTP, 147 by SIGSTOP).
        script = ('"$@"; s=$?; while [ $s -eq 148 ] || [ $s -eq 147 ]; do '
                  f'while [ ! -e {go_on} ]; do sleep 0.05; done; rm {go_on}; '
                  'fg > /dev/null; s=$?; done; exit $s')
        tui = self.session(argv=["sh", "-mc", script, "sh", program("kov-tui")])
        tui.wait_for("kovd:ok")
        shell = tui.pid()
        with open(f"/proc/{shell}/task/{shell}/children") as f:
            [pid] = [int(child) for child in f.read().split()]
        tty = os.open(tui.tmux("display-message", "-p", "-t", "main", "#{pane_tty}").strip(),
                      os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, tty)

        def stopped():
            with open(f"/proc/{pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "T"

        def raw():
            return termios.tcgetattr(tty)[3] & (termios.ICANON | termios.ECHO) == 0

        def flags_on():
            flags = tui.flags()
            return (flags["alternate_on"], flags["mouse_any_flag"], flags["mouse_sgr_flag"],
                    flags["cursor_flag"]) == (1, 1, 1, 0)

        def given_back():
            flags = tui.flags()
            return (flags.pop("cursor_flag") == 1 and set(flags.values()) == {0} and not raw())

        self.assertTrue(flags_on() and raw(), tui.flags())
        for stop in (signal.SIGTSTP, signal.SIGSTOP):
            with self.subTest(stop=stop.name):
                os.kill(pid, stop)
                wait_until(stopped, describe=lambda: "kov-tui did not stop")
                if stop == signal.SIGTSTP:
                    wait_until(given_back, describe=lambda: f"{tui.flags()} raw={raw()}")
                else:
                    self.assertTrue(flags_on() and raw(), tui.flags())
                    # The shell sets its own line settings while the job is stopped.
                    attributes = termios.tcgetattr(tty)
                    attributes[3] |= termios.ICANON | termios.ECHO
                    termios.tcsetattr(tty, termios.TCSANOW, attributes)
                with open(go_on, "w"):
                    pass
                wait_until(lambda: not stopped(), describe=lambda: "kov-tui was not continued")
                wait_until(lambda: flags_on() and raw(),
                           describe=lambda: f"{tui.flags()} raw={raw()}")
                # The whole screen is drawn again, and kov-tui answers keys as before.
                tui.wait_for("kovd:ok")
                typed = f"echo {stop.name}"
                tui.type_text(typed)
                tui.wait_for(typed)
                tui.send_keys(*["BSpace"] * len(typed))
        self.quit(tui)
        self.assertTerminalGivenBack(tui)

    def test_a_stop_that_a_continue_overtook_is_skipped(self):
        """A stop and a continue that both come before the run loop gets to them (here while
        `:restart` holds it) leave kov-tui running: it does not stop to wait for a continue that
        has already come."""
        self.daemon()
        restarting, go_on = self.box.path("restarting"), self.box.path("go-on")
        daemon_bin = self.box.write_file("bin/kovd", (
            f'#!/bin/sh\nif [ "$1" = restart ]; then touch {restarting}; '
            f'while [ ! -e {go_on} ]; do sleep 0.01; done; exit 1; fi\n'
            f'exec {program("kovd")} "$@"\n'), mode=0o755)
        tui = self.session(argv=[sys.executable, "-c", FOREGROUND_GROUP, program("kov-tui")],
                           env={"KOV_DAEMON_BIN": daemon_bin})
        tui.wait_for("kovd:ok")
        parent = tui.pid()
        with open(f"/proc/{parent}/task/{parent}/children") as f:
            [pid] = [int(child) for child in f.read().split()]

        tui.type_text(":restart")
        tui.send_keys("Enter")
        wait_until(lambda: os.path.exists(restarting))
        os.kill(pid, signal.SIGTSTP)
        time.sleep(0.1)  # noted by its handler while the run loop waits for the restart
        os.kill(pid, signal.SIGCONT)
        time.sleep(0.1)
        with open(go_on, "w"):
            pass
        time.sleep(0.5)
        with open(f"/proc/{pid}/stat") as f:
            self.assertNotEqual(f.read().rsplit(")", 1)[1].split()[0], "T", "kov-tui stopped")
        tui.wait_for("failed to restart daemon")
        # It goes on answering keys, and gives the terminal back at the end.
        tui.type_text("echo still here")
        tui.wait_for("echo still here")
        tui.send_keys(*["BSpace"] * len("echo still here"))
        self.quit(tui)
        self.assertTerminalGivenBack(tui)

    def test_kov_tui_ended_through_kov_gives_the_terminal_back(self):
        self.daemon()
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                tui = self.session(argv=[program("kov"), "tui"])
                tui.wait_for("kovd:ok")
                front = tui.pid()
                with open(f"/proc/{front}/task/{front}/children") as f:
                    [child] = [int(pid) for pid in f.read().split()]
                tui.kill(number)
                # kov-tui ends by the signal kov passed on, then kov by the same signal.
                self.assertEqual(tui.wait_exit(), 128 + number)
                self.assertGone(child)
                self.assertTerminalGivenBack(tui)
                self.assertInOrder(tui.output(), SET_UP + [b"kovd:ok"] + TEAR_DOWN)

    def test_a_save_past_the_file_size_limit_is_a_warning(self):
        self.daemon()
        history = os.path.join(self.box.data_home, "kov-shell", "input-history.json")
        stored = "[" + ",".join(f'"echo entry {i:05} ' + "x" * 40 + '"' for i in range(1100)) + "]"
        self.box.write_file(history, stored)
        self.assertGreater(len(stored), 60000)
        tui = self.session(argv=["prlimit", "--fsize=50000", program("kov-tui")])
        tui.wait_for("kovd:ok")
        tui.type_text("echo over the limit")
        tui.send_keys("Enter")
        tui.wait_for("over the limit")
        deadline = time.monotonic() + WAIT
        while b"failed to save prompt history" not in tui.stderr():
            self.assertLess(time.monotonic(), deadline, tui.stderr())
            time.sleep(0.05)
        self.assertIn(b"File too large", tui.stderr())
        self.assertTrue(tui.running())
        self.quit(tui)
        self.assertTerminalGivenBack(tui)
        with open(history) as f:
            self.assertEqual(f.read(), stored)
        self.assertEqual(os.listdir(os.path.dirname(history)), ["input-history.json"])

    def test_offline_start(self):
        tui = self.session(env={"KOV_DAEMON_BIN": "/nonexistent/kovd"})
        tui.wait_for("kovd:--")
        self.assertIn(b"kov: failed to auto-start kovd for ", tui.stderr())

    def test_named_session(self):
        self.daemon({"sessions": [{"name": "work"}]})
        tui = self.session("--session", "work")
        screen = tui.wait_for("kovd:ok")
        self.assertIn("session:work", screen.split("\n")[0])

    def test_unbound_session_ends_before_the_terminal_is_touched(self):
        self.daemon()
        tui = self.session("--session", "missing")
        self.assertEqual(tui.wait_exit(), 1)
        self.assertTrue(tui.stderr().startswith(
            b"Error: bind initial TUI connection to named session\n\nCaused by:\n"), tui.stderr())
        self.assertNotIn(ESC + b"[?1049h", tui.output())
        self.assertTerminalGivenBack(tui)

    def test_debug_socket_follows_the_run(self):
        self.daemon()
        path = self.box.path("debug", "tui.sock")
        tui = self.session("--debug-socket", path)
        tui.wait_for("kovd:ok")
        with DebugClient.connect(path) as debug:
            state = debug.wait_for_state(connected=True, terminal_width=140, terminal_height=30)
            self.assertEqual(state["input"], "")
            debug.write_chars("echo hi")
            debug.wait_for_state(input="echo hi")
            self.assertIn("echo hi", debug.wait_for("echo hi"))
            tui.resize(120, 40)
            debug.wait_for_state(terminal_width=120, terminal_height=40)
            # The same state through the program's own debug command.
            result = self.box.run([program("kov-tui"), "debug", "--socket", path, "state"])
            self.assertEqual(result.returncode, 0, result)
            self.assertIn(b'"input": "echo hi"', result.stdout)
            debug.send_keys("ctrl+u")
            debug.write_chars(":quit")
            debug.send_keys("enter")
            self.assertEqual(tui.wait_exit(), 0, tui.stderr())
        self.assertTerminalGivenBack(tui)

    def test_debug_server_that_cannot_start_ends_the_run(self):
        self.daemon()
        blocker = self.box.write_file("not-a-directory", "")
        tui = self.session("--debug-socket", os.path.join(blocker, "tui.sock"))
        self.assertEqual(tui.wait_exit(), 1)
        self.assertTrue(tui.stderr().startswith(
            b"Error: start debug control server\n\nCaused by:\n"), tui.stderr())
        self.assertTerminalGivenBack(tui)

    def test_history_without_a_location_warns_at_start_and_at_every_save(self):
        # One warning at start; once a submit changed the history, every event tries the save
        # again and warns again (the submits themselves at least).
        self.daemon()
        no_location = {"HOME": "", "XDG_DATA_HOME": "", "NO_COLOR": "1"}
        cause = ("error=HOME is not set; set HOME or XDG_DATA_HOME to resolve kov-tui history "
                 "path$")
        for log, quiet in ((None, False), ("", True)):
            with self.subTest(KOV_LOG=log):
                tui = self.session(env=dict(no_location, KOV_LOG=log))
                tui.wait_for("kovd:ok")
                for line in ("echo one", "echo two"):
                    tui.type_text(line)
                    tui.send_keys("Enter")
                    tui.wait_for(f"JOB > {line}")
                self.quit(tui)
                lines = tui.stderr().decode().splitlines()
                if quiet:
                    self.assertEqual(lines, [])
                    continue
                self.assertGreaterEqual(len(lines), 3, lines)
                self.assertRegex(lines[0], r"^\S+  WARN kov_tui::history: failed to load prompt "
                                           r"history " + cause)
                for line in lines[1:]:
                    self.assertRegex(line, r"^\S+  WARN kov_tui::history: failed to save prompt "
                                           r"history " + cause)

    def use_ssh_profile(self, pid_file=None):
        """The ssh profile `remote` as the default, reaching the sandbox's stand-in through the
        fake ssh and the stand-in's gateway; returns the environment for kov-tui. With
        `pid_file`, each ssh child writes its pid there and, once the gateway has ended, lives on
        for ten minutes with its pipes closed, as an ssh that hangs would: only kov-tui ends it
        sooner."""
        socket_path = os.path.join(self.box.runtime_dir, "kov-shell", "kovd.sock")
        gateway = f"{program('kovd')} gateway --stdio --socket {socket_path}"
        if pid_file is not None:
            gateway = (f"echo $$ > {pid_file}; {gateway}; "
                       "exec sleep 600 < /dev/null > /dev/null 2>&1")
        self.box.write_config('[transport]\ndefault_profile = "remote"\n'
                              '[transport.profiles.remote]\ntransport = "ssh"\n'
                              f'destination = "devbox"\ngateway_command = "{gateway}"\n')
        return gateway, {"PATH": f"{FAKE_SSH_DIR}:/usr/bin:/bin"}

    def test_ssh_target(self):
        daemon = self.daemon()
        _, env = self.use_ssh_profile()
        tui = self.session(env=env)
        tui.wait_for("kovd:ok")
        self.assertEqual([name for _, name in daemon.payloads()[:2]], ["Handshake", "Ping"])
        self.quit(tui)
        self.assertEqual(tui.stderr(), b"")

    def test_ssh_child_ends_with_the_interface(self):
        # The child of the first connection, and the child of a reconnection; every signal that
        # ends the interface ends the child.
        for signal_number, reconnect in ((signal.SIGTERM, False), (signal.SIGHUP, False),
                                         (signal.SIGINT, False), (signal.SIGQUIT, False),
                                         (signal.SIGUSR1, False), (signal.SIGALRM, False),
                                         (signal.SIGTERM, True)):
            with self.subTest(signal=signal_number.name, reconnect=reconnect):
                pid_file = self.box.path(f"ssh-{signal_number}-{reconnect}.pid")
                _, env = self.use_ssh_profile(pid_file)
                daemon = self.daemon()
                tui = self.session(env=env)
                tui.wait_for("kovd:ok")
                ssh_pid = read_pid(pid_file)
                if reconnect:
                    daemon.stop()
                    tui.wait_for("kovd:--")
                    self.assertGone(ssh_pid)
                    daemon.start()
                    tui.wait_for("kovd:ok")
                    self.assertNotEqual(read_pid(pid_file), ssh_pid)
                    ssh_pid = read_pid(pid_file)
                self.addCleanup(kill_quietly, ssh_pid)
                tui.kill(signal_number)
                self.assertEqual(tui.wait_exit(), 128 + signal_number)
                self.assertGone(ssh_pid)
                self.assertTerminalGivenBack(tui)
                daemon.stop()

    def test_ssh_target_whose_first_connection_fails(self):
        gateway, env = self.use_ssh_profile()
        tui = self.session(env=dict(env, FAKE_SSH_EXIT="255",
                                    FAKE_SSH_STDERR="ssh: connect to host devbox: refused\r\n"))
        self.assertEqual(tui.wait_exit(), 1)
        self.assertEqual(tui.stderr().decode(), (
            f"Error: client profile `remote` failed to connect via `ssh devbox '{gateway}'`: "
            "ssh: connect to host devbox: refused\n"))
        self.assertNotIn(ESC + b"[?1049h", tui.output())
        self.assertTerminalGivenBack(tui)

    def test_reconnects_three_seconds_after_the_daemon_comes_back(self):
        daemon = self.daemon()
        tui = self.session()
        tui.wait_for("kovd:ok")
        # The link is lost after this moment, so the reconnection is at least three seconds
        # later, however long the machine takes to stop, show and start things: a retry at once
        # comes as soon as the daemon is back, well within that on a machine at rest.
        before_the_loss = time.monotonic()
        daemon.stop()
        tui.wait_for("kovd:--")
        daemon.start()
        tui.wait_for("kovd:ok")
        self.assertGreaterEqual(time.monotonic() - before_the_loss, 3.0)

    def test_restart_command_spares_a_stale_pid_and_replaces_the_daemon(self):
        daemon = self.daemon()
        pid_file = daemon.socket_path + ".pid"
        bystander = subprocess.Popen(["sleep", "600"])
        self.addCleanup(bystander.wait)
        self.addCleanup(kill_quietly, bystander.pid)
        tui = self.session()
        tui.wait_for("kovd:ok")
        # The daemon crashes, and its pid is taken by another process: `:restart` starts a new
        # daemon without signalling that process, and the interface reconnects to it.
        daemon.proc.kill()
        daemon.proc.wait()
        with open(pid_file, "w") as f:
            f.write(f"{bystander.pid}\n")
        tui.wait_for("kovd:--")
        tui.type_text(":restart")
        tui.send_keys("Enter")
        tui.wait_for("daemon restart requested; waiting for reconnect")
        tui.wait_for("kovd:ok")
        self.assertIsNone(bystander.poll())
        first = read_pid(pid_file)
        self.assertNotEqual(first, bystander.pid)
        # A second `:restart` stops that daemon and starts another.
        tui.type_text(":restart")
        tui.send_keys("Enter")
        tui.wait_for("kovd:--")
        wait_until(lambda: not os.path.exists(f"/proc/{first}"),
                   describe=lambda: f"kovd {first} still runs")
        tui.wait_for("kovd:ok")
        self.assertNotIn(read_pid(pid_file), (first, bystander.pid))
        self.assertIsNone(bystander.poll())
        self.quit(tui)


def read_pid(path):
    with open(path) as f:
        return int(f.read())


if __name__ == "__main__":
    unittest.main()
