"""Running kov-tui inside a private tmux server for end-to-end tests.

    with TuiSession(box, width=100, height=30) as tui:
        tui.wait_for("kovd:ok")
        tui.type_text(":quit")
        tui.send_keys("Enter")
        self.assertEqual(tui.wait_exit(), 0)

Each session runs its own tmux server (`tmux -L <unique> -f /dev/null`, its socket inside the
sandbox) with one pane of the given size, in which a small shell wrapper runs kov-tui with the
sandbox's environment, sends its standard error to a file (or, with `stderr_to_file=False`,
leaves it on the pane's terminal), records the exit status and the
terminal's line settings before and after, and then keeps the pane open so that the terminal
state kov-tui left behind can still be read; the pane's output bytes are piped to a file. Once
kov-tui has ended, the wrapper writes an end mark (a pane title) to the pane: wait_exit() returns
only when tmux has read everything kov-tui wrote and the piped file holds it. The server is always
killed at the end.

DebugClient drives a kov-tui started with `--debug-socket` through that socket:

    debug = DebugClient.connect(path)
    debug.write_chars("echo hi")
    debug.send_keys("enter")
    screen = debug.capture()["text"]
"""

import itertools
import json
import os
import shlex
import socket
import subprocess
import threading
import time

from kovtest import WAIT, program, wait_until

_counter = itertools.count()

# What the wrapper writes to the pane after kov-tui has ended: a pane title, which tmux shows only
# once it has read every byte before it. output() leaves it out.
END_TITLE = "kov-test-ended"
END_MARK = f"\x1b]2;{END_TITLE}\x1b\\".encode()

# The pane's terminal flags that kov-tui switches on while it runs and must switch off again.
PANE_FLAGS = ("alternate_on", "cursor_flag", "mouse_any_flag", "mouse_button_flag",
              "mouse_standard_flag", "mouse_sgr_flag", "mouse_utf8_flag")


