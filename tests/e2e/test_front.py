"""The front command `kov`: help and version, routing to the programs beside it, the `run`
checks, exit statuses, and extensions from client.toml or the search path.

Each test runs a copy of the built `kov` (a copy, since it looks for programs next to its own
executable) beside fake programs: shell scripts that print who they are, their arguments, their
working directory and one variable, then exit as FAKE_EXIT says ("3", or "signal:TERM")."""

import fcntl
import os
import shutil
import signal
import subprocess
import sys
import termios
import time
import unittest

from kovtest import WAIT, SandboxTest, error, program

USAGE = """kov 0.1.1

Usage:
  kov <namespace> [args...]
  kov run <file.kov> [--session-refresh]
  kov fg watch <Jid> [--session <name-or-id>] [--session-refresh] [--jsonl]
  kov --help
  kov --version
  kov <extension> [args...]

Namespaces:
  client      Client-side commands: target profiles, run, IPC utilities
  session     Named persistent session management
  tui         Interactive terminal UI
  daemon      Daemon lifecycle and gateway commands
  <extension>  Run a configured external command, or kov-<extension> when enabled

Shortcuts:
  run         Alias for `kov client run`
  fg          Alias for `kov client fg`
  session     Alias for `kov client session`

Examples:
  kov session create dev
  kov session list
  kov session archive old-dev
  kov session list --archived
  kov fg watch J1 --session dev
  kov client target resolve --json
  kov run script.kov
  kov tui --session dev
  kov daemon status

Options:
  --session-refresh  Explicitly recover a selected named session for `kov run` or `kov fg watch`
  -h, --help          Print help
  -V, --version       Print version information"""

FAKE_PROGRAM = """#!/bin/sh
printf '%s ran\\n' '{label}'
for arg in "$@"; do printf 'arg [%s]\\n' "$arg"; done
printf 'cwd %s\\n' "$(pwd -P)"
printf 'mark %s\\n' "$FAKE_MARK"
case "$FAKE_EXIT" in
  signal:*) kill -s "${{FAKE_EXIT#signal:}}" $$; sleep 10 ;;
  *) exit "${{FAKE_EXIT:-0}}" ;;
esac
"""

# A program that waits for signals: it writes "ready" and its pid to $FAKE_LOG, then one line
# per signal it gets. SIGTERM, SIGHUP and SIGUSR1 end it with status 100 + the signal's number;
# SIGINT, and the signal FAKE_IGNORE names, do not end it. With FAKE_SIGNALS=default it leaves
# every signal at its default action.
WAITING_PROGRAM = """#!{python}
import os, signal, sys

def record(line):
    with open(os.environ["FAKE_LOG"], "a") as log:
        log.write(line + "\\n")

def on_signal(number, frame):
    record(signal.Signals(number).name)
    if number != signal.SIGINT and signal.Signals(number).name != os.environ.get("FAKE_IGNORE"):
        sys.exit(100 + number)

# The signals this program was started with ignored, before it sets its own.
ignored = [s.name for s in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)
           if signal.getsignal(s) == signal.SIG_IGN]
for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGUSR1):
    default = os.environ.get("FAKE_SIGNALS") == "default"
    signal.signal(number, signal.SIG_DFL if default else on_signal)
record(" ".join(["ready", str(os.getpid())] + ignored))
while True:
    signal.pause()
"""

UNKNOWN_FOO = ("Error: unknown kov subcommand `foo`; supported: client, session, fg, tui, daemon, "
               "run, help, version, <extension>\n")


