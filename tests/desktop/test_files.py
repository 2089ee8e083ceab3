"""What the user sees when a data file fails: the report box at start-up, and the question at
close after a save that failed."""

import os
import shutil
import stat

from desktop import NOBODY, TYPE_NAMES, DesktopTestCase, main, wait_until


class StartUpErrorTest(DesktopTestCase):
    def test_unreadable_roster_is_reported_and_the_window_works_on(self):
        # Root reads every file, so the program runs as an unprivileged user here.
        if not shutil.which("setpriv"):
            self.skipTest("setpriv (util-linux) is needed to run as another user")
        program = self.program(roster="山田=2 1 2 3 4\n")
        os.chmod(program.roster, 0)
        # The template is the user's own, as it would be: a file of another user's that the
        # user may not write is reported at close and left alone.
        os.chown(program.path("tolvekf.txt"), NOBODY, NOBODY)
        program.start(user=NOBODY)
        box = program.wait_for_box()
        text = program.box_text(box)
        self.assertIn("\nTolvek\n", text)  # the title
        self.assertIn(f"\nファイル {program.roster} は開けません.\n", text)
        self.assertIn("\nOK   \n", text)
        self.display.key("Return")
        wait_until(lambda: program.box_gone(box), "the report box to close")

        program.wait_for_main_window()
        report = self.calculate(program, keys=("alt+3", "alt+r"))
        self.assertEqual(report["type"], TYPE_NAMES[2])
        self.assertEqual(program.quit(), 0)
        self.assertEqual(stat.S_IMODE(os.stat(program.roster).st_mode), 0, "left as it was")
        os.chmod(program.roster, 0o600)
        self.assertEqual(program.read("tolvek.txt"), "山田=2 1 2 3 4\r\n")


class CloseQuestionTest(DesktopTestCase):
    def close_with_roster_blocked(self):
        """Starts with a folder where the roster file belongs, so that saving it fails, and
        asks to close: returns the program at the question after the failure report."""
        program = self.program()
        os.mkdir(program.roster)
        program.start()
        program.wait_for_main_window()
        self.display.key("alt+x")
        report = program.wait_for_box()
        self.assertIn(f"\nファイル {program.roster} を作成できません.\n", program.box_text(report))
        self.display.key("Return")
        wait_until(lambda: program.box_gone(report), "the report box to close")
        question = program.wait_for_box()
        self.assertIn("保存できなかったファイルがあります。", program.box_text(question))
        return program, question

    def test_cancel_keeps_the_window_and_a_later_close_saves(self):
        program, question = self.close_with_roster_blocked()
        self.display.key("Escape")
        wait_until(lambda: program.box_gone(question), "the question to close")
        self.assertIsNone(program.process.poll(), "the window stays open")
        self.assertFalse(program.has_box())
        os.rmdir(program.roster)
        self.assertEqual(program.quit(), 0)
        self.assertTrue(program.read("tolvek.txt").startswith("朝霧ほの 3=5 80 60 70 90\r\n"))

    def test_retry_saves_once_the_cause_is_gone(self):
        program, question = self.close_with_roster_blocked()
        os.rmdir(program.roster)
        self.display.key("alt+r")
        self.assertEqual(program.wait_for_exit(), 0)
        self.assertTrue(program.read("tolvek.txt").startswith("朝霧ほの 3=5 80 60 70 90\r\n"))

    def test_close_without_saving_ends_and_leaves_the_folder(self):
        program, question = self.close_with_roster_blocked()
        self.display.key("alt+d")
        self.assertEqual(program.wait_for_exit(), 0)
        self.assertTrue(os.path.isdir(program.roster))
        self.assertTrue(os.path.isfile(program.settings), "the other files were written")


if __name__ == "__main__":
    main()
