"""The player list as a user meets it: opened from the menu bar by its letter (Alt+L), sorted by
a click on a column head, narrowed by typing into its filter box, and a row recalled into the
window by Enter; the window reports the recalled player."""

from desktop import TYPE_NAMES, DesktopTestCase, main, wait_until

# Ann twice: only the second line has the smallest total, so only a sorted list puts it first.
ROSTER = "Ann=1 40 30 50 20\nBob=3 9 70 100 1\nAnn=2 100 10 10 10\nCid=4 1 1 1 1\n"
LIST_TITLE = r"^選手一覧$"

# Where the head of the 計 column is in the list's client area: the layout's margin, the filter
# row and the table's frame above it, the five columns before it to its left.
TOTAL_HEAD = (11 + 140 + 130 + 4 * 48 + 24, 48)


class PlayerListTest(DesktopTestCase):
    def open_list(self, program):
        self.display.activate(program.window)
        self.display.key("alt+l")
        return program.wait_for_window(LIST_TITLE)

    def test_sort_filter_and_enter_recall_the_rows_own_line(self):
        program = self.open(roster=ROSTER)
        window = self.open_list(program)
        self.display.activate(window)
        x, y, _, _ = self.display.geometry(window)
        self.display.click(x + TOTAL_HEAD[0], y + TOTAL_HEAD[1])  # 計, ascending
        # Typing into the filter box narrows the rows to the two Ann lines.
        self.display.key("alt+f")
        self.display.type("Ann")
        self.display.key("Down", "Return")  # the first row: the second Ann line (total 130)
        report = self.calculate(program)
        self.assertEqual((report["name"], report["type"], report["abilities"]),
                         ("Ann", TYPE_NAMES[1], "100 10 10 10"))

    def test_ctrl_z_in_the_rows_puts_back_the_players_deleted_with_yes(self):
        program = self.open(roster=ROSTER)
        window = self.open_list(program)
        self.display.activate(window)
        self.display.key("alt+f")
        self.display.key("Tab")  # from the filter box to the rows
        self.display.key("Down", "shift+Down")  # the first two rows: Ann and Bob
        self.display.key("Delete")
        question = program.wait_for_box()
        self.display.key("alt+y")
        wait_until(lambda: program.box_gone(question), "the question to close")
        self.display.key("ctrl+z")
        self.assertEqual(program.quit(), 0)
        self.assertEqual(program.read("tolvek.txt"), ROSTER.replace("\n", "\r\n"))

    def test_the_list_reopens_where_and_as_large_as_it_was_left(self):
        program = self.open(roster=ROSTER)
        window = self.open_list(program)
        self.display.run(["xdotool", "windowsize", str(window), "600", "400"])
        wait_until(lambda: self.display.geometry(window)[2:] == (600, 400), "the new size")
        self.assertEqual(program.quit(), 0)
        settings = program.read("tolvek.ini")
        self.assertIn("[PlayerList]", settings)
        self.assertIn("Width=600\r\nHeight=400\r\n", settings)
        program = self.open()
        window = self.open_list(program)
        wait_until(lambda: self.display.geometry(window)[2:] == (600, 400), "the stored size")


if __name__ == "__main__":
    main()