class FrontTest(SandboxTest):
    """A sandbox with a copy of `kov` in bin/ and helpers for fake programs."""

    def setUp(self):
        super().setUp()
        self.bin = self.box.path("bin")
        self.kov = self.install_kov(self.bin)

    def install_kov(self, directory):
        os.makedirs(directory, exist_ok=True)
        target = os.path.join(directory, "kov")
        shutil.copy2(program("kov"), target)
        return target

    def fake(self, path, label=None, mode=0o755):
        """Writes a fake program at `path` (absolute, or relative to the sandbox root)."""
        path = self.box.path(path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(FAKE_PROGRAM.format(label=label or path))
        os.chmod(path, mode)
        return path

    def kov_run(self, *args, env=None, cwd=None, kov=None):
        return self.box.run([kov or self.kov, *args], env=env, cwd=cwd)

    def ran(self, label, *args, cwd=None, mark=""):
        """What a fake program prints."""
        text = f"{label} ran\n".encode()
        for arg in args:
            text += b"arg [" + (arg if isinstance(arg, bytes) else arg.encode()) + b"]\n"
        text += f"cwd {cwd or self.box.root}\nmark {mark}\n".encode()
        return text


class HelpAndVersionTest(FrontTest):
    def test_usage_text_is_exact(self):
        self.assertEqual(len(USAGE.encode()), 1099)
        for args in ([], ["help"], ["-h"], ["--help"]):
            with self.subTest(args=args):
                self.assertRun(self.kov_run(*args), stdout=USAGE + "\n", stderr="", code=0)

    def test_version_line(self):
        for args in (["version"], ["-V"], ["--version"]):
            with self.subTest(args=args):
                self.assertRun(self.kov_run(*args), stdout="kov 0.1.1\n", stderr="", code=0)

    def test_extra_arguments_are_refused(self):
        help_error = error("`kov help` does not accept extra arguments")
        version_error = error("`kov version` does not accept extra arguments")
        cases = [
            (["help", "x"], help_error),
            (["-h", "x"], help_error),
            (["--help", ""], help_error),
            (["--version", "x"], version_error),
            (["-V", "--help"], version_error),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertRun(self.kov_run(*args), stdout="", stderr=expected, code=1)

    def test_closed_standard_output_is_an_error(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            result = subprocess.run([self.kov, "--help"], stdout=write_end, stderr=subprocess.PIPE,
                                    env=self.box.env, timeout=WAIT)
        finally:
            os.close(write_end)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr,
                         error("write to standard output", "Broken pipe (os error 32)").encode())


class RoutingTest(FrontTest):
    def setUp(self):
        super().setUp()
        for name in ("kov-client", "kov-tui", "kov-daemon"):
            self.fake(os.path.join(self.bin, name), label=name)

    def test_namespaces_reach_their_programs(self):
        cases = [
            (["client"], "kov-client", []),
            (["client", "target", "list"], "kov-client", ["target", "list"]),
            (["session", "list"], "kov-client", ["session", "list"]),
            (["session"], "kov-client", ["session"]),
            (["fg", "watch", "J1", "--jsonl"], "kov-client", ["fg", "watch", "J1", "--jsonl"]),
            (["tui", "--session", "dev"], "kov-tui", ["--session", "dev"]),
            (["daemon", "status"], "kov-daemon", ["status"]),
            (["daemon", "--help"], "kov-daemon", ["--help"]),
            (["client", "--version"], "kov-client", ["--version"]),
        ]
        for args, label, passed in cases:
            with self.subTest(args=args):
                self.assertRun(self.kov_run(*args), stdout=self.ran(label, *passed), stderr="",
                               code=0)

    def test_target_is_refused_and_nothing_runs(self):
        self.assertRun(
            self.kov_run("target", "list"), stdout="", code=1,
            stderr=error("`kov target` is not supported; use `kov client target ...` or "
                         "`kov-client target ...`"))

    def test_arguments_pass_as_raw_bytes(self):
        args = [b"\xff\xfe", b"", b"a b", b"--x=1"]
        result = self.box.run([self.kov.encode(), b"client", *args])
        self.assertRun(result, stdout=self.ran("kov-client", *args), stderr="", code=0)

    def test_namespace_must_be_utf8(self):
        result = self.box.run([self.kov.encode(), b"\xffclient"])
        self.assertRun(result, stdout="", stderr=error("kov subcommand must be valid UTF-8"),
                       code=1)

    def test_environment_and_working_directory_are_inherited(self):
        work = self.box.path("work dir")
        os.makedirs(work)
        result = self.kov_run("tui", env={"FAKE_MARK": "kept"}, cwd=work)
        self.assertRun(result, stdout=self.ran("kov-tui", cwd=work, mark="kept"), stderr="",
                       code=0)

    def test_run_passes_its_arguments_unchanged(self):
        cases = [
            ["a.kov"],
            ["a.kov", "--session-refresh"],
            ["--session-refresh", "a.kov"],
            ["dir.kov/"],
            ["dir/a.b.kov"],
            ["..kov"],
            ["x/.hidden.kov"],
            ["missing/nowhere.kov"],
        ]
        for args in cases:
            with self.subTest(args=args):
                self.assertRun(self.kov_run("run", *args),
                               stdout=self.ran("kov-client", "run", *args), stderr="", code=0)

    def test_run_argument_errors(self):
        one_path = "`kov run` accepts exactly one .kov file path"
        no_path = "`kov run` expects a .kov file path"
        extension = "`kov run` only accepts files with the .kov extension"
        twice = "`--session-refresh` may only be specified once"
        cases = [
            ([], no_path),
            (["--session-refresh"], no_path),
            (["a.kov", "-x"], "unknown `kov run` option `-x`"),
            (["-"], "unknown `kov run` option `-`"),
            (["a.kov", "--session-refresh=1"], "unknown `kov run` option `--session-refresh=1`"),
            (["a.kov", "--Session-refresh"], "unknown `kov run` option `--Session-refresh`"),
            (["a.kov", "b.kov", "-x"], one_path),
            (["a.kov", ""], one_path),
            (["--session-refresh", "--session-refresh", "a.kov"], twice),
            (["a.kov", "--session-refresh", "-x", "--session-refresh"],
             "unknown `kov run` option `-x`"),
            (["a.KOV"], extension),
            ([".kov"], extension),
            (["a"], extension),
            ([""], extension),
            (["a.kov/.."], extension),
            (["a.kov."], extension),
            (["/"], extension),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertRun(self.kov_run("run", *args), stdout="", stderr=error(message),
                               code=1)

    def test_run_path_that_is_not_utf8(self):
        result = self.box.run([self.kov.encode(), b"run", b"\xff.kov"])
        self.assertRun(result, stdout=self.ran("kov-client", "run", b"\xff.kov"), code=0)
        result = self.box.run([self.kov.encode(), b"run", b"-\xff"])
        self.assertRun(result, stdout="", stderr=error("`kov run` only accepts files with the "
                                                       ".kov extension"), code=1)

    def test_exit_status_comes_from_the_child(self):
        cases = [("0", 0), ("3", 3), ("255", 255), ("signal:KILL", 1), ("signal:TERM", 1)]
        for how, code in cases:
            with self.subTest(how=how):
                result = self.kov_run("session", "list", env={"FAKE_EXIT": how})
                self.assertRun(result, stdout=self.ran("kov-client", "session", "list"),
                               stderr="", code=code)


class FirstPartyLookupTest(FrontTest):
    def setUp(self):
        super().setUp()
        self.path_dir = self.box.path("path")
        self.env = {"PATH": f"{self.path_dir}:/usr/bin:/bin"}

    def test_program_beside_kov_comes_before_path(self):
        self.fake("bin/kov-client", label="beside")
        self.fake("path/kov-client", label="on path")
        self.assertRun(self.kov_run("client", env=self.env), stdout=self.ran("beside"), code=0)

    def test_directory_above_deps(self):
        kov = self.install_kov(self.box.path("tools/deps"))
        self.fake("tools/kov-client", label="above deps")
        self.fake("path/kov-client", label="on path")
        self.assertRun(self.kov_run("client", env=self.env, kov=kov),
                       stdout=self.ran("above deps"), code=0)
        self.fake("tools/deps/kov-client", label="beside")
        self.assertRun(self.kov_run("client", env=self.env, kov=kov), stdout=self.ran("beside"),
                       code=0)

    def test_kov_reached_through_a_symbolic_link_looks_beside_its_file(self):
        self.fake("bin/kov-client", label="beside")
        link = self.box.path("links/kov")
        os.makedirs(os.path.dirname(link))
        os.symlink(self.kov, link)
        self.assertRun(self.kov_run("client", env=self.env, kov=link), stdout=self.ran("beside"),
                       code=0)

    def test_files_that_are_not_executable_are_passed_over(self):
        self.fake("bin/kov-client", label="no execute bit", mode=0o644)
        os.makedirs(self.box.path("bin/kov-tui"))
        self.fake("path/kov-client", label="on path")
        self.fake("path/kov-tui", label="tui on path")
        self.assertRun(self.kov_run("client", env=self.env), stdout=self.ran("on path"), code=0)
        self.assertRun(self.kov_run("tui", env=self.env), stdout=self.ran("tui on path"), code=0)

    def test_first_executable_file_on_path(self):
        self.fake("early/kov-client", label="not executable", mode=0o600)
        os.makedirs(self.box.path("dir/kov-client"))
        self.fake("late/kov-client", label="late")
        self.fake("later/kov-client", label="later")
        path = ":".join(self.box.path(d) for d in ("early", "missing", "dir", "late", "later"))
        self.assertRun(self.kov_run("client", env={"PATH": path}), stdout=self.ran("late"),
                       code=0)

    def test_empty_path_element_is_the_working_directory(self):
        work = self.box.path("work")
        self.fake("work/kov-client", label="in work")
        self.fake("path/kov-client", label="on path")
        for path in (f":{self.path_dir}", f"/usr/bin::{self.path_dir}", ""):
            with self.subTest(path=path):
                self.assertRun(self.kov_run("client", env={"PATH": path}, cwd=work),
                               stdout=self.ran("in work", cwd=work), code=0)

    def test_candidate_the_system_refuses_stops_the_search(self):
        self.box.write_file("bin/kov-client", "not a program\n", mode=0o755)
        self.fake("path/kov-client", label="on path")
        self.assertRun(self.kov_run("client", env=self.env), stdout="", code=1,
                       stderr=error(f"failed to run `{self.bin}/kov-client`",
                                    "Exec format error (os error 8)"))

    def test_working_directory_candidate_runs_as_the_file_that_was_checked(self):
        work = self.box.path("work")
        self.box.write_file("work/kov-client", "not a program\n", mode=0o755)
        self.fake("path/kov-client", label="on path")
        self.assertRun(self.kov_run("client", env={"PATH": f":{self.path_dir}"}, cwd=work),
                       stdout="", code=1,
                       stderr=error("failed to run `./kov-client`",
                                    "Exec format error (os error 8)"))

    def test_bare_name_found_only_as_a_file_that_may_not_run(self):
        self.fake("path/kov-client", label="not executable", mode=0o644)
        self.assertRun(self.kov_run("client", env=self.env), stdout="", code=1,
                       stderr=error("failed to run `kov-client`",
                                    "Permission denied (os error 13)"))

    def test_program_not_found_anywhere(self):
        cases = [
            (["client"], "kov-client", self.env),
            (["run", "a.kov"], "kov-client", self.env),
            (["tui"], "kov-tui", {"PATH": None}),
            (["daemon", "status"], "kov-daemon", {"PATH": None}),
            (["session", "list"], "kov-client", {"PATH": ""}),
        ]
        for args, name, env in cases:
            with self.subTest(args=args, env=env):
                self.assertRun(
                    self.kov_run(*args, env=env), stdout="", code=1,
                    stderr=error(f"required kov command `{name}` was not found next to `kov` or "
                                 "on PATH; install the full kov-shell command set"))


class ExtensionTest(FrontTest):
    def setUp(self):
        super().setUp()
        self.path_dir = self.box.path("path")
        os.makedirs(self.path_dir)
        self.box.env["PATH"] = f"{self.path_dir}:/usr/bin:/bin"

    def configure(self, text):
        return self.box.write_config(text)

    def test_names_that_are_not_kebab_case_are_refused_before_the_configuration(self):
        self.configure("this is not TOML")
        cases = ["Foo", "foo_bar", "-x", "foo-", "foo--bar", "", "Help", "-v", "--Help", "é",
                 "foo.bar", "foo bar", "-"]
        for name in cases:
            with self.subTest(name=name):
                self.assertRun(
                    self.kov_run(name), stdout="", code=1,
                    stderr=error(f"extension subcommand `{name}` must be kebab-case ASCII, for "
                                 "example `foo` or `foo-bar`"))

    def test_unknown_name_without_configuration(self):
        cases = [
            {"HOME": None, "XDG_CONFIG_HOME": None},
            {"HOME": "", "XDG_CONFIG_HOME": ""},
            {},
        ]
        for env in cases:
            with self.subTest(env=env):
                self.assertRun(self.kov_run("foo", env=env), stdout="", stderr=UNKNOWN_FOO,
                               code=1)

    def test_transport_section_is_not_examined(self):
        self.configure('[transport]\ndefault_profile = 5\nwhatever = ["x", {y = 1}]\n'
                       '[transport.profiles.a]\nkind = "nothing"\n')
        self.assertRun(self.kov_run("foo"), stdout="", stderr=UNKNOWN_FOO, code=1)

    def test_unknown_top_level_sections(self):
        cases = [
            ("profiles = {}\n", "profiles"),
            ("zeta = 1\nalpha = 2\n", "alpha"),
            ("[Transport]\n", "Transport"),
            ("[extensions]\n[transport]\n[z]\n", "z"),
        ]
        for text, key in cases:
            with self.subTest(text=text):
                path = self.configure(text)
                self.assertRun(
                    self.kov_run("foo"), stdout="", code=1,
                    stderr=error(f"unknown top-level client config section `{key}` in {path}; "
                                 "supported top-level sections: extensions, transport"))

    def test_configuration_path(self):
        home_config = os.path.join(self.box.home, ".config", "kov-shell", "client.toml")
        os.makedirs(os.path.dirname(home_config))
        with open(home_config, "w") as f:
            f.write('[extensions.commands.foo]\nprogram = "kov-home-foo"\n')
        self.fake("path/kov-home-foo", label="home foo")
        relative = self.box.path("rel")
        os.makedirs(os.path.join(relative, "cfg", "kov-shell"))
        with open(os.path.join(relative, "cfg", "kov-shell", "client.toml"), "w") as f:
            f.write('[extensions.commands.foo]\nprogram = "kov-rel-foo"\n')
        self.fake("path/kov-rel-foo", label="relative foo")
        cases = [
            ({"XDG_CONFIG_HOME": ""}, None, self.ran("home foo"), ""),
            ({"XDG_CONFIG_HOME": None}, None, self.ran("home foo"), ""),
            ({}, None, "", UNKNOWN_FOO),
            ({"XDG_CONFIG_HOME": "cfg"}, relative, self.ran("relative foo", cwd=relative), ""),
        ]
        for env, cwd, stdout, stderr in cases:
            with self.subTest(env=env):
                self.assertRun(self.kov_run("foo", env=env, cwd=cwd), stdout=stdout,
                               stderr=stderr, code=1 if stderr else 0)

    def test_configured_programs(self):
        tool = self.fake("opt tools/deploy tool", label="deploy tool")
        self.fake("path/kov-deploy", label="kov-deploy")
        cases = [
            ('program = "kov-deploy"', "kov-deploy"),
            (f'program = "{tool}"', "deploy tool"),
            (f'program = "{tool}"\ndescription = "ships it"', "deploy tool"),
        ]
        for entry, label in cases:
            with self.subTest(entry=entry):
                self.configure(f"[extensions.commands.deploy]\n{entry}\n")
                self.assertRun(self.kov_run("deploy", "--to", "prod", ""),
                               stdout=self.ran(label, "--to", "prod", ""), stderr="", code=0)

    def test_configuration_forms(self):
        self.fake("path/kov-deploy", label="kov-deploy")
        self.fake("path/kov-scan", label="kov-scan")
        cases = [
            ('[extensions]\ncommands = { deploy = { program = "kov-deploy" } }\n', "kov-deploy"),
            ('extensions = [false, { deploy = ["kov-deploy", "about"] }]\n', "kov-deploy"),
            ('[extensions.commands]\ndeploy = ["kov-deploy"]\n', "kov-deploy"),
            ('extensions = [true]\n', "kov-scan"),
            ('extensions = [true, {}, "ignored"]\n', "kov-scan"),
        ]
        for text, label in cases:
            with self.subTest(text=text):
                self.configure(text)
                name = "deploy" if label == "kov-deploy" else "scan"
                self.assertRun(self.kov_run(name, "x"), stdout=self.ran(label, "x"), stderr="",
                               code=0)

    def test_invalid_entries_fail_every_extension_call(self):
        self.fake("path/kov-other", label="other")
        cases = [
            ('run = "kov-run"',
             "extension name `run` is reserved for a built-in or first-party kov subcommand"),
            ('version = "x"',
             "extension name `version` is reserved for a built-in or first-party kov subcommand"),
            ('Deploy = "x"', "extension name `Deploy` must be kebab-case ASCII, for example "
                             "`foo` or `foo-bar`"),
            ('my_tool = "x"', "extension name `my_tool` must be kebab-case ASCII, for example "
                              "`foo` or `foo-bar`"),
            ('deploy = ""', "extension `deploy` program must not be empty"),
            ('deploy = " \\t\\n"', "extension `deploy` program must not be empty"),
            ('deploy = "\\u3000"', "extension `deploy` program must not be empty"),
            ('deploy = " kov-deploy"',
             "extension `deploy` program must not have leading or trailing whitespace"),
            ('deploy = "kov-deploy\\t"',
             "extension `deploy` program must not have leading or trailing whitespace"),
            ('deploy = "kov-deploy\\u00a0"',
             "extension `deploy` program must not have leading or trailing whitespace"),
            ('b-tool = ""\na-tool = "Run"\nRun = "x"',
             "extension name `Run` must be kebab-case ASCII, for example `foo` or `foo-bar`"),
            ('b-tool = ""\nclient = " x"',
             "extension `b-tool` program must not be empty"),
        ]
        for entries, message in cases:
            text = "[extensions]\npath_lookup = true\n[extensions.commands]\n"
            text += "".join(f"{line.split(' = ')[0]} = {{ program = {line.split(' = ', 1)[1]} }}\n"
                            for line in entries.split("\n"))
            self.configure(text)
            for name in ("deploy", "other"):
                with self.subTest(entries=entries, name=name):
                    self.assertRun(self.kov_run(name), stdout="", stderr=error(message), code=1)

    def test_description_must_be_a_string(self):
        path = self.configure('[extensions.commands]\n'
                              'a1 = { program = "x y", description = 5.5e0 }\n')
        self.assertRun(self.kov_run("foo"), stdout="", code=1,
                       stderr=error(f"parse config {path}",
                                    "TOML parse error at line 2, column 39\n"
                                    "  |\n"
                                    '2 | a1 = { program = "x y", description = 5.5e0 }\n'
                                    "  |                                       ^^^^^\n"
                                    "invalid type: floating point `5.5`, expected a string\n"))

    def test_entries_named_fg_or_session_pass_the_checks(self):
        self.configure('[extensions]\npath_lookup = true\n[extensions.commands]\n'
                       'fg = { program = "x" }\nsession = { program = "x" }\n')
        self.fake("path/kov-foo", label="kov-foo")
        self.assertRun(self.kov_run("foo"), stdout=self.ran("kov-foo"), stderr="", code=0)

    def test_configured_name_wins_over_the_search_path(self):
        self.fake("path/kov-deploy", label="on path")
        tool = self.fake("tools/deploy", label="configured")
        self.configure(f'[extensions]\npath_lookup = true\n'
                       f'[extensions.commands.deploy]\nprogram = "{tool}"\n')
        self.assertRun(self.kov_run("deploy"), stdout=self.ran("configured"), code=0)

    def test_search_path_lookup(self):
        self.fake("early/kov-scan", label="not executable", mode=0o644)
        os.makedirs(self.box.path("dir/kov-scan"))
        self.fake("late/kov-scan", label="late")
        self.fake("later/kov-scan", label="later")
        path = ":".join(self.box.path(d) for d in ("early", "missing", "dir", "late", "later"))
        self.configure("[extensions]\npath_lookup = true\n")
        self.assertRun(self.kov_run("scan", "a", env={"PATH": path}),
                       stdout=self.ran("late", "a"), stderr="", code=0)

    def test_search_path_lookup_is_off_by_default(self):
        self.fake("path/kov-foo", label="kov-foo")
        for text in (None, "", "[extensions]\n", "[extensions]\npath_lookup = false\n"):
            with self.subTest(text=text):
                if text is not None:
                    self.configure(text)
                self.assertRun(self.kov_run("foo"), stdout="", stderr=UNKNOWN_FOO, code=1)

    def test_search_path_lookup_without_a_match(self):
        self.configure("[extensions]\npath_lookup = true\n")
        self.fake("path/kov-foo", label="not executable", mode=0o644)
        for env in ({}, {"PATH": None}):
            with self.subTest(env=env):
                self.assertRun(self.kov_run("foo", env=env), stdout="", stderr=UNKNOWN_FOO,
                               code=1)

    def test_search_path_working_directory_element(self):
        work = self.box.path("work")
        self.fake("work/kov-scan", label="in work")
        self.configure("[extensions]\npath_lookup = true\n")
        self.assertRun(self.kov_run("scan", env={"PATH": f"{self.path_dir}:"}, cwd=work),
                       stdout=self.ran("in work", cwd=work), code=0)
        self.box.write_file("work/kov-scan", "not a program\n", mode=0o755)
        self.assertRun(self.kov_run("scan", env={"PATH": f"{self.path_dir}:"}, cwd=work),
                       stdout="", code=1,
                       stderr=error("failed to run extension `./kov-scan`",
                                    "Exec format error (os error 8)"))

    def test_program_that_cannot_run(self):
        self.fake("path/not-runnable", label="x", mode=0o644)
        self.fake("path/kov-deploy", label="on path")
        self.box.write_file("tools/garbage", "not a program\n", mode=0o755)
        missing = self.box.path("tools/missing")
        cases = [
            ("kov-nowhere", "No such file or directory (os error 2)"),
            (missing, "No such file or directory (os error 2)"),
            ("not-runnable", "Permission denied (os error 13)"),
            (self.box.path("tools/garbage"), "Exec format error (os error 8)"),
            (self.box.path("tools"), "Permission denied (os error 13)"),
            ("a\\u0000b", "Invalid argument (os error 22)"),
        ]
        for program_text, cause in cases:
            with self.subTest(program=program_text):
                self.configure(f'[extensions]\npath_lookup = true\n'
                               f'[extensions.commands.deploy]\nprogram = "{program_text}"\n')
                shown = program_text.replace("\\u0000", "\0")
                self.assertRun(self.kov_run("deploy"), stdout="", code=1,
                               stderr=error(f"failed to run extension `{shown}`", cause))

    def test_exit_status_of_an_extension(self):
        self.fake("path/kov-scan", label="kov-scan")
        self.configure("[extensions]\npath_lookup = true\n")
        cases = [("0", 0), ("5", 5), ("signal:TERM", 143), ("signal:KILL", 137),
                 ("signal:INT", 130)]
        for how, code in cases:
            with self.subTest(how=how):
                self.assertRun(self.kov_run("scan", env={"FAKE_EXIT": how}),
                               stdout=self.ran("kov-scan"), stderr="", code=code)

    def test_configuration_that_cannot_be_read(self):
        path = self.box.config_path()
        os.makedirs(path)
        self.assertRun(self.kov_run("foo"), stdout="", code=1,
                       stderr=error(f"read config {path}", "Is a directory (os error 21)"))
        os.rmdir(path)
        self.box.write_file(path, b"[extensions]\n# \xff\n")
        self.assertRun(self.kov_run("foo"), stdout="", code=1,
                       stderr=error(f"read config {path}", "stream did not contain valid UTF-8"))
        os.remove(path)
        self.box.write_file(os.path.dirname(self.box.config_home) + "/file", "")
        self.assertRun(self.kov_run("foo", env={"XDG_CONFIG_HOME": self.box.path("file")}),
                       stdout="", code=1,
                       stderr=error(f"read config {self.box.path('file')}/kov-shell/client.toml",
                                    "Not a directory (os error 20)"))

    def test_configuration_that_is_not_toml(self):
        cases = [
            ("[extensions]\npath_lookup = yes\n",
             "TOML parse error at line 2, column 15\n"
             "  |\n"
             "2 | path_lookup = yes\n"
             "  |               ^\n"
             "Error while parsing value: could not determine value type\n"),
            ("[extensions]\n[extensions]\n",
             "TOML parse error at line 2, column 1\n"
             "  |\n"
             "2 | [extensions]\n"
             "  | ^\n"
             "Error while parsing table header: cannot redefine existing table 'extensions'\n"),
            ("a = 1\na = 2\n",
             "TOML parse error at line 2, column 5\n"
             "  |\n"
             "2 | a = 2\n"
             "  |     ^\n"
             "Error while parsing key-value pair: cannot redefine existing integer 'a'\n"),
        ]
        for text, cause in cases:
            with self.subTest(text=text):
                path = self.configure(text)
                self.assertRun(self.kov_run("foo"), stdout="", code=1,
                               stderr=error(f"parse config root sections {path}", cause))

    def test_document_nesting_too_deeply(self):
        # Far past what the TOML reader could walk without running out of stack.
        for line in ("[" + ".".join(["a"] * 200000) + "]", "a = " + "{" * 1500):
            with self.subTest(line=line[:20]):
                path = self.configure(line + "\n")
                result = self.kov_run("foo")
                self.assertRun(result, stdout="", code=1)
                report = result.stderr.decode()
                self.assertTrue(report.startswith(f"Error: parse config root sections {path}\n\n"
                                                  "Caused by:\n    TOML parse error at line 1, "
                                                  "column "), report[:300])
                self.assertTrue(report.endswith(
                    "\n    more than 1000 `.`, `[` and `{` on one line; the document would nest "
                    "too deeply\n    \n"), report[-300:])

    def test_section_that_does_not_decode(self):
        path = self.configure('[extensions]\npath_lookup = "yes"\n')
        self.assertRun(self.kov_run("foo"), stdout="", code=1,
                       stderr=error(f"parse config {path}",
                                    "TOML parse error at line 2, column 15\n"
                                    "  |\n"
                                    '2 | path_lookup = "yes"\n'
                                    "  |               ^^^^^\n"
                                    'invalid type: string "yes", expected a boolean\n'))


class SignalTest(FrontTest):
    """While kov waits for the program it started, SIGTERM and SIGHUP sent to kov go on to the
    program, and once the program has ended kov ends by that same signal. SIGINT stays at its
    default: it ends kov at once, and the terminal's interrupt reaches the program as well. Each
    case runs once for a first-party program and once for an extension."""

    ROUTES = (("client",), ("scan",))
    PASSED = (signal.SIGTERM, signal.SIGHUP)

    def setUp(self):
        super().setUp()
        path_dir = self.box.path("path")
        self.box.env["PATH"] = f"{path_dir}:/usr/bin:/bin"
        self.box.write_config("[extensions]\npath_lookup = true\n")
        self.log = self.box.path("log")
        for path in (os.path.join(self.bin, "kov-client"), os.path.join(path_dir, "kov-scan")):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(WAITING_PROGRAM.format(python=sys.executable))
            os.chmod(path, 0o755)

    def start(self, route, env=None, ignored=(), terminal=None, argv=None):
        """Starts kov on `route` and waits until the program it started is ready; returns kov's
        process and the program's pid. `ignored`: signals kov is started with ignored;
        `terminal`: a pseudo-terminal's slave side, made kov's controlling terminal; `argv`:
        what starts kov instead (`route` is appended)."""
        if os.path.exists(self.log):
            os.remove(self.log)

        def prepare():
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)
            if terminal is not None:
                os.setsid()
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        stdio = terminal if terminal is not None else subprocess.DEVNULL
        kov = subprocess.Popen([*(argv or [self.kov]), *route],
                               env=dict(self.box.env, FAKE_LOG=self.log, **(env or {})),
                               cwd=self.box.root, stdin=stdio, stdout=stdio, stderr=stdio,
                               preexec_fn=prepare)
        self.addCleanup(kov.kill)
        lines = self.wait_for_log(lambda lines: lines)
        child = int(lines[0].split()[1])
        self.addCleanup(self.kill_quietly, child)
        return kov, child

    def wait_for_log(self, done, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while True:
            try:
                with open(self.log) as f:
                    lines = f.read().splitlines()
            except FileNotFoundError:
                lines = []
            if done(lines):
                return lines
            if time.monotonic() > deadline:
                self.fail(f"the program's log did not get there in {timeout} s: {lines}")
            time.sleep(0.02)

    @staticmethod
    def kill_quietly(pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def test_signals_are_passed_on_and_kov_then_ends_by_them(self):
        for route in self.ROUTES:
            for number in self.PASSED:
                with self.subTest(route=route, signal=number.name):
                    kov, child = self.start(route)
                    self.assertEqual(self.wait_for_log(lambda lines: True)[0].split()[2:], [])
                    os.kill(kov.pid, number)
                    self.wait_for_log(lambda lines: number.name in lines)
                    # Whatever status the program ends with, kov's parent sees the signal.
                    self.assertEqual(kov.wait(timeout=WAIT), -number)
                    self.assertEqual(self.wait_for_log(lambda lines: True)[1:], [number.name])
                    self.assertGone(child)

    def test_kov_waits_for_a_program_that_outlives_the_signal(self):
        for route in self.ROUTES:
            for number in self.PASSED:
                with self.subTest(route=route, signal=number.name):
                    kov, child = self.start(route, env={"FAKE_IGNORE": number.name})
                    os.kill(kov.pid, number)
                    self.wait_for_log(lambda lines: number.name in lines)
                    self.assertIsNone(kov.poll())
                    os.kill(child, signal.SIGUSR1)
                    self.assertEqual(kov.wait(timeout=WAIT), -number)
                    self.assertEqual(self.wait_for_log(lambda lines: True)[1:],
                                     [number.name, "SIGUSR1"])
                    self.assertGone(child)

    def test_a_program_that_a_passed_signal_ends_is_not_left_behind(self):
        for route in self.ROUTES:
            for number in self.PASSED:
                with self.subTest(route=route, signal=number.name):
                    kov, child = self.start(route, env={"FAKE_SIGNALS": "default"})
                    os.kill(kov.pid, number)
                    self.assertEqual(kov.wait(timeout=WAIT), -number)
                    self.assertGone(child)

    def test_an_interrupt_ends_kov_at_once(self):
        for route in self.ROUTES:
            with self.subTest(route=route):
                kov, child = self.start(route)
                os.kill(kov.pid, signal.SIGINT)
                self.assertEqual(kov.wait(timeout=WAIT), -signal.SIGINT)
                # Sent to kov alone, it is not passed on.
                os.kill(child, signal.SIGUSR1)
                self.assertEqual(self.wait_for_log(lambda lines: len(lines) > 1)[1:],
                                 ["SIGUSR1"])

    def test_the_terminal_interrupt_stops_a_shell_loop_over_kov(self):
        # The shell leads the terminal's session, as an interactive one would; it goes on with
        # its loop when kov ends with a status, and stops when kov ends by the interrupt.
        loop = 'for i in 1 2 3; do "$0" "$@"; echo "after $i"; done; echo "loop done"'
        for route in (("run", "slow.kov"), ("scan",)):
            with self.subTest(route=route):
                master, slave = os.openpty()
                try:
                    shell, _ = self.start(route, env={"FAKE_SIGNALS": "default"},
                                          terminal=slave, argv=["bash", "-c", loop, self.kov])
                    os.write(master, b"\x03")  # the terminal interrupts its foreground group
                    self.assertEqual(shell.wait(timeout=WAIT), -signal.SIGINT)
                    os.set_blocking(master, False)
                    try:
                        shown = os.read(master, 65536)
                    except OSError:
                        shown = b""
                    self.assertNotIn(b"after", shown)
                    self.assertEqual([line.split()[0] for line in
                                      self.wait_for_log(lambda lines: True)], ["ready"])
                finally:
                    os.close(master)
                    os.close(slave)

    def test_a_signal_kov_was_started_with_ignored_stays_ignored(self):
        for route in self.ROUTES:
            with self.subTest(route=route):
                kov, child = self.start(route, ignored=(signal.SIGHUP,))
                # ... for the program too (`nohup kov run ...`), and only that one.
                self.assertEqual(self.wait_for_log(lambda lines: True)[0].split()[2:], ["SIGHUP"])
                os.kill(kov.pid, signal.SIGHUP)
                self.assertIsNone(kov.poll())
                os.kill(child, signal.SIGUSR1)
                self.assertEqual(kov.wait(timeout=WAIT), 100 + signal.SIGUSR1)
                self.assertEqual(self.wait_for_log(lambda lines: True)[1:], ["SIGUSR1"])


if __name__ == "__main__":
    unittest.main()
