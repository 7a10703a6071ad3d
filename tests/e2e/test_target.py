"""kov-client's command line, usage and version texts, and the target commands, run as the user
would: exact output, error report and exit status in a sandboxed home."""

import json
import os
import unittest

from kovtest import SandboxTest, error, program

CLIENT = program("kov-client")

MAIN_USAGE = """kov-client 0.1.1

Usage:
  kov-client run <file.kov> [--session-refresh]
  kov-client fg <command> [args...]
  kov-client session <command> [args...]
  kov-client target <command> [args...]
  kov-client --help
  kov-client --version

Commands:
  run       Run a .kov script file (uses KOV_SESSION when set)
  fg        Persistently watch a foreground PTY job
  session   Named process-session commands
  target    Client target/profile commands

Run options:
  --session-refresh  If KOV_SESSION needs recovery after daemon restart, explicitly replace its scope from this process environment

Environment:
  KOV_SESSION          Default session selector used by `run` and `fg watch`
  KOV_SESSION_REFRESH  Set to 1 to opt into the same restart recovery as --session-refresh

Options:
  -h, --help     Print help
  -V, --version  Print version information
"""

TARGET_USAGE = """kov-client target

Usage:
  kov-client target resolve [profile] [--json]
  kov-client target list [--json]

Commands:
  resolve   Resolve the active or named client transport profile
  list      List client transport profiles

Examples:
  kov-client target resolve --json
  kov-client target resolve remote-dev --json
  kov-client target list --json
"""

FG_USAGE_FIRST = b"kov-client fg\n\nUsage:\n  kov-client fg watch <Jid> "
SESSION_USAGE_FIRST = b"kov-client session\n\nUsage:\n  kov-client session create <name> [--json]\n"

SUPPORTED = "supported: help, version, run, fg, session, target"


class CommandLineTest(SandboxTest):
    def test_help_and_version_words(self):
        for words in ([], ["help"], ["-h"], ["--help"], [b"\xff"]):
            with self.subTest(words=words):
                self.assertRun(self.box.run([CLIENT] + words), MAIN_USAGE, "", 0)
        self.assertEqual(len(MAIN_USAGE.encode()), 854)
        for words in (["-V"], ["version"], ["--version"]):
            with self.subTest(words=words):
                self.assertRun(self.box.run([CLIENT] + words), "kov-client 0.1.1\n", "", 0)

    def test_command_usage_texts(self):
        result = self.box.run([CLIENT, "fg"])
        self.assertRun(result, stderr="", code=0)
        self.assertTrue(result.stdout.startswith(FG_USAGE_FIRST), result.stdout)
        self.assertEqual(len(result.stdout), 841)
        result = self.box.run([CLIENT, "session", "help"])
        self.assertRun(result, stderr="", code=0)
        self.assertTrue(result.stdout.startswith(SESSION_USAGE_FIRST), result.stdout)
        self.assertEqual(len(result.stdout), 1397)
        for words in ([], ["help"], ["-h"], ["--help"], [b"\xfe"]):
            with self.subTest(words=words):
                self.assertRun(self.box.run([CLIENT, "target"] + words), TARGET_USAGE, "", 0)

    def test_command_line_errors(self):
        cases = [
            (["help", "run"], "`kov-client help` does not accept extra arguments"),
            ([b"\xff", "x"], "`kov-client help` does not accept extra arguments"),
            (["--version", "x", "y"], "`kov-client version` does not accept extra arguments"),
            (["Help"], f"unknown kov-client subcommand `Help`; {SUPPORTED}"),
            (["-help"], f"unknown kov-client subcommand `-help`; {SUPPORTED}"),
            (["runn"], f"unknown kov-client subcommand `runn`; {SUPPORTED}"),
            ([""], f"unknown kov-client subcommand ``; {SUPPORTED}"),
            (["target", "help", "list"],
             "`kov-client target help` does not accept extra arguments"),
            (["target", "lists"],
             "unknown kov-client target command `lists`; supported: resolve, list"),
            (["target", "resolve", "a", "b"],
             "`kov-client target resolve` accepts at most one profile name"),
            (["target", "resolve", "-"], "unknown `kov-client target resolve` option `-`"),
            (["target", "resolve", "--JSON"],
             "unknown `kov-client target resolve` option `--JSON`"),
            (["target", "resolve", b"\xff"], "target profile names must be valid UTF-8"),
            (["target", "list", "all"], "unknown `kov-client target list` argument `all`"),
            (["target", "list", b"\xff"], "target list arguments must be valid UTF-8"),
            (["run", "x.txt"], "`kov-client run` only accepts files with the .kov extension"),
            (["fg", "watch"], "`kov-client fg watch` expects one job ID"),
            (["session", "list", "--all", "--archived"],
             "`kov-client session list` options `--all` and `--archived` are mutually exclusive"),
        ]
        for words, message in cases:
            with self.subTest(words=words):
                self.assertRun(self.box.run([CLIENT] + words), "", error(message), 1)


