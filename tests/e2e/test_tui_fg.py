"""kov-tui attached to a foreground job of the stand-in, in tmux: attach, type, copy, detach."""

import base64
import os
import re
import time
import unittest

from kovtest import LATENCY_SCALE, WAIT, SandboxTest, address_sanitized, wait_until
from standin import StandIn
from tuitest import DebugClient, TuiSession

OSC52 = re.compile(rb"\x1b\]52;c;([A-Za-z0-9+/=]*)\x07")


def resident_kib(pid):
    """The resident memory of a running process."""
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


class ForegroundTest(SandboxTest):
    def setUp(self):
        super().setUp()
        # Every job of the connection runs in a pseudo-terminal.
        self.daemon = StandIn(self.box, {"pty": True}).start()
        self.addCleanup(self.daemon.stop)
        self.debug_socket = self.box.path("debug.sock")
        self.tui = TuiSession(self.box, args=["--debug-socket", self.debug_socket], width=100,
                              height=30).start()
        self.addCleanup(self.tui.stop)
        self.tui.wait_for("kovd:ok")

    def submit(self, line):
        self.tui.type_text(line)
        self.tui.send_keys("Enter")

    def sent(self, name):
        return [r["payload"][name] for r in self.daemon.requests() if name in r["payload"]]

    def copied(self):
        return [base64.b64decode(m) for m in OSC52.findall(self.tui.output())]

    def test_attach_type_copy_and_detach(self):
        self.submit("cat")
        self.tui.wait_for("J1")
        self.submit(":fg J1")
        self.tui.wait_for(" FG J1 · CONTROL ")
        self.tui.wait_for("[control] Ctrl+] release control  ·  Ctrl+Y copy  ·  Ctrl+Z detach")
        self.wait_until(lambda: {"cols": 98, "rows": 27} in self.sent("FgResize"))

        self.tui.type_text("hello")
        self.tui.send_keys("Enter")
        # The pseudo-terminal echoes the line, then cat writes it back.
        self.wait_until(lambda: [row[:6] for row in self.tui.screen()[1:3]] == ["│hello"] * 2)
        self.assertNotIn("kovd:ok", self.tui.screen_text())  # nothing of the normal view
        typed = b"".join(base64.b64decode(i["data"]) for i in self.sent("FgInput"))
        self.assertEqual(typed, b"hello\r")

        self.tui.send_keys("C-y")
        self.wait_until(lambda: self.copied())
        self.assertEqual(self.copied(), [b"hello\nhello"])

        # Detached: the normal view is back and the job goes on running.
        self.tui.send_keys("C-z")
        self.wait_until(lambda: " FG J1" not in self.tui.screen_text())
        self.tui.wait_for("┌ Display ")
        self.tui.wait_for("🔄 J1 cat")
        self.wait_until(lambda: self.sent("FgDetach"))
        self.assertEqual(len(self.sent("FgDetach")), 1)

        self.submit(":quit")
        self.assertEqual(self.tui.wait_exit(), 0, self.tui.stderr())

    def typed_into_cat(self, type_line):
        """Attaches to a cat that writes what it reads to a file, lets type_line() type a line
        and returns what reached the file."""
        path = self.box.path("typed")
        self.submit(f"stty -echo; cat > {path}")
        self.tui.wait_for("J1")
        self.submit(":fg J1")
        self.tui.wait_for(" FG J1 · CONTROL ")
        type_line()

        def read():
            with open(path, "rb") as f:
                return f.read()
        self.wait_until(lambda: os.path.exists(path) and read().endswith(b"\n"))
        return read().decode()

    def test_a_burst_of_keys_reaches_the_job_whole_and_in_order(self):
        # 400 keys in one write to the terminal, as a fast terminal or one without bracketed
        # paste sends them: all are handled before one frame.
        burst = "".join(f"{i:03d}," for i in range(100))

        def type_line():
            self.tui.type_text(burst)
            self.tui.send_keys("Enter")
        self.assertEqual(self.typed_into_cat(type_line), burst + "\n")

    def test_a_debug_write_chars_reaches_the_job_whole_and_in_order(self):
        text = "".join(f"{i:04d}," for i in range(400))  # 2,000 characters

        def type_line():
            with DebugClient.connect(self.debug_socket) as debug:
                debug.write_chars(text)
                debug.send_keys("enter")
        self.assertEqual(self.typed_into_cat(type_line), text + "\n")

    def test_a_job_that_ends_while_attached_leaves_its_last_screen_on_the_card(self):
        self.submit("printf 'ready\\n'; read line; printf 'got %s\\n' \"$line\"")
        self.tui.wait_for("J1")
        self.submit(":fg J1")
        self.tui.wait_for(" FG J1 · CONTROL ")
        self.tui.wait_for("ready")
        self.tui.type_text("yes")
        self.tui.send_keys("Enter")
        # The job ends: the normal view returns and the card shows its last screen.
        self.wait_until(lambda: " FG J1" not in self.tui.screen_text())
        screen = self.tui.wait_for("got yes")
        self.assertIn("ready", screen)
        self.assertIn("┌ Display ", screen)

    def test_an_observer_takes_control_once_the_controller_leaves(self):
        self.submit("cat")
        self.tui.wait_for("J1")
        self.submit(":fg J1")
        self.tui.wait_for(" FG J1 · CONTROL ")

        watcher = TuiSession(self.box, width=100, height=30).start()
        self.addCleanup(watcher.stop)
        watcher.wait_for("🔄 J1 cat")  # connected: the job list is loaded
        watcher.type_text(":watch J1")
        watcher.send_keys("Enter")
        watcher.wait_for(" FG J1 · WATCH · control busy ")
        watcher.wait_for(" [watch · control busy]  ·  Ctrl+Y copy")
        watcher.send_keys("C-]")
        watcher.wait_for("control is currently busy")
        watcher.type_text("ignored")
        self.tui.type_text("hi")
        self.tui.send_keys("Enter")
        watcher.wait_for("│hi")  # the observer sees the controller's typing

        self.tui.send_keys("C-z")
        watcher.wait_for(" FG J1 · WATCH · control available ")
        watcher.wait_for("[watch · control available] Ctrl+] take control")
        watcher.send_keys("C-]")
        watcher.wait_for(" FG J1 · CONTROL ")
        watcher.wait_for("[control] Ctrl+] release control")
        watcher.type_text("mine")
        watcher.send_keys("Enter")
        self.wait_until(lambda: sum(row.startswith("│mine") for row in watcher.screen()) == 2)
        self.assertNotIn("ignored", watcher.screen_text())

    def test_a_paste_is_bracketed_once_the_job_asks_for_it(self):
        self.submit("printf 'go\\n'; stty -echo; cat -v")
        self.tui.wait_for("J1")
        self.submit(":fg J1")
        self.tui.wait_for("FG J1 · CONTROL")
        self.tui.wait_for("│go")
        self.tui.tmux("set-buffer", "one")
        self.tui.tmux("paste-buffer", "-p", "-t", "main")
        self.tui.send_keys("Enter")
        self.tui.wait_for("│one")
        self.tui.send_keys("C-c")  # the job ends; Ctrl+C reaches it as byte 3
        self.wait_until(lambda: " FG J1" not in self.tui.screen_text())

        self.submit("printf '\\033[?2004hgo\\n'; stty -echo; cat -v")
        self.tui.wait_for("J2")
        self.submit(":fg J2")
        # J1's card still shows "go": the paste must wait for J2's own view.
        self.tui.wait_for("FG J2 · CONTROL")
        self.tui.wait_for("│go")
        self.tui.tmux("paste-buffer", "-p", "-t", "main")
        self.tui.send_keys("Enter")
        self.tui.wait_for("│^[[200~one^[[201~")

    def test_a_repeat_after_a_mark_in_the_last_column_leaves_the_job_detachable(self):
        # The row is filled to its last column but one, then a character with a combining mark
        # goes into the last column and is repeated: the emulator library looped for ever on
        # the mark (read on its own after the charset selection) and no key was answered.
        self.submit("read go; c=$(stty size | cut -d' ' -f2); printf '\\033(B'; "
                    "printf \"%$((c-1))s\" '' | tr ' ' x; printf 'a\\314\\201\\033[b'; echo; "
                    "echo after; sleep 30")
        self.tui.wait_for("J1")
        self.submit(":fg J1")
        self.tui.wait_for(" FG J1 · CONTROL ")
        self.wait_until(lambda: {"cols": 98, "rows": 27} in self.sent("FgResize"))
        self.tui.send_keys("Enter")
        self.tui.wait_for("│after")
        self.assertIn("│" + "x" * 97 + "a│", self.tui.screen())

        sent = time.monotonic()
        self.tui.send_keys("C-z")
        self.wait_until(lambda: self.sent("FgDetach"))
        self.assertLess(time.monotonic() - sent, 1.0 * LATENCY_SCALE)
        self.tui.wait_for("┌ Display ")

    def test_a_job_that_never_stops_printing_leaves_keys_answered_and_memory_flat(self):
        self.submit("sh")
        self.tui.wait_for("J1")
        self.submit(":fg J1")
        self.tui.wait_for(" FG J1 · CONTROL ")
        self.tui.type_text("yes")
        self.tui.send_keys("Enter")
        self.tui.wait_for("│y")
        time.sleep(1)
        before = resident_kib(self.tui.pid())
        time.sleep(4)
        grown = resident_kib(self.tui.pid()) - before
        # Output waits in the daemon link, not in a queue that grows with it.
        if not address_sanitized("kov-tui"):
            self.assertLess(grown, 16 * 1024, f"{grown} KiB more after 4 s of yes")

        # Ctrl+Z detaches at once, though yes goes on printing.
        self.tui.send_keys("C-z")
        sent = time.monotonic()
        self.wait_until(lambda: " FG J1" not in self.tui.screen_text())
        self.assertLess(time.monotonic() - sent, 1.0 * LATENCY_SCALE)
        self.tui.wait_for("┌ Display ")
        self.submit(":kill J1")
        self.wait_until(lambda: any(e["input"] == ":kill J1" for e in self.sent("Eval")))

    def wait_until(self, predicate, timeout=WAIT):
        wait_until(predicate, timeout, lambda: f"screen:\n{self.tui.screen_text()}")


if __name__ == "__main__":
    unittest.main()
