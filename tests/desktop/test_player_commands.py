"""The player selector's context menu as a user meets it: opened by a right click, the Menu key
or Shift+F10, its two commands chosen by their letters (選手を削除(&D), 能力を上書き保存(&U)),
the question before a removal, and what the roster file holds at close."""

import os

from desktop import (REPORT_TEMPLATE, TYPE_NAMES, DesktopTestCase, Tolvek, main, sjis,
                     wait_until)

OPENINGS = ("right click", "Menu key", "Shift+F10")
KEYS = {"Menu key": "Menu", "Shift+F10": "shift+F10"}


def lines(*texts):
    """Roster bytes: each text as CP932 followed by CR LF; bytes pass as they are."""
    return b"".join((t if isinstance(t, bytes) else sjis(t)) + b"\r\n" for t in texts)


# Lines around the players that a command must leave byte for byte: a line without "=", an
# empty line, trailing blanks, half-width katakana and two bytes that are no CP932 character.
YAMADA = "山田=2 1 2 3 4"
ROSTER = lines(YAMADA, "; 控え選手", "", "鈴木=3 5 6 7 8  ", "ｶﾀｶﾅ=1 1 1 1 1",
               b"\xfd\xfe=4 4 4 4 4", "佐藤=5 40 50 60 70", "Ann=1 9 9 9 9")


