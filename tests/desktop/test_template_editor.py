"""The output box's context menu and its template editor as a user meets them: テンプレートを
編集(&T)... opened from a right click, the Menu key or Shift+F10; OK writes the template file
at once and the next calculation uses it; Cancel changes nothing; a character that Shift-JIS
cannot hold, and a template file that could not be read, are never written over silently."""

import os
import shutil
import stat

from desktop import NOBODY, REPORT_TEMPLATE, DesktopTestCase, main, sjis, wait_until

DIALOG = r"^テンプレートの編集$"
OPENINGS = ("right click", "Menu key", "Shift+F10")
KEYS = {"Menu key": "Menu", "Shift+F10": "shift+F10"}

# The test template with a last field, and a second line, that the edited one adds.
EDITED = REPORT_TEMPLATE.rstrip("\n") + "|編集済み\n二行目 [name] [type]\n"


def crlf(text):
    """The template file's bytes for `text`: CP932 with CR LF line ends."""
    return sjis(text.replace("\n", "\r\n"))


class TemplateEditorTest(DesktopTestCase):
    def open_editor(self, program, how="right click"):
        """Opens the output box's context menu, chooses テンプレートを編集 by its letter and
        returns the dialog, which has the focus in the template text."""
        self.display.activate(program.window)
        program.click_output()
        if how == "right click":
            x, y, _, height = program.client()
            self.display.click(x + 40, y + height - 12, button=3)
        else:
            self.display.key(KEYS[how])
        program.wait_for_menu()
        self.display.key("t")
        return program.wait_for_window(DIALOG)

    def replace_text(self, text):
        self.display.key("alt+e")  # テンプレート(&E): the template text
        self.display.key("ctrl+a")
        self.display.paste(text)

    def editor_text(self, dialog):
        self.display.activate(dialog)
        self.display.key("alt+e")
        return self.display.copy_with("ctrl+a", "ctrl+c")

    def press_ok(self):
        # From the read-only preview, Enter presses the dialog's default button, OK.
        self.display.key("alt+p", "Return")

    def wait_gone(self, program, dialog):
        wait_until(lambda: program.window_gone(dialog, DIALOG), "the dialog to close")

    def test_each_way_of_opening_the_menu_reaches_the_editor_and_escape_changes_nothing(self):
        program = self.open()
        before = program.read_bytes("tolvekf.txt")
        for how in OPENINGS:
            with self.subTest(opening=how):
                dialog = self.open_editor(program, how)
                self.assertEqual(self.editor_text(dialog), REPORT_TEMPLATE)
                self.replace_text("変えたが取り消す [name]\n")
                self.display.key("Escape")
                self.wait_gone(program, dialog)
        report = self.calculate(program)  # still the old template
        self.assertEqual(report["abilities"], "0 0 0 0")
        self.assertEqual(program.read_bytes("tolvekf.txt"), before)
        self.assertEqual(program.quit(), 0)
        self.assertEqual(program.read_bytes("tolvekf.txt"), before)

    def test_ok_writes_the_template_at_once_and_the_next_calculation_uses_it(self):
        program = self.open()
        self.calculate(program, keys=("alt+4", "alt+r"))
        dialog = self.open_editor(program)
        self.replace_text(EDITED)
        self.press_ok()
        self.wait_gone(program, dialog)
        # Written while the window is still open, as Shift-JIS with CR LF.
        wait_until(lambda: program.read_bytes("tolvekf.txt") == crlf(EDITED),
                   "the template file to hold the edited template")
        self.assertIsNone(program.process.poll())
        self.display.activate(program.window)
        self.display.key("alt+r")
        output = wait_until(lambda: (lambda text: text if "|編集済み\n" in text else None)(
            program.output_text()), "a report of the edited template")
        self.assertRegex(output, r"\|編集済み\n二行目 .* 守備職人\n")
        self.assertEqual(program.quit(), 0)
        self.assertEqual(program.read_bytes("tolvekf.txt"), crlf(EDITED))

    def test_a_character_shift_jis_cannot_hold_is_named_and_the_text_kept(self):
        # 𠮷 (U+20BB7, outside the Basic Multilingual Plane) has no Shift-JIS code.
        self.assertRaises(UnicodeEncodeError, sjis, "𠮷")
        program = self.open()
        before = program.read_bytes("tolvekf.txt")
        dialog = self.open_editor(program)
        wanted = "report|[name]|𠮷野家\n"
        self.replace_text(wanted)
        self.press_ok()
        box = program.wait_for_box()
        text = program.box_text(box)
        self.assertIn("\n「𠮷」は Shift-JIS で保存できません。\n", text)
        self.display.key("Return")
        wait_until(lambda: program.box_gone(box), "the warning to close")
        self.assertFalse(program.window_gone(dialog, DIALOG), "the dialog stays open")
        self.assertEqual(self.editor_text(dialog), wanted, "the text stays for correction")
        self.assertEqual(program.read_bytes("tolvekf.txt"), before)

        # Corrected, it is saved.
        self.replace_text("report|[name]|吉野家\n")
        self.press_ok()
        self.wait_gone(program, dialog)
        wait_until(lambda: program.read_bytes("tolvekf.txt") == crlf("report|[name]|吉野家\n"),
                   "the corrected template in the file")
        self.assertEqual(program.quit(), 0)

    def confirm_overwrite(self, program):
        """Presses OK and returns the text of the question it asks."""
        self.press_ok()
        question = program.wait_for_box()
        return question, program.box_text(question)

    def edit_after_start_up_report(self, program, report):
        """Dismisses the start-up report, edits the template and presses OK: returns the
        dialog, the question that follows and its text."""
        self.display.key("Return")
        wait_until(lambda: program.box_gone(report), "the start-up report to close")
        program.wait_for_main_window()
        dialog = self.open_editor(program)
        self.replace_text(EDITED)
        question, text = self.confirm_overwrite(program)
        return dialog, question, text

    def test_a_template_file_with_an_unreadable_rest_is_overwritten_only_when_confirmed(self):
        program = self.program(template=None)
        unreadable = crlf(REPORT_TEMPLATE) + b"\x00" + crlf("残り\n")
        program.write_bytes("tolvekf.txt", unreadable)
        program.start()
        report = program.wait_for_box()  # the file's rest could not be read
        dialog, question, text = self.edit_after_start_up_report(program, report)
        self.assertIn("読み込めなかった内容があります。", text)
        self.assertIn("上書きしますか?", text)
        self.display.key("Return")  # キャンセル is the default
        wait_until(lambda: program.box_gone(question), "the question to close")
        self.assertFalse(program.window_gone(dialog, DIALOG), "the dialog stays open")
        self.assertEqual(program.read_bytes("tolvekf.txt"), unreadable)

        question, _ = self.confirm_overwrite(program)
        self.display.key("alt+o")  # 上書き(&O)
        self.wait_gone(program, dialog)
        wait_until(lambda: program.read_bytes("tolvekf.txt") == crlf(EDITED),
                   "the confirmed template in the file")
        self.assertEqual(program.quit(), 0)
        self.assertEqual(program.read_bytes("tolvekf.txt"), crlf(EDITED))

    def test_a_template_file_that_could_not_be_opened_is_kept_when_the_user_declines(self):
        # Root reads every file, so the program runs as an unprivileged user here.
        if not shutil.which("setpriv"):
            self.skipTest("setpriv (util-linux) is needed to run as another user")
        program = self.program()
        before = program.read_bytes("tolvekf.txt")
        os.chmod(program.template, 0)
        program.start(user=NOBODY)
        report = program.wait_for_box()
        self.assertIn(f"\nファイル {program.template} は開けません.\n", program.box_text(report))
        dialog, question, text = self.edit_after_start_up_report(program, report)
        self.assertIn(f"テンプレートのファイル {program.template} には", text)
        self.display.key("Escape")
        wait_until(lambda: program.box_gone(question), "the question to close")
        self.display.activate(dialog)
        self.display.key("Escape")  # and the dialog's Cancel
        self.wait_gone(program, dialog)
        self.assertEqual(program.quit(), 0)
        self.assertEqual(stat.S_IMODE(os.stat(program.template).st_mode), 0, "left as it was")
        self.assertEqual(program.read_bytes("tolvekf.txt"), before)


if __name__ == "__main__":
    main()
