"""kov-tui end to end, the main road: a typed line becomes a job card, its output opens in a
display tab, and a followed job's output grows in its tab while the job runs (tmux, stand-in)."""

import re
import unittest

from kovtest import WAIT, SandboxTest, wait_until
from standin import StandIn
from tuitest import TuiSession


class MainRoadTest(SandboxTest):
    def setUp(self):
        super().setUp()
        daemon = StandIn(self.box).start()
        self.addCleanup(daemon.stop)
        self.daemon = daemon
        self.tui = TuiSession(self.box, width=120, height=40).start()
        self.addCleanup(self.tui.stop)
        self.tui.wait_for("kovd:ok")

    def enter(self, line):
        self.tui.type_text(line)
        self.tui.send_keys("Enter")

    def test_a_line_becomes_a_card_and_its_output_a_tab(self):
        self.enter("echo hello-from-kov")
        screen = self.tui.wait_for("status: done")
        self.assertIn("JOB > echo hello-from-kov [J1]", screen)
        self.assertIn("J1", screen)
        self.enter(":out J1")
        screen = self.tui.wait_for("opened stdout for J1")
        self.assertIn(" stdout J1  \u00d7 ", screen)
        self.assertIn("hello-from-kov", screen.split("Command Log")[0])

        self.enter(":quit")
        self.assertEqual(self.tui.wait_exit(), 0, self.tui.stderr())
        names = [name for _, name in self.daemon.payloads()]
        self.assertIn("Subscribe", names)

    def test_the_snapshot_of_a_32_mib_job_opens_and_the_link_stays(self):
        # Whole, the job's output would not fit in one frame: the daemon sends its first part.
        self.enter("yes 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde | "
                   "head -c 33554432")
        self.tui.wait_for("status: done")
        self.enter(":out J1")
        screen = self.tui.wait_for("opened stdout for J1")
        self.assertIn("0123456789abcdef", screen.split("Command Log")[0])
        self.enter("echo still-connected")
        screen = self.tui.wait_for("still-connected")
        self.assertIn("kovd:ok", screen)
        self.assertNotIn("disconnected", screen)

    def test_a_followed_job_grows_in_its_tab(self):
        go = self.box.path("go")
        self.enter(f"echo tick-1; while [ ! -e {go} ]; do sleep 0.05; done; "
                   "for i in 2 3 4 5 6; do echo tick-$i; sleep 0.4; done")
        self.tui.wait_for("J:1 (1 running)")
        self.enter(":tail J1")
        self.tui.wait_for("following stdout for J1")
        # The tab starts from the snapshot and then subscribes; what the job prints in between is
        # sent to no one, so the job goes on once the daemon holds the subscription.
        subscribe = {"Subscribe": {"channels": ["output:J1"]}}
        wait_until(lambda: subscribe in [r["payload"] for r in self.daemon.requests()])
        open(go, "w").close()
        screen = self.tui.wait_for("tick-6", timeout=WAIT)
        self.assertIn(" follow stdout J1  \u00d7 ", screen)
        display = screen.split("Command Log")[0]
        for i in range(1, 7):
            self.assertIn(f"tick-{i}", display)
        self.tui.wait_for("status: done")

    def test_a_followed_tab_shows_its_output_from_the_first_line(self):
        self.enter("for i in $(seq -w 1 60); do echo line-$i; done")
        self.tui.wait_for("status: done")
        self.enter(":tail J1")
        screen = self.tui.wait_for("following stdout for J1")
        display = screen.split("Command Log")[0]
        self.assertIn(" follow stdout J1  \u00d7 ", display)
        self.assertIn("line-01", display)
        self.assertNotIn("line-60", display)

    def body_rows(self, screen, count):
        """The first `count` rows of the active tab's body (the rows under the tab bar, right of
        the sidebar), as the first word of each."""
        lines = screen.split("\n")
        [bar] = [i for i, line in enumerate(lines) if "stdout J1  \u00d7 " in line]
        return [re.search(r"\u2502\u2502(\S*)", line).group(1)
                for line in lines[bar + 1:bar + 1 + count]]

    def test_the_snapshot_of_a_250000_line_job_starts_at_its_first_line(self):
        self.enter("seq 1 250000")
        self.tui.wait_for("status: done")
        self.enter(":out J1")
        screen = self.tui.wait_for("opened stdout for J1")
        self.assertEqual(self.body_rows(screen, 3), ["1", "2", "3"], screen)
        self.assertNotIn("lines not kept", screen)

    def test_a_job_of_300000_lines_followed_while_keys_are_answered(self):
        # 30 bursts of 10,000 lines, 0.3 s apart: the tab keeps the first 200,000 lines and
        # counts the rest, its first row stays the job's first line all along, and a key typed
        # meanwhile shows at once. The job starts printing once the daemon holds the tab's
        # subscription (see above).
        go = self.box.path("go")
        self.enter(f"while [ ! -e {go} ]; do sleep 0.05; done; "
                   "for i in $(seq 0 29); do seq -f 'row-%g' $((i*10000+1)) $((i*10000+10000)); "
                   "sleep 0.3; done")
        self.tui.wait_for("status: running")
        self.enter(":tail J1")
        subscribe = {"Subscribe": {"channels": ["output:J1"]}}
        wait_until(lambda: subscribe in [r["payload"] for r in self.daemon.requests()])
        open(go, "w").close()
        self.tui.wait_for("row-1")
        self.tui.type_text("typed-while-it-runs")
        screen = self.tui.wait_for("> typed-while-it-runs")
        self.assertEqual(self.body_rows(screen, 2), ["row-1", "row-2"])
        screen = self.tui.wait_for("status: done", timeout=2 * WAIT)
        self.assertIn(" follow stdout J1  \u00d7 ", screen.split("Command Log")[0])
        self.assertEqual(self.body_rows(screen, 2), ["row-1", "row-2"])
        self.assertNotIn("later lines not kept", screen)
        self.assertNotIn("row-200001", screen)

if __name__ == "__main__":
    unittest.main()
