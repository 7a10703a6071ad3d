"""kov-tui end to end: its command line, start-up against the stand-in, quitting, the prompt
history file and reconnection, in tmux."""

import os
import stat
import unittest

from kovtest import SandboxTest, program
from tuitest import TuiSession

USAGE_HEAD = "kov-tui 0.1.1\n\nUsage:\n"


class CommandLineTest(SandboxTest):
    def tui(self, *args, env=None):
        return self.box.run([program("kov-tui"), *args], env=env)

    def test_usage_and_version(self):
        for args in (["--help"], ["-h"], ["help"], ["stray", "--help"],
                     ["--session", "", "help"]):
            with self.subTest(args=args):
                result = self.tui(*args)
                self.assertRun(result, stderr="", code=0)
                self.assertTrue(result.stdout.startswith(USAGE_HEAD.encode()))
                self.assertEqual(len(result.stdout), 984)
        for args in (["--version"], ["-V"], ["version"]):
            with self.subTest(args=args):
                self.assertRun(self.tui(*args), stdout="kov-tui 0.1.1\n", stderr="", code=0)

    def test_option_and_environment_errors(self):
        cases = [
            (["--help", "x"], {}, "`kov-tui help` does not accept extra arguments"),
            (["--session"], {}, "`--session` requires a name or id"),
            (["--session", "a", "--session", "b"], {}, "`--session` may only be specified once"),
            (["--debug-socket"], {}, "`--debug-socket` requires a path"),
            (["--session", " a"], {}, "--session must not have leading or trailing whitespace"),
            ([], {"KOV_SESSION": ""}, "KOV_SESSION must not be empty"),
            ([], {"KOV_SESSION": "s", "KOV_SESSION_REFRESH": "yes"},
             "KOV_SESSION_REFRESH must be one of: 1, true, 0, false"),
            ([], {"KOV_SESSION_REFRESH": "1"},
             "session refresh requires `--session <name-or-id>` or KOV_SESSION"),
            (["--session", "s", "debug", "state"], {"KOV_TUI_DEBUG_SOCKET": "/x"},
             "session flags are only valid for the interactive TUI"),
            (["debug", "state"], {},
             "debug commands require `--socket <path>` or `KOV_TUI_DEBUG_SOCKET`"),
            (["debug", "--socket", "/x", "write-chars", ""], {},
             "`kov-tui debug write-chars` requires text"),
        ]
        for args, env, message in cases:
            with self.subTest(args=args, env=env):
                self.assertRun(self.tui(*args, env=env), stdout="", stderr=f"Error: {message}\n",
                               code=1)

    def test_errors_leave_the_terminal_alone(self):
        with TuiSession(self.box, args=["--session", "a", "--session", "b"]) as tui:
            self.assertEqual(tui.wait_exit(), 1)
            self.assertEqual(tui.stderr(), b"Error: `--session` may only be specified once\n")
            self.assertEqual(set(tui.flags().values()) - {0}, {1})  # only the cursor is on
            self.assertEqual(tui.flags()["cursor_flag"], 1)
            before, after = tui.line_settings()
            self.assertEqual(before, after)


if __name__ == "__main__":
    unittest.main()
