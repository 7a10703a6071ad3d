"""Shared support for end-to-end tests: where the built programs are, a controlled environment
in a temporary home, and running a program with exact bytes captured."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

BIN_DIR = os.environ.get("KOV_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
SOURCE_DIR = os.environ.get("KOV_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../.."))

# How long a test waits for a condition before it fails: long enough for a sanitized build on a
# loaded machine. A passing test never waits it out.
WAIT = 60

# A bound on how quickly something must happen (a key answered while a job floods its screen) is
# stated for the Release build; a sanitized build runs the same work several times slower, and its
# test runs multiply the bound by this factor (set by the build).
LATENCY_SCALE = float(os.environ.get("KOV_TEST_LATENCY_SCALE", "1"))


def wait_until(predicate, timeout=WAIT, describe=lambda: ""):
    """Polls the predicate until it holds; an AssertionError with describe()'s text after timeout
    seconds."""
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError(f"condition not met within {timeout} s; {describe()}")
        time.sleep(0.05)


def program(name):
    """Absolute path of a built program (kov, kov-client, kov-tui, kovd)."""
    return os.path.join(BIN_DIR, name)


def _linked_with(name, symbol):
    with open(program(name), "rb") as f:
        return symbol in f.read()


def address_sanitized(name):
    """Whether the built program `name` runs under AddressSanitizer, whose quarantine holds freed
    memory back, so that the resident size says nothing about what the program keeps."""
    return _linked_with(name, b"__asan_init")


def thread_sanitized(name):
    """Whether the built program `name` runs under ThreadSanitizer, which checks every memory
    access, so that a cost that is small in a plain build can dominate a measurement."""
    return _linked_with(name, b"__tsan_init")


def error(message, *causes):
    """The error report for a message and its causes, as every program prints it."""
    text = f"Error: {message}\n"
    if len(causes) == 1:
        text += "\nCaused by:\n    " + causes[0].replace("\n", "\n    ") + "\n"
    elif causes:
        text += "\nCaused by:\n"
        for i, cause in enumerate(causes):
            text += f"{i:>5}: " + cause.replace("\n", "\n       ") + "\n"
    return text


class Sandbox:
    """A temporary directory holding HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and XDG_DATA_HOME,
    and an environment that names only those plus a minimal PATH."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="kov-e2e-")
        self.home = os.path.join(self.root, "home")
        self.config_home = os.path.join(self.root, "config")
        self.runtime_dir = os.path.join(self.root, "run")
        self.data_home = os.path.join(self.root, "data")
        for d in (self.home, self.config_home, self.runtime_dir, self.data_home):
            os.makedirs(d, mode=0o700)
        self.env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "XDG_DATA_HOME": self.data_home,
            "LANG": "C.UTF-8",
        }

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def config_path(self):
        return os.path.join(self.config_home, "kov-shell", "client.toml")

    def write_config(self, text):
        path = self.config_path()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def write_file(self, rel, content, mode=None):
        path = self.path(rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = content.encode() if isinstance(content, str) else content
        with open(path, "wb") as f:
            f.write(data)
        if mode is not None:
            os.chmod(path, mode)
        return path

    def run(self, argv, env=None, cwd=None, input=None, timeout=WAIT):
        """Runs argv with this sandbox's environment (plus `env`, where a value of None removes
        the variable); returns the CompletedProcess with stdout and stderr as bytes."""
        full_env = dict(self.env)
        for k, v in (env or {}).items():
            if v is None:
                full_env.pop(k, None)
            else:
                full_env[k] = v
        return subprocess.run(argv, env=full_env, cwd=cwd or self.root, input=input,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class SandboxTest(unittest.TestCase):
    """A test case with a fresh Sandbox in self.box."""

    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)

    def assertRun(self, result, stdout=None, stderr=None, code=None):
        """Checks a CompletedProcess exactly; any of the three may be left as None."""
        detail = f"\nstdout={result.stdout!r}\nstderr={result.stderr!r}\ncode={result.returncode}"
        if stdout is not None:
            self.assertEqual(result.stdout, stdout.encode() if isinstance(stdout, str) else stdout,
                             detail)
        if stderr is not None:
            self.assertEqual(result.stderr, stderr.encode() if isinstance(stderr, str) else stderr,
                             detail)
        if code is not None:
            self.assertEqual(result.returncode, code, detail)

    def assertGone(self, pid, within=WAIT):
        """The process has ended within `within` seconds and was reaped by its parent (no zombie
        left for init)."""
        deadline = time.monotonic() + within
        while os.path.exists(f"/proc/{pid}") and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertFalse(os.path.exists(f"/proc/{pid}"), f"process {pid} still exists")


def kill_quietly(pid):
    """SIGKILL to `pid` if it still runs (a clean-up: a passing test left nothing behind)."""
    try:
        os.kill(pid, signal.SIGKILL)
    except OSError:
        pass
