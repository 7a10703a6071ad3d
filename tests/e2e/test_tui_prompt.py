"""kov-tui end to end: typing, editing, history and Tab completion in the prompt, and the kill
picker, in tmux.

The prompt tests run kov-tui offline (no daemon can start): the prompt works the same, and
submitted lines are answered locally. The picker needs a running job: it runs against the
stand-in."""

import os
import time
import unittest

from kovtest import WAIT, SandboxTest
from standin import StandIn
from tuitest import TuiSession


class PromptTest(SandboxTest):
    def setUp(self):
        super().setUp()
        # A program on a search path of our own, and a directory in the working directory.
        self.bin = self.box.path("fixture-bin")
        os.makedirs(self.bin)
        self.box.write_file("fixture-bin/kovfixtool", "#!/bin/sh\n", mode=0o755)
        self.box.write_file("fixture-bin/kovfixnote", "not a program\n", mode=0o644)
        os.makedirs(self.box.path("fixture-dir"))
        self.box.write_file("fixture-dir/inner.txt", "")
        os.makedirs(os.path.join(self.box.home, "projects-dir"))
        self.tui = TuiSession(self.box, width=100, height=30, env={
            "KOV_DAEMON_BIN": "/nonexistent/kovd",
            "PATH": f"{self.bin}:/usr/bin:/bin",
        }).start()
        self.addCleanup(self.tui.stop)
        self.tui.wait_for("kovd:--")

    def tearDown(self):
        if self.tui.running():
            self.tui.send_keys("C-d")
            self.assertEqual(self.tui.wait_exit(), 0, self.tui.stderr())
        super().tearDown()

    def prompt_shows(self, text):
        """Whether a row holds `text` with nothing after it but the box's border."""
        for row in self.tui.screen():
            at = row.find(text)
            if at != -1 and not row[at + len(text):].strip(" \u2502\u2503|"):
                return True
        return False

    def wait_input(self, text, timeout=WAIT):
        """Waits until the prompt ends with `text`."""
        deadline = time.monotonic() + timeout
        while not self.prompt_shows(text):
            if time.monotonic() > deadline:
                self.fail(f"{text!r} is not the end of the prompt; screen:\n"
                          f"{self.tui.screen_text()}")
            time.sleep(0.05)

    def clear(self):
        self.tui.send_keys("C-e", "C-u")

    def test_editing_keys(self):
        self.tui.type_text("echo hello wide world")
        self.wait_input("echo hello wide world")
        self.tui.send_keys("C-w")
        self.wait_input("echo hello wide")
        self.tui.send_keys("M-Left", "C-k")
        self.wait_input("echo hello")
        self.tui.send_keys("C-a")
        self.tui.type_text("X")
        self.wait_input("Xecho hello")
        # Ctrl+W and Ctrl+K left the space before "wide": "Xecho hello ".
        self.tui.send_keys("End", "Left", "Left", "BSpace")
        self.tui.type_text("_")
        self.wait_input("Xecho hel_o")
        self.tui.send_keys("C-u")
        self.wait_input("> o")
        self.tui.send_keys("C-e", "C-u")
        self.tui.type_text("done")
        self.wait_input("done")
        self.assertNotIn("Xecho", self.tui.screen_text())

    def test_history_keeps_the_draft(self):
        self.tui.type_text("echo first")
        self.tui.send_keys("Enter")
        self.tui.type_text("my draft")
        self.wait_input("my draft")
        self.tui.send_keys("Up")
        self.wait_input("echo first")
        self.tui.send_keys("Down")
        self.wait_input("my draft")

    def test_completing_command_names_paths_and_programs(self):
        cases = [
            (":ta", "J9", ":tail J9"),
            ("kovfix", "Z", "kovfixtool Z"),  # kovfixnote is no program
            ("ls fixture-d", "Q", "ls fixture-dir/Q"),
            ("cat fixture-dir/in", "Y", "cat fixture-dir/inner.txt Y"),
            ("vi ~/pro", "W", "vi ~/projects-dir/W"),
        ]
        for typed, after, shown in cases:
            with self.subTest(typed=typed):
                self.clear()
                self.tui.type_text(typed)
                self.wait_input(typed)
                self.tui.send_keys("Tab")
                self.tui.type_text(after)
                self.wait_input(shown)

    def test_ctrl_d_quits(self):
        self.tui.type_text("something")
        self.wait_input("something")
        self.tui.send_keys("C-d")
        self.assertEqual(self.tui.wait_exit(), 0, self.tui.stderr())


class KillPickerTest(SandboxTest):
    def evals(self, daemon):
        return [r["payload"]["Eval"]["input"] for r in daemon.requests()
                if "Eval" in r["payload"]]

    def test_picking_a_running_job_kills_it(self):
        daemon = StandIn(self.box).start()
        self.addCleanup(daemon.stop)
        tui = TuiSession(self.box, width=100, height=30).start()
        self.addCleanup(tui.stop)
        tui.wait_for("kovd:ok")
        tui.type_text("sleep 60")
        tui.send_keys("Enter")
        tui.wait_for("J1")
        # The picker lists the job once its running state has arrived (a slow build, under
        # ThreadSanitizer say, may open it before): reopen it until it does. One opened empty
        # has nothing selected even when the job shows up in it later; Up selects the last entry.
        deadline = time.monotonic() + WAIT
        while True:
            tui.send_keys("C-c")
            screen = tui.wait_for("Running Jobs")
            if "No running jobs." not in screen:
                break
            tui.send_keys("Escape")
            self.assertLess(time.monotonic(), deadline, screen)
            time.sleep(0.1)
        tui.send_keys("Up")
        tui.type_text("x")  # swallowed by the open picker
        tui.send_keys("Enter")
        deadline = time.monotonic() + WAIT
        while ":kill J1" not in self.evals(daemon):
            self.assertLess(time.monotonic(), deadline, self.evals(daemon))
            time.sleep(0.05)
        self.assertNotIn("> x", tui.screen_text())
        # Once the job has ended the picker opens empty, and Esc closes it.
        deadline = time.monotonic() + WAIT
        while True:
            tui.send_keys("C-c")
            screen = tui.wait_for("Running Jobs")
            tui.send_keys("Escape")
            if "No running jobs." in screen:
                break
            self.assertLess(time.monotonic(), deadline, screen)
            time.sleep(0.2)
        deadline = time.monotonic() + WAIT
        while "Running Jobs" in tui.screen_text():
            self.assertLess(time.monotonic(), deadline, tui.screen_text())
            time.sleep(0.05)
        tui.send_keys("C-d")
        self.assertEqual(tui.wait_exit(), 0, tui.stderr())


if __name__ == "__main__":
    unittest.main()