class TuiSession:
    def __init__(self, box, args=(), env=None, width=100, height=30, argv=None,
                 stderr_to_file=True):
        self.box = box
        self.stderr_to_file = stderr_to_file
        self.width = width
        self.height = height
        self.name = f"kov-{os.getpid()}-{next(_counter)}"
        self.dir = box.path(f"tui-{self.name}")
        os.makedirs(self.dir)
        self.env = dict(box.env)
        self.env["TMUX_TMPDIR"] = self.dir
        self.env.pop("TMUX", None)
        for k, v in (env or {}).items():
            if v is None:
                self.env.pop(k, None)
            else:
                self.env[k] = v
        self.argv = argv or [program("kov-tui"), *args]
        self.started = False

    # Files the wrapper writes.
    def _file(self, name):
        return os.path.join(self.dir, name)

    def tmux(self, *args, check=True):
        result = subprocess.run(["tmux", "-L", self.name, "-f", "/dev/null", *args],
                                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=WAIT)
        if check and result.returncode != 0:
            raise RuntimeError(f"tmux {args}: {result.stderr.decode()}")
        return result.stdout.decode()

    def start(self):
        # The inner shell writes its pid and becomes kov-tui, so that pid is kov-tui's.
        command = " ".join(shlex.quote(a) for a in [
            "sh", "-c", f"echo $$ > {shlex.quote(self._file('pid'))}; exec \"$0\" \"$@\"",
            *self.argv])
        redirect = f" 2> {self._file('stderr')}" if self.stderr_to_file else ""
        # The wrapper waits until the pane's output is piped to a file, so that the file holds
        # every byte kov-tui writes.
        wrapper = (f"while [ ! -e {self._file('go')} ]; do sleep 0.01; done; "
                   f"stty -g > {self._file('stty-before')}; "
                   f"{command}{redirect}; "
                   f"echo $? > {self._file('status.tmp')}; "
                   f"stty -g > {self._file('stty-after')}; "
                   f"printf '\\033]2;{END_TITLE}\\033\\\\'; "
                   f"mv {self._file('status.tmp')} {self._file('status')}; "
                   f"exec sleep 3600")
        self.tmux("new-session", "-d", "-s", "main", "-x", str(self.width), "-y",
                  str(self.height), "-c", self.box.root, "sh", "-c", wrapper, ";",
                  "set-option", "-g", "status", "off", ";",
                  "pipe-pane", "-t", "main", "-o", f"cat >> {shlex.quote(self._file('output'))}")
        self.started = True
        with open(self._file("go"), "w"):
            pass
        return self

    def stop(self):
        if self.started:
            self.tmux("kill-server", check=False)
            self.started = False

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # Driving the pane.
    def send_keys(self, *keys):
        """tmux key names, such as "Enter", "C-c", "Up"."""
        self.tmux("send-keys", "-t", "main", *keys)

    def type_text(self, text):
        self.tmux("send-keys", "-t", "main", "-l", text)

    def pid(self):
        """The pid of the program the pane runs (kov-tui, or what argv names)."""
        with open(self._file("pid")) as f:
            return int(f.read())

    def kill(self, sig):
        """Sends `sig` to kov-tui."""
        os.kill(self.pid(), sig)

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "main", "-x", str(width), "-y", str(height))

    # Reading the pane.
    def screen(self):
        """The visible rows, trailing spaces removed."""
        text = self.tmux("capture-pane", "-p", "-t", "main")
        return [line.rstrip(" ") for line in text.split("\n")[:self.height]]

    def screen_text(self):
        return "\n".join(self.screen())

    def box_text(self, title):
        """The text inside the bordered box titled `title` (its top border reads "┌ {title} "),
        rows right-trimmed and joined by single spaces, so that a phrase the box wrapped onto its
        next row reads whole; None while no such box shows."""
        rows = self.screen()
        for top, row in enumerate(rows):
            left = row.find(f"┌ {title} ")
            if left < 0:
                continue
            right = row.find("┐", left)
            inner = []
            for line in rows[top + 1:]:
                if line[left:left + 1] != "│":
                    break
                inner.append(line[left + 1:right].rstrip(" "))
            return " ".join(inner)
        return None

    def wait_for_box(self, title, text, timeout=WAIT):
        """Waits until `text` shows inside the box titled `title` (box_text); returns that text."""
        seen = [None]

        def shows():
            seen[0] = self.box_text(title)
            return seen[0] is not None and text in seen[0]

        wait_until(shows, timeout, lambda: f"{text!r} not in the {title} box; screen:\n"
                   f"{self.screen_text()}\nstderr: {self.stderr()!r}")
        return seen[0]

    def flags(self):
        """The pane's terminal flags of PANE_FLAGS, as integers."""
        fmt = " ".join("#{%s}" % f for f in PANE_FLAGS)
        values = self.tmux("display-message", "-p", "-t", "main", fmt).split()
        return dict(zip(PANE_FLAGS, (int(v or 0) for v in values)))

    def wait_for(self, text, timeout=WAIT):
        """Waits until `text` shows on the screen; returns the screen text."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen_text()
            if text in screen:
                return screen
            if time.monotonic() > deadline:
                raise AssertionError(f"{text!r} did not show within {timeout} s; screen:\n"
                                     f"{screen}\nstderr: {self.stderr()!r}")
            time.sleep(0.05)

    def wait_exit(self, timeout=WAIT):
        """Waits until kov-tui has exited and tmux has read and piped all it wrote; returns its
        exit status."""
        deadline = time.monotonic() + timeout
        while not os.path.exists(self._file("status")):
            if time.monotonic() > deadline:
                raise AssertionError(f"kov-tui did not exit within {timeout} s; screen:\n"
                                     f"{self.screen_text()}\nstderr: {self.stderr()!r}")
            time.sleep(0.05)
        while (self.tmux("display-message", "-p", "-t", "main", "#{pane_title}").strip()
               != END_TITLE or not self._raw_output().endswith(END_MARK)):
            if time.monotonic() > deadline:
                raise AssertionError(f"the pane did not take kov-tui's last output within "
                                     f"{timeout} s: {self._raw_output()[-200:]!r}")
            time.sleep(0.05)
        with open(self._file("status")) as f:
            return int(f.read())

    def running(self):
        return not os.path.exists(self._file("status"))

    def stderr(self):
        try:
            with open(self._file("stderr"), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def output(self):
        """Every byte kov-tui (and the wrapper) wrote to the terminal so far, and tmux has piped
        to the file: wait_exit() and wait_output() wait for what they need."""
        return self._raw_output().replace(END_MARK, b"")

    def wait_output(self, data, timeout=WAIT):
        """Waits until the bytes written to the terminal hold `data`; returns them all."""
        deadline = time.monotonic() + timeout
        while data not in (output := self.output()):
            if time.monotonic() > deadline:
                raise AssertionError(f"{data!r} was not written within {timeout} s: "
                                     f"{output[-200:]!r}")
            time.sleep(0.05)
        return output

    def _raw_output(self):
        try:
            with open(self._file("output"), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def line_settings(self):
        """The terminal's line settings (stty -g) before kov-tui started and after it ended."""
        with open(self._file("stty-before")) as f, open(self._file("stty-after")) as g:
            return f.read(), g.read()


