"""kov-tui's Targets dialog end to end, in tmux: open it, choose another profile, save it as the
default in client.toml (the user's comments kept), and reconnect to a second stand-in.

The dialog's notes name paths under the temporary directory and wrap wherever its length puts
them: the tests read the dialog with its wrapped rows joined (dialog())."""

import os
import unittest

from kovtest import WAIT, SandboxTest, wait_until
from standin import StandIn
from tuitest import TuiSession

CONFIG = """# where kov connects
[transport]
auto_detect_ssh = false  # no ssh here

[transport.profiles.second]  # the other daemon
transport = "unix"
socket = "{socket}"
"""


class TargetsDialogTest(SandboxTest):
    def daemon(self, socket_path=None, scenario=None):
        daemon = StandIn(self.box, scenario, socket_path=socket_path).start()
        self.addCleanup(daemon.stop)
        return daemon

    def test_choose_save_and_reconnect(self):
        self.daemon()
        second = self.daemon(self.box.path("second.sock"))
        before = CONFIG.format(socket=second.socket_path)
        config = self.box.write_config(before)
        os.chmod(config, 0o640)

        tui = TuiSession(self.box, width=200, height=40).start()
        self.addCleanup(tui.stop)
        tui.wait_for("kovd:ok")
        tui.send_keys("C-t")
        text = dialog(tui, "> local (unix) [session, default, selected, permanent]")
        self.assertIn("  second (unix) [configured]", text)
        tui.send_keys("Down")
        dialog(tui, "> second (unix) [selected, configured]")
        tui.send_keys("Enter")
        text = dialog(tui, "Press R to reconnect now")
        self.assertIn("default on next launch: second", text)

        with open(config) as f:
            self.assertEqual(f.read(), before.replace(
                "[transport]\n", '[transport]\ndefault_profile = "second"\n'))
        self.assertEqual(os.stat(config).st_mode & 0o777, 0o640)
        self.assertEqual(second.payloads(), [])

        tui.type_text("R")
        text = dialog(tui, "note: connected to `second`")
        self.assertIn("current session target: second", text)
        self.assertIn("> second (unix) [session, default, selected, configured]", text)
        tui.wait_for("kovd:ok")
        self.assertIn("Handshake", [name for _, name in second.payloads()])

        tui.send_keys("Escape")
        tui.send_keys("C-d")
        self.assertEqual(tui.wait_exit(), 0, tui.stderr())

    def test_reconnect_keeps_the_named_session(self):
        work = {"sessions": [{"name": "work"}]}
        self.daemon(scenario=work)
        second = self.daemon(self.box.path("second.sock"), scenario=work)
        self.box.write_config(CONFIG.format(socket=second.socket_path))

        tui = TuiSession(self.box, args=["--session", "work"], width=200, height=40).start()
        self.addCleanup(tui.stop)
        save_second_as_default(tui)
        tui.type_text("r")
        dialog(tui, "note: connected to `second`")
        attaches = [r["payload"]["AttachSession"] for r in second.requests()
                    if "AttachSession" in r["payload"]]
        self.assertEqual(attaches, [{"selector": "work", "refresh": False}])
        self.assertIn("session:work", tui.screen()[0])

    def test_back_from_a_profile_whose_daemon_is_down(self):
        self.daemon()
        self.box.write_config(CONFIG.format(socket=self.box.path("nobody-listens.sock")))
        tui = TuiSession(self.box, width=200, height=50).start()
        self.addCleanup(tui.stop)
        save_second_as_default(tui)
        tui.type_text("R")
        text = dialog(tui, "reconnect to `second` failed")
        self.assertIn("current session target: second", text)

        # Back to local: saving it offers R again, and R connects.
        tui.send_keys("Home")
        dialog(tui, "> local (unix)")
        tui.send_keys("Enter")
        text = dialog(tui, "Press R to reconnect now")
        self.assertIn("current session still uses `second`", text)
        tui.type_text("R")
        dialog(tui, "note: connected to `local`")
        tui.send_keys("Escape")
        # Text that follows Escape within the decoder's short wait would read as Alt+key.
        wait_until(lambda: "┌ Targets " not in tui.screen_text(), WAIT, tui.screen_text)
        tui.type_text("echo back-on-local")
        tui.send_keys("Enter")
        screen = tui.wait_for("status: done")
        self.assertIn("back-on-local", screen)
        self.assertIn("kovd:ok", screen)


def dialog(tui, text):
    """Waits until `text` shows in the Targets dialog, read with its wrapped rows joined; returns
    the dialog's text."""
    return tui.wait_for_box("Targets", text)


def save_second_as_default(tui):
    """Once connected: the Targets dialog, the last profile saved as the default, and R offered."""
    tui.wait_for("kovd:ok")
    tui.send_keys("C-t")
    dialog(tui, "> local (unix)")
    tui.send_keys("End")
    tui.send_keys("Enter")
    dialog(tui, "Press R to reconnect now")


if __name__ == "__main__":
    unittest.main()
