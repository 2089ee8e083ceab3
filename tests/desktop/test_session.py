"""The program in a desktop session: the session manager's "save session" (a checkpoint) writes
the data files and leaves the window open; only the end of the session (logging out) closes
it, again with every file written."""

import unittest

import session_manager
from desktop import DesktopTestCase, main, wait_until

ROSTER = "Base=1 1 1 1 1\n"


class SessionTest(DesktopTestCase):
    @classmethod
    def setUpClass(cls):
        why = session_manager.missing()
        if why:
            raise unittest.SkipTest(why)
        super().setUpClass()
        cls.manager = session_manager.SessionManager()
        cls.addClassCleanup(cls.manager.close)

    def open_in_session(self):
        program = self.program(roster=ROSTER)
        known = len(self.manager.clients)
        program.start(env=self.manager.env())
        program.wait_for_main_window()
        return program, self.manager.wait_for_client(known)

    def store(self, program, name):
        """Types a name into the name box and calculates, which stores the player."""
        self.display.activate(program.window)
        program.click_output()
        self.display.key("shift+Tab", "shift+Tab", "ctrl+a")  # past the selector
        self.display.type(name)
        self.display.key("alt+r")
        wait_until(lambda: len(program.reports()) > program.reports_seen, "the report")
        program.reports_seen += 1

    def window_open(self, program):
        return program.process.poll() is None and \
            program.window in self.display.windows(r"^Tolvek 1\.", pid=program.process.pid)

    def test_a_checkpoint_writes_the_files_and_keeps_the_window_open(self):
        program, client = self.open_in_session()
        self.store(program, "Saved")

        self.manager.checkpoint(client)
        self.assertTrue(self.window_open(program), "the window stays open")
        self.assertEqual(program.read("tolvek.txt"), "Base=1 1 1 1 1\r\nSaved=1 0 0 0 0\r\n")
        self.assertTrue(program.read("tolvekf.txt").startswith("report|"))

        # The session goes on: a player stored after the checkpoint reaches the file at the
        # session's end, and the one saved before is not written twice.
        self.store(program, "Later")
        self.assertTrue(self.window_open(program))
        self.manager.end_session(client)
        self.assertEqual(program.wait_for_exit(), 0)
        self.assertEqual(program.read("tolvek.txt"),
                         "Base=1 1 1 1 1\r\nSaved=1 0 0 0 0\r\nLater=1 0 0 0 0\r\n")

    def test_the_end_of_the_session_closes_the_window_with_the_files_written(self):
        program, client = self.open_in_session()
        self.store(program, "Last")
        self.manager.end_session(client)
        self.assertEqual(program.wait_for_exit(), 0)
        self.assertEqual(program.read("tolvek.txt"), "Base=1 1 1 1 1\r\nLast=1 0 0 0 0\r\n")
        self.manager.wait_for_disconnect(client)


if __name__ == "__main__":
    main()