class TargetResolveTest(SandboxTest):
    def socket(self):
        return os.path.join(self.box.runtime_dir, "kov-shell", "kovd.sock")

    def test_default_profile_without_config(self):
        self.assertRun(self.box.run([CLIENT, "target", "resolve"]),
                       f"local unix {self.socket()}\n", "", 0)
        self.assertRun(self.box.run([CLIENT, "target", "resolve", "--json", "--json"]),
                       "{\n"
                       '  "schema_version": 1,\n'
                       '  "profile_name": "local",\n'
                       '  "transport": "unix",\n'
                       f'  "socket_path": "{self.socket()}"\n'
                       "}\n", "", 0)

    def test_socket_path_without_runtime_directory(self):
        cases = [
            ({"XDG_RUNTIME_DIR": None, "TMPDIR": self.box.root}, self.box.root),
            ({"XDG_RUNTIME_DIR": "", "TMPDIR": None}, "/tmp"),
            ({"XDG_RUNTIME_DIR": "", "TMPDIR": ""}, "/tmp"),
        ]
        for env, base in cases:
            with self.subTest(env=env):
                self.assertRun(self.box.run([CLIENT, "target", "resolve"], env=env),
                               f"local unix {base}/kov-shell/kovd.sock\n", "", 0)

    def test_kov_socket(self):
        self.box.write_config("[transport]\ndefault_profile = 'nowhere'\n")
        self.assertRun(self.box.run([CLIENT, "target", "resolve", "--json"],
                                    env={"KOV_SOCKET": "/s/a \"b\".sock"}),
                       "{\n"
                       '  "schema_version": 1,\n'
                       '  "profile_name": "env:KOV_SOCKET",\n'
                       '  "transport": "unix",\n'
                       '  "socket_path": "/s/a \\"b\\".sock"\n'
                       "}\n", "", 0)
        cases = [
            (" /s/k.sock", "KOV_SOCKET must not have leading or trailing whitespace"),
            ("", "KOV_SOCKET must not be empty"),
            (b"/s/\xff", "KOV_SOCKET must be valid UTF-8"),
        ]
        for value, message in cases:
            with self.subTest(value=value):
                self.assertRun(self.box.run([CLIENT, "target", "resolve"],
                                            env={"KOV_SOCKET": value}), "", error(message), 1)
        # A named profile does not look at KOV_SOCKET.
        self.assertRun(self.box.run([CLIENT, "target", "resolve", "local"],
                                    env={"KOV_SOCKET": "/s/k.sock"}),
                       f"local unix {self.socket()}\n", "", 0)

    def test_ssh_profiles(self):
        self.box.write_config(
            "[transport]\ndefault_profile = 'dev'\n"
            "[transport.profiles.dev]\ntransport = 'ssh'\ndestination = 'me@dev'\n"
            "start_command = 'kovd start --quiet'\n")
        self.assertRun(self.box.run([CLIENT, "target", "resolve"]),
                       "dev ssh me@dev via kovd gateway --stdio\n", "", 0)
        self.assertRun(self.box.run([CLIENT, "target", "resolve", "--json"]),
                       "{\n"
                       '  "schema_version": 1,\n'
                       '  "profile_name": "dev",\n'
                       '  "transport": "ssh",\n'
                       '  "destination": "me@dev",\n'
                       '  "gateway_command": "kovd gateway --stdio",\n'
                       '  "start_command": "kovd start --quiet"\n'
                       "}\n", "", 0)

    def test_discovered_hosts(self):
        self.box.write_file("home/.ssh/config", "Host gpu1 gpu*\n")
        self.box.write_config("[transport.discovery]\nenv_bracket_ranges = ['NODES']\n")
        self.assertRun(self.box.run([CLIENT, "target", "resolve", "gpu1"]),
                       "gpu1 ssh gpu1 via kovd gateway --stdio\n", "", 0)
        self.assertRun(self.box.run([CLIENT, "target", "resolve", "n07"],
                                    env={"NODES": "n[01-03,07]"}),
                       "n07 ssh n07 via kovd gateway --stdio\n", "", 0)
        self.assertRun(self.box.run([CLIENT, "target", "resolve", "n04"],
                                    env={"NODES": "n[01-03,07]"}),
                       "", error("unknown client transport profile `n04`"), 1)
        self.assertRun(self.box.run([CLIENT, "target", "resolve", "gpu2"], env={"HOME": None}),
                       "", error("auto-detect SSH profiles while resolving unknown client "
                                 "transport profile `gpu2`",
                                 "HOME is not set; set HOME or disable transport.auto_detect_ssh"),
                       1)

    def test_settings_errors(self):
        path = self.box.config_path()
        cases = [
            ("[transport]\ndefault = 'x'\n",
             error(f"parse config {path}",
                   "unknown field `default`, expected one of `default_profile`, "
                   "`auto_detect_ssh`, `discovery`, `profiles`")),
            ("[transport]\nauto_detect_ssh = 'yes'\n",
             error(f"parse config {path}", 'invalid type: string "yes", expected a boolean')),
            ("[transport]\ndefault_profile = ' local'\n",
             error("transport.default_profile must not have leading or trailing whitespace")),
            ("[transport.profiles.gpu1]\ntransport = 'ssh'\ndestination = '-oProxyCommand=x'\n",
             error("transport.profiles.gpu1.destination must not begin with `-`, which ssh "
                   "would read as an option")),
            ("[Transport]\n",
             error(f"unknown top-level client config section `Transport` in {path}; supported "
                   "top-level sections: extensions, transport")),
        ]
        for text, report in cases:
            with self.subTest(text=text):
                self.box.write_config(text)
                self.assertRun(self.box.run([CLIENT, "target", "resolve"]), "", report, 1)
        self.box.write_config("[extensions\n")
        result = self.box.run([CLIENT, "target", "resolve"])
        self.assertRun(result, stdout="", code=1)
        self.assertTrue(result.stderr.startswith(
            f"Error: parse config root sections {path}\n\nCaused by:\n    ".encode()),
            result.stderr)

    def test_no_home(self):
        self.assertRun(self.box.run([CLIENT, "target", "resolve"],
                                    env={"HOME": None, "XDG_CONFIG_HOME": ""}),
                       "", error("HOME is not set; set HOME or XDG_CONFIG_HOME to resolve "
                                 "kov-shell config paths"), 1)

    def test_runtime_directory_that_is_not_utf8(self):
        env = {"XDG_RUNTIME_DIR": b"/run/\xff"}
        self.assertRun(self.box.run([CLIENT, "target", "resolve"], env=env),
                       "local unix /run/\ufffd/kov-shell/kovd.sock\n", "", 0)
        self.assertRun(self.box.run([CLIENT, "target", "resolve", "--json"], env=env),
                       "{\n"
                       '  "schema_version": 1,\n'
                       '  "profile_name": "local",\n'
                       '  "transport": "unix",\n'
                       '  "socket_path": ',
                       error("serialize JSON", "path contains invalid UTF-8 characters"), 1)