class DebugError(Exception):
    """An error reply of the debug socket: its code and message."""

    def __init__(self, code, message):
        super().__init__(f"{code}: {message}")
        self.code = code
        self.message = message


class DebugClient:
    """One connection to kov-tui's debug socket: a JSON request per line, one reply line each."""

    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""
        self.next_id = 1

    @classmethod
    def connect(cls, path, timeout=WAIT):
        """Connects once the socket accepts (kov-tui creates it at start-up)."""
        deadline = time.monotonic() + timeout
        while True:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sock.settimeout(timeout)
            try:
                sock.connect(path)
                return cls(sock)
            except OSError:
                sock.close()
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.02)

    def close(self):
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def send_line(self, data):
        self.sock.sendall(data if isinstance(data, bytes) else data.encode())

    def line(self, timeout=None):
        """The next line as bytes without its LF; None at the end of the stream."""
        if timeout is not None:
            self.sock.settimeout(timeout)
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                rest, self.buffer = self.buffer, b""
                return rest or None
            self.buffer += chunk
        line, _, self.buffer = self.buffer.partition(b"\n")
        return line

    def request(self, command, **members):
        """Sends one request; returns the whole reply object."""
        request_id = self.next_id
        self.next_id += 1
        self.send_line(json.dumps({"id": request_id, "command": command, **members}) + "\n")
        return json.loads(self.line())

    def ok(self, command, **members):
        reply = self.request(command, **members)
        if "err" in reply:
            raise DebugError(reply["err"]["code"], reply["err"]["message"])
        return reply["ok"]

    def capture(self, styled=False):
        return self.ok("capture", styled=styled)["capture"]

    def state(self):
        return self.ok("state")["state"]

    def send_keys(self, *tokens):
        self.ok("send-keys", keys=list(tokens))

    def write_chars(self, text):
        self.ok("write-chars", text=text)

    def wait_for(self, text, timeout=WAIT):
        """Waits until `text` is in the captured screen; returns the screen text."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                screen = self.capture()["text"]
            except DebugError as e:
                if e.code != "UNAVAILABLE":
                    raise
                screen = ""
            if text in screen:
                return screen
            if time.monotonic() > deadline:
                raise AssertionError(f"{text!r} did not show within {timeout} s:\n{screen}")
            time.sleep(0.05)

    def wait_for_state(self, timeout=WAIT, **expected):
        """Waits until the state's members have the given values (an acknowledgement only means
        that the keys are queued); returns the state."""
        deadline = time.monotonic() + timeout
        while True:
            state = self.state()
            if all(state.get(k) == v for k, v in expected.items()):
                return state
            if time.monotonic() > deadline:
                raise AssertionError(f"state did not reach {expected} within {timeout} s: {state}")
            time.sleep(0.02)

    def subscribe(self, styled=False):
        """Turns this connection into a frame stream; read it with frame()."""
        self.ok("subscribe", styled=styled)
        return self

    def frame(self, timeout=WAIT):
        """The next frame event, or None when kov-tui closed the stream."""
        line = self.line(timeout)
        return None if line is None else json.loads(line)


class ProgramOutput:
    """The standard output of a running program, read as it comes by a thread of its own, so that
    a test can wait for a text to appear in it:

        output = ProgramOutput(subprocess.Popen(argv, stdout=subprocess.PIPE))
        output.wait_for("hello")
    """

    def __init__(self, proc):
        self.proc = proc
        self.data = b""
        self.changed = threading.Condition()
        self.ended = False
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            chunk = self.proc.stdout.read1(65536)
            with self.changed:
                if not chunk:
                    self.ended = True
                else:
                    self.data += chunk
                self.changed.notify_all()
            if not chunk:
                return

    def wait_for(self, text, timeout=WAIT):
        """Waits until `text` (bytes) is in the output; fails when the output ends without it."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while text not in self.data:
                left = deadline - time.monotonic()
                if self.ended or left <= 0:
                    raise AssertionError(f"{text!r} not in the output of {self.proc.args}: "
                                         f"{self.data!r}")
                self.changed.wait(left)

    def wait_end(self, timeout=WAIT):
        """Waits until the program has closed its output and ended; returns all of the output."""
        self.thread.join(timeout)
        self.proc.wait(timeout)
        return self.data
