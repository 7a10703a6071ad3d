"""kov-tui's log while it has the screen: log lines land in the log file under the state
directory and reach standard error only when that is not the terminal the interface draws on,
so the screen stays exactly what the interface drew; a daemon's text in a log line is shown
escaped, in the file and on standard error (tmux, the stand-in and a hostile daemon)."""

import os
import re
import stat
import time
import unicodedata
import unittest

from kovtest import WAIT, SandboxTest, program
from standin import StandIn, default_socket
from test_hostile import RAW_CONTROLS, SHOWN, HostilePeer
from tuitest import DebugClient, TuiSession

SAVE_FAILED = "WARN kov_tui::history: failed to save prompt history"


def pane_row(frame_row):
    """A captured frame row as tmux shows it: a wide character's second cell is no character."""
    shown = []
    skip = False
    for c in frame_row:
        if skip and c == " ":
            skip = False
            continue
        shown.append(c)
        skip = unicodedata.east_asian_width(c) in ("W", "F")
    return "".join(shown).rstrip(" ")


class LogFileTest(SandboxTest):
    def session(self, env, stderr_to_file, args=(), argv=None):
        tui = TuiSession(self.box, args=args, env=dict(env, NO_COLOR="1"), width=120, height=30,
                         stderr_to_file=stderr_to_file, argv=argv).start()
        self.addCleanup(tui.stop)
        return tui

    def wait_for_file(self, path, text, timeout=WAIT):
        """Waits until the file holds `text`; returns its contents."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    contents = f.read()
            except FileNotFoundError:
                contents = ""
            if text in contents:
                return contents
            if time.monotonic() > deadline:
                raise AssertionError(f"{text!r} not in {path} within {timeout} s: {contents!r}")
            time.sleep(0.05)

    def assertScreenIsTheFrame(self, tui, debug, timeout=WAIT):
        """The pane shows exactly the frame kov-tui drew (the status clock may tick between the
        two reads, so they are compared until they agree)."""
        deadline = time.monotonic() + timeout
        while True:
            screen = tui.screen()
            frame = [pane_row(row) for row in debug.capture()["text"].split("\n")]
            if screen == frame[:len(screen)] and screen == tui.screen():
                return
            if time.monotonic() > deadline:
                self.fail("the screen is not the drawn frame:\n" + "\n".join(screen) +
                          "\n---- frame:\n" + "\n".join(frame))
            time.sleep(0.1)

    def test_log_lines_keep_off_the_screen_and_land_in_the_log_file(self):
        daemon = StandIn(self.box).start()
        self.addCleanup(daemon.stop)
        # A directory where the history file belongs: the load and every save fail with a warning.
        os.makedirs(os.path.join(self.box.data_home, "kov-shell", "input-history.json"))
        cases = [
            ("standard error on the terminal, default location", False, {},
             os.path.join(self.box.home, ".local", "state")),
            ("standard error to a file, XDG_STATE_HOME", True,
             {"XDG_STATE_HOME": self.box.path("state")}, self.box.path("state")),
        ]
        for name, stderr_to_file, env, state_home in cases:
            with self.subTest(name):
                log = os.path.join(state_home, "kov-shell", "kov-tui.log")
                debug_socket = self.box.path(f"debug-{stderr_to_file}.sock")
                tui = self.session(env, stderr_to_file, args=["--debug-socket", debug_socket])
                tui.wait_for("kovd:ok")
                debug = DebugClient.connect(debug_socket)
                self.addCleanup(debug.close)
                for line in ("echo one", "echo two"):
                    tui.type_text(line)
                    tui.send_keys("Enter")
                    tui.wait_for(f"JOB > {line}")
                contents = self.wait_for_file(log, f"{SAVE_FAILED} error=")
                self.assertScreenIsTheFrame(tui, debug)
                self.assertNotIn("WARN", tui.screen_text())
                tui.type_text(":quit")
                tui.send_keys("Enter")
                self.assertEqual(tui.wait_exit(), 0, tui.stderr())

                contents = self.wait_for_file(log, f"{SAVE_FAILED} error=")
                lines = contents.splitlines()
                # The load, then every save: one is tried again after every event that follows
                # the first submit, and each failure is warned about.
                self.assertGreaterEqual(len(lines), 3, contents)
                self.assertIn("failed to load prompt history", lines[0])
                self.assertTrue(all(SAVE_FAILED in line for line in lines[1:]), contents)
                for line in lines:
                    self.assertRegex(line, r"^\d{4}-\d\d-\d\dT\S+Z  WARN kov_tui::history: "
                                           r"failed to (load|save) prompt history error=")
                self.assertEqual(stat.S_IMODE(os.stat(log).st_mode), 0o600)
                self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(log)).st_mode), 0o700)
                # Not one byte of it went to the terminal; standard error got the same lines
                # only when it was not that terminal.
                self.assertNotIn(b"WARN", tui.output())
                self.assertNotIn(b"prompt history", tui.output())
                if stderr_to_file:
                    logged = [re.sub(r"^\S+", "T", line) for line in lines]
                    shown = [re.sub(r"^\S+", "T", line)
                             for line in tui.stderr().decode().splitlines()]
                    self.assertEqual(shown, logged)

    def test_a_standard_error_nobody_reads_holds_nothing_up(self):
        # The daemon refuses kov-tui's subscriptions with 100 KB of text, which kov-tui quotes
        # in a warning, while its standard error is a pipe that nobody reads: the warning is
        # dropped there, and the interface goes on drawing and quits.
        refusal = {"Err": {"code": "busy", "message": "x" * 100_000}}
        daemon = StandIn(self.box, {"rules": [{"request": "Subscribe", "reply": refusal}]})
        daemon.start()
        self.addCleanup(daemon.stop)
        fifo = self.box.path("stderr.fifo")
        os.mkfifo(fifo)
        unread = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, unread)
        tui = self.session({}, True, argv=["sh", "-c", 'exec "$0" 2>"$1"', program("kov-tui"),
                                           fifo])
        log = os.path.join(self.box.home, ".local", "state", "kov-shell", "kov-tui.log")
        self.wait_for_file(log, "silent request failed")
        tui.type_text("still drawn")
        tui.wait_for("still drawn")
        tui.send_keys("C-u")
        tui.type_text(":quit")
        tui.send_keys("Enter")
        self.assertEqual(tui.wait_exit(), 0)
        taken = os.read(unread, 1 << 20)
        self.assertNotIn(b"x" * 100_000, taken)
        self.assertTrue(taken == b"" or taken.endswith(b"\n"), taken[-200:])

    def test_daemon_text_in_log_lines_is_shown_escaped(self):
        with HostilePeer(default_socket(self.box), "escapes"):
            tui = self.session({}, True)
            log = os.path.join(self.box.home, ".local", "state", "kov-shell", "kov-tui.log")
            # Every background request gets an Err whose code and message carry controls.
            contents = self.wait_for_file(log, "silent request failed")
            tui.type_text(":quit")
            tui.send_keys("Enter")
            self.assertEqual(tui.wait_exit(), 0, tui.stderr())
        self.assertIn(f"code=code{SHOWN} message=message{SHOWN}", contents)
        with open(log, "rb") as f:
            raw = f.read()
        stderr = tui.stderr()
        self.assertIn(f"code=code{SHOWN} message=message{SHOWN}".encode(), stderr)
        for control in RAW_CONTROLS:
            self.assertNotIn(control, raw)
            self.assertNotIn(control, stderr)
        self.assertNotIn(b"pwned", tui.output())


if __name__ == "__main__":
    unittest.main()