class TargetListTest(SandboxTest):
    def socket(self):
        return os.path.join(self.box.runtime_dir, "kov-shell", "kovd.sock")

    def test_without_config(self):
        self.assertRun(self.box.run([CLIENT, "target", "list"]),
                       f"* {'local':<24} unix  socket: {self.socket()} (local)\n", "", 0)
        result = self.box.run([CLIENT, "target", "list", "--json"])
        self.assertRun(result, stderr="", code=0)
        self.assertEqual(result.stdout.decode(),
                         "{\n"
                         '  "schema_version": 1,\n'
                         f'  "source_path": "{self.box.config_path()}",\n'
                         '  "auto_detect_ssh": true,\n'
                         '  "default_profile": "local",\n'
                         '  "profiles": [\n'
                         "    {\n"
                         '      "name": "local",\n'
                         '      "transport": "unix",\n'
                         f'      "detail": "socket: {self.socket()}",\n'
                         '      "source": "local",\n'
                         '      "usable": true\n'
                         "    }\n"
                         "  ]\n"
                         "}\n")

    def test_every_kind_of_row(self):
        self.box.write_file("home/.ssh/config", "Host gpu1 alpha\n")
        self.box.write_config(
            "[transport]\n"
            "default_profile = 'gone'\n"
            "[transport.discovery]\n"
            "env_endpoints = ['ENDPOINTS']\n"
            "[transport.profiles.alpha]\ntransport = 'unix'\nsocket = '/run/alpha.sock'\n"
            "[transport.profiles.broken]\ntransport = 'ssh'\n"
            "[transport.profiles.odd]\ntransport = 'Unix'\n"
            "[transport.profiles.a-profile-name-of-30-characters]\n"
            "transport = 'ssh'\ndestination = 'me@far'\ngateway_command = 'gw'\n")
        result = self.box.run([CLIENT, "target", "list"],
                              env={"ENDPOINTS": "https://web.example:443/x"})
        self.assertRun(result,
                       "  a-profile-name-of-30-characters ssh   me@far | gw (configured)\n"
                       f"  {'alpha':<24} unix  socket: /run/alpha.sock (configured)\n"
                       f"  {'broken':<24} invalid ssh profile is missing destination (configured)\n"
                       f"* {'gone':<24} missing profile is referenced by default_profile but not "
                       "defined (missing)\n"
                       f"  {'gpu1':<24} ssh   gpu1 | kovd gateway --stdio (auto_detected_ssh)\n"
                       f"  {'local':<24} unix  socket: {self.socket()} (local)\n"
                       f"  {'odd':<24} Unix  unrecognized transport kind (configured)\n"
                       f"  {'web.example':<24} ssh   web.example | kovd gateway --stdio "
                       "(auto_detected_ssh)\n",
                       "", 0)
        result = self.box.run([CLIENT, "target", "list", "--json"],
                              env={"ENDPOINTS": "https://web.example:443/x"})
        self.assertRun(result, stderr="", code=0)
        record = json.loads(result.stdout)
        self.assertEqual(list(record), ["schema_version", "source_path", "auto_detect_ssh",
                                        "default_profile", "profiles"])
        self.assertEqual(record["default_profile"], "gone")
        self.assertEqual([(p["name"], p["transport"], p["source"], p["usable"])
                          for p in record["profiles"]],
                         [("a-profile-name-of-30-characters", "ssh", "configured", True),
                          ("alpha", "unix", "configured", True),
                          ("broken", "invalid", "configured", False),
                          ("gone", "missing", "missing", False),
                          ("gpu1", "ssh", "auto_detected_ssh", True),
                          ("local", "unix", "local", True),
                          ("odd", "Unix", "configured", False),
                          ("web.example", "ssh", "auto_detected_ssh", True)])
        self.assertEqual(list(record["profiles"][0]),
                         ["name", "transport", "detail", "source", "usable"])

    def test_auto_detection_off_hides_discovered_hosts(self):
        self.box.write_file("home/.ssh/config", "Host gpu1\n")
        self.box.write_config("[transport]\nauto_detect_ssh = false\n")
        self.assertRun(self.box.run([CLIENT, "target", "list"]),
                       f"* {'local':<24} unix  socket: {self.socket()} (local)\n", "", 0)

    def test_settings_errors(self):
        path = self.box.config_path()
        cases = [
            ("[transport]\nauto_detect_ssh = 'yes'\n",
             error(f"parse transport settings {path}",
                   "transport.auto_detect_ssh must be a boolean")),
            ("[transport]\ndiscovery = 5\n", error("transport.discovery must be a table")),
            ("[transport]\nDefault_Profile = 'x'\n",
             error("unknown field `Default_Profile` in transport")),
            ("[transport.profiles.' gpu']\ntransport = 'unix'\n",
             error(f"parse transport settings {path}",
                   "transport profile names must not have leading or trailing whitespace")),
        ]
        for text, report in cases:
            with self.subTest(text=text):
                self.box.write_config(text)
                self.assertRun(self.box.run([CLIENT, "target", "list"]), "", report, 1)

    def test_config_path_that_is_not_utf8(self):
        env = {"XDG_CONFIG_HOME": os.fsencode(self.box.root) + b"/\xff"}
        self.assertRun(self.box.run([CLIENT, "target", "list"], env=env),
                       f"* {'local':<24} unix  socket: {self.socket()} (local)\n", "", 0)
        self.assertRun(self.box.run([CLIENT, "target", "list", "--json"], env=env),
                       '{\n  "schema_version": 1,\n  "source_path": ',
                       error("serialize JSON", "path contains invalid UTF-8 characters"), 1)


if __name__ == "__main__":
    unittest.main()
