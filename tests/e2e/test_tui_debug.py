"""kov-tui's debug control end to end: the debug socket of a kov-tui running in tmux against the
stand-in (capture, keys, state, frame subscription), the socket file, and `kov-tui debug`."""

import json
import os
import socket
import stat
import subprocess
import time
import unicodedata
import unittest

from kovtest import (LATENCY_SCALE, WAIT, SandboxTest, address_sanitized, program,
                     thread_sanitized, wait_until)
from standin import StandIn
from tuitest import DebugClient, DebugError, ProgramOutput, TuiSession


def as_terminal_shows(text):
    """The capture's rows as a terminal shows them: the capture keeps the blank cell that a wide
    character covers, a terminal shows the character alone."""
    rows = []
    for row in text.split("\n"):
        out, skip = [], False
        for ch in row:
            if skip and ch == " ":
                skip = False
                continue
            out.append(ch)
            skip = unicodedata.east_asian_width(ch) in ("W", "F")
        rows.append("".join(out).rstrip(" "))
    return rows


def resident_kib(pid):
    """The resident memory of a running process."""
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


def open_sockets(pid):
    """How many sockets the process holds open."""
    count = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            count += os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:")
        except FileNotFoundError:
            pass
    return count


class DebugControlTest(SandboxTest):
    def setUp(self):
        super().setUp()
        self.daemon = StandIn(self.box).start()
        self.addCleanup(self.daemon.stop)

    def start(self, path=None, width=100, height=30):
        path = path or self.box.path("debug", "kov-tui.sock")
        tui = TuiSession(self.box, args=["--debug-socket", path], width=width,
                         height=height).start()
        self.addCleanup(tui.stop)
        return tui, path

    def connect(self, path):
        client = DebugClient.connect(path)
        self.addCleanup(client.close)
        return client

    def debug(self, path, *words):
        return self.box.run([program("kov-tui"), "debug", "--socket", path, *words])

    def test_capture_is_what_the_terminal_shows(self):
        tui, path = self.start()
        tui.wait_for("kovd:ok")
        debug = self.connect(path)
        deadline = time.monotonic() + WAIT
        while True:  # the screen may change between the two reads
            capture = debug.capture()
            if as_terminal_shows(capture["text"]) == tui.screen():
                break
            if time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertEqual(as_terminal_shows(capture["text"]), tui.screen())
        self.assertEqual((capture["width"], capture["height"]), (100, 30))
        self.assertNotIn("styled", capture)
        styled = debug.capture(styled=True)["styled"]
        self.assertIn("\x1b[", styled)
        self.assertEqual(len(styled.split("\n")), 30)

    def test_injected_keys_act_like_typed_ones(self):
        tui, path = self.start()
        tui.wait_for("kovd:ok")
        debug = self.connect(path)
        debug.write_chars("echo hi")
        tui.wait_for("echo hi")
        debug.wait_for_state(input="echo hi")
        debug.send_keys("backspace", "backspace", "ctrl+a")
        debug.wait_for_state(input="echo ")
        debug.write_chars("x")
        debug.wait_for_state(input="xecho ")
        with self.assertRaises(DebugError) as refused:
            debug.send_keys("end", "bogus")
        self.assertEqual((refused.exception.code, refused.exception.message),
                         ("INVALID_REQUEST", "unknown key `bogus`"))
        debug.write_chars("y")
        debug.wait_for_state(input="xyecho ")  # nothing of the refused list was sent
        debug.send_keys("enter")
        deadline = time.monotonic() + WAIT
        while not any(name == "Eval" for _, name in self.daemon.payloads()):
            self.assertLess(time.monotonic(), deadline, self.daemon.payloads())
            time.sleep(0.05)
        debug.wait_for_state(input="")

    def test_state_of_a_fresh_interface(self):
        tui, path = self.start(width=120, height=40)
        tui.wait_for("kovd:ok")
        state = self.connect(path).state()
        self.assertEqual(state, {
            "mode": "JOB", "focus": "input", "input": "", "sidebar_visible": True,
            "connected": True, "job_count": 0, "cron_count": 0, "active_display_tab": None,
            "display_tab_labels": [], "fg_active": False, "should_quit": False,
            "terminal_width": 120, "terminal_height": 40})

    def test_write_chars_of_a_long_text(self):
        # Each character used to cost a pass over the whole input line (its line count and the
        # state's copy of it): 200,000 characters took seconds, growing with the square. Written
        # after the first 50,000, the next 150,000 cost about three times as much, not fifteen
        # (a ratio, so that a slow machine measures the same). Each frame still looks at the
        # whole text (its line breaks, the state's copy): when the keys come slower than frames,
        # as under the thread sanitizer, that cost is per key, and on two cores the text does not
        # even arrive in time.
        if thread_sanitized("kov-tui"):
            self.skipTest("under the thread sanitizer a frame follows nearly every key")
        tui, path = self.start()
        tui.wait_for("kovd:ok")
        debug = self.connect(path)
        text = "".join(f"{i:05d} " for i in range(33_334))[:200_000]

        def written(part, whole):
            start = time.monotonic()
            debug.write_chars(part)
            debug.wait_for_state(input=whole)
            return time.monotonic() - start

        first = written(text[:50_000], text[:50_000])
        rest = written(text[50_000:], text)
        self.assertLess(rest, 6 * max(first, 0.1 * LATENCY_SCALE),
                        f"{first:.2f} s for the first 50,000, {rest:.2f} s for the next 150,000")

    def test_requests_and_refusals_on_one_connection(self):
        tui, path = self.start()
        tui.wait_for("kovd:ok")
        debug = self.connect(path)
        debug.send_line("hello\n   \n")
        reply = json.loads(debug.line())
        self.assertEqual(reply, {"id": 0, "err": {
            "code": "INVALID_REQUEST",
            "message": "invalid JSON request: expected value at line 1 column 1"}})
        debug.send_line('{"id":9,"command":3}\r\n')
        self.assertEqual(json.loads(debug.line())["id"], 9)

    def test_a_line_past_the_bound_is_refused_as_it_comes(self):
        tui, path = self.start()
        tui.wait_for("kovd:ok")
        debug = self.connect(path)
        before = resident_kib(tui.pid())
        mib = b"x" * (1 << 20)
        for _ in range(17):
            debug.send_line(mib)
        # Refused once 16 MiB have come, without waiting for the line's end.
        self.assertEqual(json.loads(debug.line(timeout=10 * LATENCY_SCALE)), {"id": 0, "err": {
            "code": "INVALID_REQUEST",
            "message": "invalid JSON request: line longer than 16777216 bytes"}})
        # The rest of the line is skipped without being kept; the next line is served.
        for _ in range(64):
            debug.send_line(mib)
        debug.send_line(b"\n")
        self.assertEqual(debug.state()["input"], "")
        if not address_sanitized("kov-tui"):
            grown = resident_kib(tui.pid()) - before
            self.assertLess(grown, 40 * 1024, f"{grown} KiB more after a line of 81 MiB")

    def test_a_subscription_ends_as_soon_as_its_client_leaves(self):
        tui, path = self.start()
        tui.wait_for("kovd:ok")
        pid = tui.pid()
        before = open_sockets(pid)
        clients = [DebugClient.connect(path).subscribe() for _ in range(20)]
        for client in clients:
            client.frame()
        self.assertGreaterEqual(open_sockets(pid), before + 20)
        # The screen stays as it is, so no frame write finds out that the clients are gone.
        for client in clients:
            client.close()
        wait_until(lambda: open_sockets(pid) <= before, 2 * LATENCY_SCALE,
                   lambda: f"{open_sockets(pid)} sockets open, {before} before")

    def test_subscription_follows_a_resize(self):
        tui, path = self.start()
        tui.wait_for("kovd:ok")
        frames = self.connect(path).subscribe()
        first = frames.frame()
        self.assertEqual((first["event"], first["width"], first["height"]), ("frame", 100, 30))
        tui.resize(120, 40)
        deadline = time.monotonic() + WAIT
        while True:
            frame = frames.frame()
            self.assertIsNotNone(frame)
            if (frame["width"], frame["height"]) == (120, 40):
                break
            self.assertLess(time.monotonic(), deadline)
        self.assertEqual(len(frame["text"].split("\n")), 40)
        # The frame follows the terminal's size at once; the state follows when the resize event
        # has been handled, which on a loaded machine can be a moment later.
        self.connect(path).wait_for_state(terminal_width=120)

    def test_socket_file_and_its_directory(self):
        tui, path = self.start(path=self.box.path("run", "nested", "kov-tui.sock"))
        tui.wait_for("kovd:ok")
        self.assertTrue(stat.S_ISSOCK(os.stat(path).st_mode))
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(path)).st_mode), 0o700)
        self.assertEqual(stat.S_IMODE(os.stat(self.box.path("run")).st_mode), 0o700)

    def test_stale_live_and_foreign_files_at_the_path(self):
        path = self.box.path("kov-tui.sock")
        stale = socket.socket(socket.AF_UNIX)
        stale.bind(path)
        stale.close()
        tui, _ = self.start(path=path)
        tui.wait_for("kovd:ok")
        self.connect(path).state()  # the stale file was replaced by a live socket

        second = TuiSession(self.box, args=["--debug-socket", path]).start()
        self.addCleanup(second.stop)
        self.assertEqual(second.wait_exit(), 1)
        self.assertIn(f"remove stale debug socket {path}".encode(), second.stderr())
        self.assertIn(b"in use", second.stderr())
        self.assertTrue(second.stderr().startswith(b"Error: start debug control server\n"),
                        second.stderr())
        self.connect(path).state()  # the first one still serves

        other = self.box.path("not-a-socket")
        with open(other, "w") as f:
            f.write("keep")
        third = TuiSession(self.box, args=["--debug-socket", other]).start()
        self.addCleanup(third.stop)
        self.assertEqual(third.wait_exit(), 1)
        self.assertIn(f"remove stale debug socket {other}".encode(), third.stderr())
        with open(other) as f:
            self.assertEqual(f.read(), "keep")

    def test_debug_commands(self):
        tui, path = self.start()
        tui.wait_for("kovd:ok")
        result = self.debug(path, "write-chars", "hello", "world")
        self.assertRun(result, stdout="", stderr="", code=0)

        self.connect(path).wait_for_state(input="hello world")
        result = self.debug(path, "state")
        self.assertRun(result, stderr="", code=0)
        self.assertTrue(result.stdout.startswith(b'{\n  "mode": "JOB",\n  "focus": "input",\n'
                                                 b'  "input": "hello world",\n'),
                        result.stdout)
        self.assertIn(b'  "display_tab_labels": [],\n', result.stdout)
        self.assertTrue(result.stdout.endswith(b'  "terminal_height": 30\n}\n'))

        result = self.debug(path, "capture")
        self.assertRun(result, stderr="", code=0)
        self.assertEqual(result.stdout.count(b"\n"), 30)
        styled = self.debug(path, "capture", "--styled", "--styled")
        self.assertEqual(styled.stdout.count(b"\n"), 29)
        self.assertIn(b"\x1b[", styled.stdout)

        result = self.debug(path, "send-keys", "ctrl+")
        self.assertRun(result, stdout="", code=1, stderr=(
            "Error: debug error [INVALID_REQUEST]: invalid key token `ctrl+`: missing key after "
            "modifiers\n"))

        # A subscription prints frames until the interface quits, then ends with status 0. Each
        # step waits for the frame it made: the stream sends the screen as it is when it looks,
        # and on a loaded machine it may look late.
        follower = subprocess.Popen(
            [program("kov-tui"), "debug", "--socket", path, "subscribe"], env=self.box.env,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(follower.kill)
        frames = ProgramOutput(follower)
        frames.wait_for(b"hello world")
        self.assertRun(self.debug(path, "send-keys", "ctrl+a", "ctrl+k"), code=0)
        self.assertRun(self.debug(path, "write-chars", ":quit"), code=0)
        frames.wait_for(b":quit")
        self.assertRun(self.debug(path, "send-keys", "enter"), code=0)
        self.assertEqual(tui.wait_exit(), 0)
        out = frames.wait_end()
        self.assertEqual((follower.returncode, follower.stderr.read()), (0, b""))
        self.assertTrue(out.endswith(b"\n"))

    def test_debug_command_without_a_server(self):
        path = self.box.path("absent.sock")
        result = self.debug(path, "capture")
        self.assertRun(result, stdout="", code=1, stderr=(
            f"Error: connect to debug socket {path}\n\nCaused by:\n"
            "    No such file or directory (os error 2)\n"))


if __name__ == "__main__":
    unittest.main()
