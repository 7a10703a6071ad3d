"""Running the stand-in daemon in end-to-end tests, and a tiny frame client to talk to it.

    with StandIn(box, scenario={"pong": {"version": "0.1.0"}}) as daemon:
        result = box.run([program("kov-client"), "session", "list"])
        self.assertEqual([payload_name(r) for r in daemon.requests()], [...])

The daemon serves the clients' default socket of the sandbox (kov-shell/kovd.sock under its
XDG_RUNTIME_DIR) unless another path is given; the scenario keys are documented at the top of
stand-in/kovd.
"""

import base64
import json
import os
import signal
import socket
import subprocess
import time

from kovtest import WAIT, program

FAKE_SSH_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake-ssh")


def default_socket(box):
    """The socket path that the clients use by default in this sandbox."""
    return os.path.join(box.runtime_dir, "kov-shell", "kovd.sock")


class StandIn:
    """`kovd serve` with a scenario and a request log, in the foreground of the test."""

    def __init__(self, box, scenario=None, socket_path=None, env=None):
        self.box = box
        self.socket_path = socket_path or default_socket(box)
        self.scenario_path = box.path(f"scenario-{id(self)}.json")
        self.log_path = box.path(f"requests-{id(self)}.log")
        with open(self.scenario_path, "w") as f:
            json.dump(scenario or {}, f)
        self.extra_env = env or {}
        self.proc = None

    def daemon_env(self):
        """The variables that make a kovd started by a client (start, restart) use this
        scenario and request log: add them to the client's environment."""
        return {"KOVD_SCENARIO": self.scenario_path, "KOVD_REQUEST_LOG": self.log_path}

    def start(self, timeout=WAIT):
        env = dict(self.box.env)
        env.update(self.daemon_env())
        env.update(self.extra_env)
        self.proc = subprocess.Popen([program("kovd"), "serve", "--socket", self.socket_path],
                                     env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        deadline = time.monotonic() + timeout
        while not socket_answers(self.socket_path):
            if self.proc.poll() is not None:
                raise RuntimeError(f"kovd serve exited: {self.proc.stderr.read().decode()}")
            if time.monotonic() > deadline:
                self.stop()
                raise RuntimeError(f"kovd serve did not listen on {self.socket_path}")
            time.sleep(0.01)
        return self

    def stop(self):
        """Stops the daemon, and the one that a restart may have put in its place."""
        if self.proc is not None:
            if self.proc.poll() is None:
                self.proc.terminate()
            self.proc.wait(timeout=WAIT)
            self.proc.stderr.close()
            self.proc = None
        kill_daemon(self.socket_path)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def raw_requests(self):
        """Every frame body the daemon received, as bytes, in arrival order."""
        try:
            with open(self.log_path, "rb") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def requests(self):
        """Every frame body the daemon received, parsed as JSON."""
        return [json.loads(line) for line in self.raw_requests()]

    def payloads(self):
        """(id, payload variant name) of every request received."""
        return [(r["id"], payload_name(r)) for r in self.requests()]


def payload_name(message):
    """The variant name of a message's payload: `{"payload": {"Ping": {}}}` gives "Ping"."""
    return next(iter(message["payload"]))


def socket_answers(path):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        try:
            s.connect(path)
            return True
        except OSError:
            return False


def kill_daemon(socket_path, timeout=WAIT):
    """Stops a daemon that `kovd start` or `restart` detached for socket_path, if one runs."""
    try:
        with open(socket_path + ".pid") as f:
            pid = int(f.read())
        os.kill(pid, signal.SIGTERM)
    except (OSError, ValueError):
        return
    deadline = time.monotonic() + timeout
    while os.path.exists(socket_path + ".pid") and time.monotonic() < deadline:
        time.sleep(0.01)


# Payload builders for scenarios ------------------------------------------------------------------

def ok(name, body):
    return {"Ok": {name: body}}


def err(code, message):
    return {"Err": {"code": code, "message": message}}


def b64(data):
    return base64.b64encode(data).decode("ascii")


def fg_output(job_id, attachment_id, data):
    return {"FgOutput": {"id": job_id, "attachment_id": attachment_id, "data": b64(data)}}


def fg_control_changed(job_id, attachment_id, available):
    return {"FgControlChanged": {"id": job_id, "attachment_id": attachment_id,
                                 "control_available": available}}


def fg_exited(job_id, attachment_id, reason):
    return {"FgExited": {"id": job_id, "attachment_id": attachment_id, "reason": reason}}


def output_chunk(job_id, stream, text):
    return {"OutputChunk": {"id": job_id, "stream": stream, "data": text}}


def script_finished(script_id, exit_code, failed_item_index=None):
    return {"ScriptFinished": {"script_id": script_id, "status": "failed" if exit_code else "done",
                               "exit_code": exit_code, "failed_item_index": failed_item_index}}


# A frame client written independently of the C++ one --------------------------------------------

class FrameClient:
    """Speaks frames over a Unix socket (or any connected stream socket)."""

    def __init__(self, socket_path=None, sock=None, timeout=WAIT):
        self.sock = sock or socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        if socket_path is not None:
            self.sock.connect(socket_path)
        self.next_id = 1
        self.events = []

    def close(self):
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def send_body(self, body):
        self.sock.sendall(len(body).to_bytes(4, "big") + body)

    def send(self, payload):
        """Sends a request; returns its id."""
        rid, self.next_id = self.next_id, self.next_id + 1
        body = {"type": "request", "id": rid, "payload": payload}
        self.send_body(json.dumps(body, separators=(",", ":")).encode())
        return rid

    def read_exact(self, size):
        data = b""
        while len(data) < size:
            chunk = self.sock.recv(size - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def recv(self):
        """The next message, parsed; None when the daemon closed the connection."""
        head = self.read_exact(4)
        if head is None:
            return None
        body = self.read_exact(int.from_bytes(head, "big"))
        return None if body is None else json.loads(body)

    def request(self, payload):
        """Sends a request and returns the payload of its response; the payloads of events
        read meanwhile are kept in self.events."""
        rid = self.send(payload)
        self.events = []
        while True:
            message = self.recv()
            if message is None:
                raise ConnectionError("daemon closed the connection")
            if message["type"] == "response" and message["id"] == rid:
                return message["payload"]
            if message["type"] == "event":
                self.events.append(message["payload"])

    def eval(self, text, mode="Job"):
        """Sends a command line as Eval and returns the payload of its response."""
        return self.request({"Eval": {"input": text, "mode": mode}})

    def handshake(self, cwd="/", env=None):
        return self.request({"Handshake": {"session_id": "kov-test", "cwd": cwd,
                                           "env": env if env is not None else dict(os.environ),
                                           "refresh": False}})

    def events_until(self, stop):
        """Takes events until one whose payload satisfies stop(payload): first those read while
        the last request waited for its reply (taken out of self.events), then more from the
        socket; returns their payloads, that one included. (What a request sets off may be
        reported before its reply: a job that ends on the input a request gave it.)"""
        payloads = []
        while self.events:
            payloads.append(self.events.pop(0))
            if stop(payloads[-1]):
                return payloads
        while True:
            message = self.recv()
            if message is None:
                raise ConnectionError("daemon closed the connection")
            if message["type"] == "event":
                payloads.append(message["payload"])
                if stop(message["payload"]):
                    return payloads