class PlayerCommandsTest(DesktopTestCase):
    selector_offset = None  # where the selector is in the client area, found once per class

    # --- Driving the window -----------------------------------------------------------------

    def focus_selector(self, program):
        program.click_output()
        self.display.key("shift+Tab")  # the selector comes before the output box

    def select(self, program, name):
        """Types `name` into the selector (pasted: Japanese has no keys); a stored name
        recalls that player."""
        self.focus_selector(program)
        self.display.key("ctrl+a")
        if name:
            self.display.paste(name)
        else:
            self.display.key("Delete")

    def selector_point(self, program):
        """A point inside the selector's text box, on screen."""
        cls = type(self)
        if cls.selector_offset is None:
            cls.selector_offset = self.find_selector()
        x, y, _, _ = program.client()
        return x + cls.selector_offset[0], y + cls.selector_offset[1]

    def find_selector(self):
        """Clicks upwards from the bottom of the output box, in a program of its own, until
        Ctrl+A, Ctrl+C copies the selector's text. Every program of this class opens with the
        same size and fonts, so the place holds for all of them."""
        # Inside the test's folder, so that it goes with it.
        folder = os.path.join(self.folder, "probe")
        os.mkdir(folder)
        probe = Tolvek(self.display, folder)
        self.programs.append(probe)
        probe.write("tolvekf.txt", "probe-output\n")
        probe.start()
        probe.wait_for_main_window()
        self.display.key("alt+r")  # the output box now holds text to copy
        wait_until(lambda: "probe-output" in probe.output_text(), "the probe's report")
        self.focus_selector(probe)
        self.display.key("ctrl+a")
        self.display.type("probe-selector")
        x, y, _, height = probe.client()
        for dy in range(height - 12, 0, -8):
            self.display.click(x + 40, y + dy)
            if self.display.copy_with("ctrl+a", "ctrl+c") == "probe-selector":
                probe.stop()
                return 40, dy
        self.fail("no selector above the output box")

    def open_menu(self, program, how="Shift+F10"):
        """Opens the selector's context menu. The keys go to the selector, which gets the focus
        first: reading a report clicked into the output box."""
        if how == "right click":
            point = self.selector_point(program)
            self.display.activate(program.window)
            self.display.click(*point, button=3)
        else:
            self.focus_selector(program)
            self.display.key(KEYS[how])
        return program.wait_for_menu()

    def remove(self, program, name, how="Shift+F10"):
        """Chooses 選手を削除 for the selector's text and answers はい (Alt+Y)."""
        self.open_menu(program, how)
        self.display.key("d")
        question = program.wait_for_box()
        self.assertIn(f"\n「{name}」を名簿から削除しますか?\n", program.box_text(question))
        self.display.key("alt+y")
        wait_until(lambda: program.box_gone(question), "the question to close")

    def overwrite(self, program, how="Shift+F10"):
        self.open_menu(program, how)
        self.display.key("u")
        program.wait_for_menu_closed()

    def type_abilities(self, program, *values):
        """From the selector back to the four ability boxes (Tab selects a box's text), types
        the values and returns to the selector."""
        self.display.key(*["shift+Tab"] * 6)
        for value in values:
            self.display.type(value)
            self.display.key("Tab")
        self.display.key("Tab", "Tab")  # past the button and the name box

    def closed_roster(self, program):
        self.assertEqual(program.quit(), 0)
        return program.read_bytes("tolvek.txt")

    # --- The menu ---------------------------------------------------------------------------

    def test_each_way_of_opening_the_menu_reaches_the_commands_and_escape_keeps_the_player(self):
        program = self.started()
        for how in OPENINGS:
            with self.subTest(opening=how):
                self.select(program, "山田")
                self.open_menu(program, how)
                self.display.key("d")
                question = program.wait_for_box()
                text = program.box_text(question)
                self.assertIn("\nTolvek\n", text)
                self.assertIn("\n「山田」を名簿から削除しますか?\n", text)
                self.assertIn("\nはい(Y)   いいえ(N)   \n", text)
                self.display.key("Escape")
                wait_until(lambda: program.box_gone(question), "the question to close")
        self.assertEqual(self.closed_roster(program), ROSTER)

    def started(self, roster=ROSTER):
        """The program on a roster given as bytes."""
        program = self.program(template=None)
        program.write_bytes("tolvek.txt", roster)
        program.write("tolvekf.txt", REPORT_TEMPLATE)
        program.start()
        program.wait_for_main_window()
        return program

    def test_enter_answers_no_and_the_player_stays(self):
        program = self.started()
        self.select(program, "鈴木")
        self.open_menu(program, "right click")
        self.display.key("d")
        question = program.wait_for_box()
        self.display.key("Return")  # いいえ is the default
        wait_until(lambda: program.box_gone(question), "the question to close")
        # Still stored: typing the name recalls it, and the commands act on it.
        self.select(program, "佐藤")
        self.select(program, "鈴木")
        report = self.calculate(program)
        self.assertEqual((report["type"], report["abilities"]), (TYPE_NAMES[2], "5 6 7 8"))
        self.open_menu(program)
        self.display.key("d")
        question = program.wait_for_box()
        self.display.key("alt+n")
        wait_until(lambda: program.box_gone(question), "the question to close")
        self.assertEqual(self.closed_roster(program), ROSTER)

    def test_yes_removes_exactly_that_line_and_recalls_nothing(self):
        program = self.started()
        self.select(program, "山田")
        self.type_abilities(program, "99", "2", "3", "4")
        self.remove(program, "山田")
        # The selector keeps its text; the boxes keep what the user typed.
        report = self.calculate(program)
        self.assertEqual((report["name"], report["type"], report["abilities"]),
                         ("山田", TYPE_NAMES[1], "99 2 3 4"))
        expected = ROSTER.replace(lines(YAMADA), b"", 1)
        self.assertEqual(self.closed_roster(program), expected)

    def test_the_menus_undo_puts_a_removed_player_back_in_its_place_and_redo_removes_it(self):
        program = self.started()
        self.select(program, "鈴木")
        self.remove(program, "鈴木")
        self.open_menu(program)
        self.display.key("z")  # 「鈴木」の削除を元に戻す(&Z)
        program.wait_for_menu_closed()
        self.open_menu(program)
        self.display.key("y")  # 「鈴木」の削除をやり直す(&Y)
        program.wait_for_menu_closed()
        self.open_menu(program)
        self.display.key("z")
        program.wait_for_menu_closed()
        # Taken back once more: the file is the one read, byte for byte, the line in its place.
        self.assertEqual(self.closed_roster(program), ROSTER)

    def test_overwrite_replaces_type_and_abilities_and_keeps_place_and_name(self):
        program = self.started()
        self.select(program, "鈴木")
        self.display.key("alt+5")  # 投手; the focus goes to the type group
        self.display.key(*["Tab"] * 4)  # to the first ability box
        for value in ("70", "-5", "x", ""):
            self.display.key("Delete")  # Tab selected the box's text
            if value:
                self.display.type(value)
            self.display.key("Tab")
        self.display.key("Tab", "Tab")  # past the button and the name box, to the selector
        self.overwrite(program, "right click")
        # The boxes were cleaned as a calculation cleans them.
        report = self.calculate(program)
        self.assertEqual((report["type"], report["abilities"]), (TYPE_NAMES[4], "70 0 0 0"))
        # The roster holds the new values at once: recall after another player brings them.
        self.select(program, "佐藤")
        self.select(program, "鈴木")
        report = self.calculate(program)
        self.assertEqual((report["type"], report["abilities"]), (TYPE_NAMES[4], "70 0 0 0"))
        expected = ROSTER.replace(lines("鈴木=3 5 6 7 8  "), lines("鈴木=5 70 0 0 0"))
        self.assertEqual(self.closed_roster(program), expected)

    def test_both_commands_do_nothing_without_a_stored_player_of_exactly_that_name(self):
        # Each case presses both letters in the menu, whose items are greyed out, then P
        # (Paste), which closes the menu and replaces the selector's text (selected when the
        # focus came by Tab) with the clipboard's: a command that ran would have left its
        # question open, and the paste would not have happened.
        program = self.started()
        cases = [("the placeholder at start", None), ("the start of a name", "山"),
                 ("a name and a blank", "山田 "), ("a name in another case", "ann")]
        for case, text in cases:
            with self.subTest(case=case):
                if text is not None:
                    self.select(program, text)
                self.display.set_clipboard(case)
                self.open_menu(program)
                self.display.key("d", "u", "p")
                program.wait_for_menu_closed()
                self.assertFalse(program.has_box())
                report = self.calculate(program)
                self.assertEqual((report["name"], report["abilities"]), (case, "0 0 0 0"))
        self.assertEqual(self.closed_roster(program), ROSTER)

    def test_a_duplicate_name_is_acted_on_at_its_first_line(self):
        roster = lines("山田=2 1 2 3 4", "鈴木=3 5 6 7 8", "山田=4 9 9 9 9", "山田=1 8 8 8 8")
        program = self.started(roster)
        # Picked from the list: the second 山田; recall and the commands read the first line.
        self.focus_selector(program)
        self.display.key("alt+Down")
        self.display.key("Down", "Down", "Return")
        report = self.calculate(program)
        self.assertEqual((report["name"], report["abilities"]), ("山田", "1 2 3 4"))
        self.remove(program, "山田")
        # Now the first line of that name is the one that was second.
        self.type_abilities(program, "55", "2", "3", "4")
        self.overwrite(program)
        self.assertEqual(self.closed_roster(program),
                         lines("鈴木=3 5 6 7 8", "山田=2 55 2 3 4", "山田=1 8 8 8 8"))

    def test_names_whose_second_byte_is_a_backslash_are_told_apart(self):
        # ソ is 0x83 0x5C: its second byte is the code of "\".
        so = b"\x83\x5c"
        roster = (b"A" + so + b"=1 1 1 1 1\r\n" + so + b"=2 2 2 2 2\r\n" + so +
                  b"x=3 3 3 3 3\r\n" + so + b"=4 4 4 4 4\r\n")
        program = self.started(roster)
        self.select(program, "ソ")
        self.type_abilities(program, "2", "2", "2", "5")
        self.overwrite(program)
        self.select(program, "ソx")
        self.remove(program, "ソx")
        self.assertEqual(self.closed_roster(program),
                         b"A" + so + b"=1 1 1 1 1\r\n" + so + b"=2 2 2 2 5\r\n" + so +
                         b"=4 4 4 4 4\r\n")

    def test_edits_reach_a_roster_that_another_writer_changed_meanwhile(self):
        program = self.started(lines("Ann=1 1 1 1 1", "鈴木=2 2 2 2 2", "Cyd=3 3 3 3 3"))
        self.select(program, "Ann")
        self.remove(program, "Ann")
        self.select(program, "鈴木")
        self.type_abilities(program, "50", "2", "2", "2")
        self.overwrite(program)
        self.display.key("shift+Tab")  # the name box: store a new player
        self.display.type("Eve")
        self.calculate(program)
        # Another instance closed meanwhile: it added Tom and changed Cyd.
        program.write_bytes("tolvek.txt",
                            lines("Ann=1 1 1 1 1", "Tom=5 5 5 5 5", "鈴木=2 2 2 2 2",
                                  "Cyd=3 9 9 9 9"))
        self.assertEqual(self.closed_roster(program),
                         lines("Tom=5 5 5 5 5", "鈴木=2 50 2 2 2", "Cyd=3 9 9 9 9",
                               "Eve=2 50 2 2 2"))

if __name__ == "__main__":
    main()
