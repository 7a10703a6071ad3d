"""kov-tui's normal screen in tmux against the stand-in: the layout at 120x40 and 80x24, a
command's card and sidebar row, and clicks on the status buttons and the panes."""

import time
import unittest

from kovtest import WAIT, SandboxTest
from standin import StandIn
from tuitest import TuiSession

BUTTONS = "[clear] [sidebar ^B] [copy ^Y] [targets ^T] [kill ^C] [mouse] [quit ^D]"
INPUT_HINT = "JOB: Enter submit  •  Shift+Enter newline  •  Tab complete  •  Shift+Tab mode"
LOG_HINT = "Command log: Click cards to inspect  •  Ctrl+Y copy latest record"


def click(x, y):
    """A left press and release at column x, row y (from 0), as the terminal reports them."""
    return f"\x1b[<0;{x + 1};{y + 1}M\x1b[<0;{x + 1};{y + 1}m"


class ScreenTest(SandboxTest):
    def start(self, width, height):
        daemon = StandIn(self.box).start()
        self.addCleanup(daemon.stop)
        tui = TuiSession(self.box, width=width, height=height).start()
        self.addCleanup(tui.stop)
        return tui

    def wait_rows(self, tui, predicate, timeout=WAIT):
        """The screen rows once `predicate` holds for them."""
        deadline = time.monotonic() + timeout
        while True:
            rows = tui.screen()
            if predicate(rows):
                return rows
            if time.monotonic() > deadline:
                self.fail("screen never matched:\n" + "\n".join(rows))
            time.sleep(0.05)

    def test_layout_at_120x40(self):
        tui = self.start(120, 40)
        tui.wait_for("kovd:ok")
        rows = tui.screen()
        self.assertTrue(rows[0].startswith(" JOB  J:0 (-)  C:0  kovd:ok  mouse:ui  "), rows[0])
        self.assertTrue(rows[0].endswith(BUTTONS), rows[0])
        self.assertEqual(len(rows[0]), 120)
        # The clock shows the time of day in UTC.
        shown = rows[0][39:44]
        near = {time.strftime("%H:%M", time.gmtime(time.time() + d)) for d in (-60, 0, 60)}
        self.assertIn(shown, near, rows[0])
        self.assertTrue(rows[1].startswith("┌ Jobs " + "─" * 22 + "┐┌ Display ─"), rows[1])
        self.assertEqual(rows[2], "│No jobs yet." + " " * 16 + "││Use `:out J1` for a stdout snapshot, "
                         "`:tail J1` to follow live stdout, or `:err J1` for │")
        self.assertTrue(rows[23].startswith("│" + " " * 28 + "│┌ Command Log ─"), rows[23])
        help_line = "  Structured command records appear here after responses arrive."
        self.assertEqual(rows[26], "│" + " " * 28 + "││" + help_line.ljust(88) + "│")
        self.assertEqual(rows[37], "└" + "─" * 28 + "┘└" + "─" * 88 + "┘")
        self.assertEqual(rows[38], " [⚡ JOB] >")
        self.assertEqual(rows[39], INPUT_HINT)

        tui.type_text("echo hi")
        tui.send_keys("Enter")
        rows = self.wait_rows(tui, lambda r: any("J1" in row[:29] for row in r[2:37])
                              and any("JOB > echo hi [J1]" in row for row in r))
        self.assertEqual(rows[38], " [⚡ JOB] >")

    def test_layout_and_clicks_at_80x24(self):
        tui = self.start(80, 24)
        tui.wait_for("[quit ^D]")
        rows = tui.screen()
        # Without a session the buttons take 71 columns; the info part keeps the first 9.
        self.assertEqual(rows[0], " JOB  J:0" + BUTTONS)
        self.assertEqual(rows[1], "┌ Display " + "─" * 69 + "┐")
        self.assertEqual(rows[14], "┌ Command Log " + "─" * 65 + "┐")
        self.assertEqual(rows[22], " [⚡ JOB] >")
        self.assertEqual(rows[23], INPUT_HINT)

        # "[sidebar ^B]" spans columns 17 to 28: the sidebar shows, 20 columns wide.
        tui.type_text(click(20, 0))
        rows = self.wait_rows(tui, lambda r: r[1].startswith("┌ Jobs "))
        self.assertEqual(rows[1], "┌ Jobs " + "─" * 12 + "┐┌ Display " + "─" * 49 + "┐")
        self.assertEqual(rows[23], INPUT_HINT)  # the status bar leaves the focus alone

        # A click in the Command Log moves the focus to the main view, one on the input back.
        tui.type_text(click(40, 18))
        self.wait_rows(tui, lambda r: r[23].startswith(LOG_HINT))
        tui.type_text(click(40, 22))
        self.wait_rows(tui, lambda r: r[23] == INPUT_HINT)

        # "[quit ^D]" ends the program.
        tui.type_text(click(75, 0))
        self.assertEqual(tui.wait_exit(), 0, tui.stderr())


if __name__ == "__main__":
    unittest.main()
