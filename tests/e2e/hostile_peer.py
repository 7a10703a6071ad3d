#!/usr/bin/env python3
"""A hostile daemon for end-to-end tests: one scripted peer that speaks the frame protocol and
misbehaves as its mode says.

  hostile_peer.py --socket PATH MODE [ARG]   serve on a Unix socket, each connection in a thread
  hostile_peer.py --stdio MODE [ARG]         speak on standard input and output (an ssh gateway)

Modes:
  silent       read nothing, answer nothing, and stay for ARG seconds (default 60) even after
               the client has gone, like a host that never answers
  slow         the same, but answer each request after ARG seconds (default 60)
  escapes      a working daemon whose every text that reaches the user carries terminal control
               sequences: the Pong version, the session names and ids, and the code and message
               of the Err reply that every other request gets
  flood N      a working daemon that answers RunScript, then reports the finish of N other
               scripts on the connection before the finish of its own (exit code 7)
"""

import json
import os
import socket
import sys
import threading
import time

# Retitle the window, clear the screen, return to the line start and erase it, a C1 CSI.
HOSTILE = "\x1b]0;pwned\x07\x1b[2J\r\x1b[KError: forged\x7f\u009b31m"
CAPABILITIES = ["named-sessions", "session-archive", "foreground-observers",
                "session-handshake-required"]


def frame(message):
    body = json.dumps(message, separators=(",", ":")).encode()
    return len(body).to_bytes(4, "big") + body


def response(rid, payload):
    return frame({"type": "response", "id": rid, "payload": payload})


def event(payload):
    return frame({"type": "event", "payload": payload})


def pong(version):
    return {"Ok": {"Pong": {"version": version, "instance_id": "i", "generation_id": "g",
                            "ready": True, "protocol_version": 2,
                            "capabilities": CAPABILITIES}}}


def session(name, session_id):
    return {"id": session_id, "name": name, "scope_state": "ready_durable", "scope_hash": None,
            "connected_clients": 1, "restart_safe": True, "current": False,
            "created_at_ms": 1, "updated_at_ms": 2, "archived_at_ms": None}


def finished(script_id, exit_code):
    return event({"ScriptFinished": {"script_id": script_id, "status": "done",
                                     "exit_code": exit_code, "failed_item_index": None}})


class Peer:
    def __init__(self, read, write, mode, arg):
        self.read, self.write, self.mode, self.arg = read, write, mode, arg

    def read_exact(self, size):
        data = b""
        while len(data) < size:
            chunk = self.read(size - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def requests(self):
        while True:
            head = self.read_exact(4)
            body = head and self.read_exact(int.from_bytes(head, "big"))
            if body is None:
                return
            message = json.loads(body)
            yield message["id"], next(iter(message["payload"]))

    def serve(self):
        if self.mode == "silent":
            time.sleep(float(self.arg or 60))
            return
        for rid, name in self.requests():
            if self.mode == "slow":
                time.sleep(float(self.arg or 60))
                self.write(response(rid, {"Ok": {"Ack": {}}} if name == "Handshake"
                                      else pong("0.1.1")))
            elif self.mode == "escapes":
                self.write(response(rid, self.escapes(name)))
            elif self.mode == "flood":
                self.flood(rid, name, int(self.arg))

    @staticmethod
    def escapes(name):
        if name == "Handshake":
            return {"Ok": {"Ack": {}}}
        if name == "Ping":
            return pong("0.9" + HOSTILE)
        if name == "ListSessions":
            return {"Ok": {"SessionList": [session("evil" + HOSTILE, "id" + HOSTILE)]}}
        return {"Err": {"code": "code" + HOSTILE, "message": "message" + HOSTILE}}

    def flood(self, rid, name, count):
        if name == "Handshake":
            self.write(response(rid, {"Ok": {"Ack": {}}}))
        elif name == "Ping":
            self.write(response(rid, pong("0.1.1")))
        elif name == "RunScript":
            self.write(response(rid, {"Ok": {"ScriptCreated": {
                "script_id": "S1", "source": {"kind": "file", "path": "x.kov"}, "items": [],
                "submit_error": None}}}))
            batch = 10000
            others = [finished(f"other-script-{i:08d}", 1) for i in range(batch)]
            for _ in range(count // batch):
                self.write(b"".join(others))
            self.write(b"".join(others[:count % batch]))
            self.write(finished("S1", 7))


def main():
    args = sys.argv[1:]
    if args[0] == "--stdio":
        mode, arg = args[1], (args[2] if len(args) > 2 else None)
        stdin, stdout = sys.stdin.buffer.raw, sys.stdout.buffer

        def write(data):
            stdout.write(data)
            stdout.flush()
        Peer(stdin.read, write, mode, arg).serve()
        return
    path, mode, arg = args[1], args[2], (args[3] if len(args) > 3 else None)
    os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
    if os.path.exists(path):
        os.unlink(path)  # left by an earlier peer
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(8)
    while True:
        conn, _ = server.accept()

        def serve(conn=conn):
            with conn:
                try:
                    Peer(conn.recv, conn.sendall, mode, arg).serve()
                except OSError:
                    pass
        threading.Thread(target=serve, daemon=True).start()


if __name__ == "__main__":
    main()
