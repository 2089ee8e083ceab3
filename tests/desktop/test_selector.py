"""The player selector recalls a player only when the user types or picks: never when its
editing merely ends (the focus leaves it, or Enter), which an editable Qt combo box turns into
an "activation" of the entry that matches its text."""

from desktop import TYPE_NAMES, DesktopTestCase, main

# A player whose name is the selector's placeholder text, so that the text Clear puts there
# matches a stored entry; and an ordinary one.
ROSTER = "選手選択=5 11 22 33 44\n山田=2 1 2 3 4\n"


class SelectorTest(DesktopTestCase):
    def open_with_roster(self):
        return self.open(roster=ROSTER)

    def focus_selector(self, program):
        # The output box follows the selector in the Tab chain.
        program.click_output()
        self.display.key("shift+Tab")

    def assert_nothing_recalled(self, report):
        self.assertEqual(report["type"], TYPE_NAMES[0])
        self.assertEqual(report["abilities"], "0 0 0 0")

    def test_leaving_the_selector_by_click_after_clear_recalls_nothing(self):
        program = self.open_with_roster()
        self.focus_selector(program)
        self.display.key("alt+c")  # the selector shows its placeholder, 選手選択
        program.click_output()
        self.assert_nothing_recalled(self.calculate(program))

    def test_leaving_the_selector_by_tab_after_clear_recalls_nothing(self):
        program = self.open_with_roster()
        self.focus_selector(program)
        self.display.key("alt+c", "Tab")
        self.assert_nothing_recalled(self.calculate(program))

    def test_enter_in_the_selector_recalls_nothing(self):
        program = self.open_with_roster()
        self.focus_selector(program)
        self.display.key("alt+c", "Return")
        self.assert_nothing_recalled(self.calculate(program))  # the focus is still there

    def test_leaving_the_selector_after_typing_a_stored_name_recalls_nothing_more(self):
        # Typing the name recalls the player at once. A calculation, with the focus still in
        # the selector, then cleans the boxes (a negative value and letters become 0). Leaving
        # the selector must not bring the uncleaned values back.
        program = self.open(roster="負数=3 -5 abc 30 40\n")
        self.focus_selector(program)
        self.display.paste("負数")
        self.display.key("alt+r")  # the focus stays in the selector
        self.display.key("Tab")  # leave it for the output box
        # Back along the Tab chain to the first ability box, which selects its text.
        self.display.key(*["shift+Tab"] * 7)
        self.assertEqual(self.display.copy_with("ctrl+c"), "0")
        report = self.next_report(program)
        self.assertEqual((report["type"], report["abilities"]), (TYPE_NAMES[2], "0 0 30 40"))

    def test_enter_after_typing_a_name_stored_since_recalls_nothing(self):
        program = self.open_with_roster()
        self.focus_selector(program)
        self.display.paste("新人")  # no such player yet: nothing recalled
        self.display.key("shift+Tab")  # the name box
        self.display.paste("新人")
        self.display.key("shift+Tab", "shift+Tab")  # past the button to the last ability
        self.display.type("44")
        stored = self.calculate(program)  # stores 新人 with 0 0 0 44
        self.assertEqual(stored["abilities"], "0 0 0 44")

        # The selector's text now equals a stored name that nobody picked. Change an ability,
        # then pass through the selector.
        self.display.key("shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab")  # Edit7
        self.display.type("99")
        self.display.key("Tab", "Tab", "Tab")  # button, name box, selector
        self.display.key("Return")
        report = self.calculate(program)
        self.assertEqual(report["abilities"], "0 0 0 99")
        self.assertEqual(program.quit(), 0)
        self.assertTrue(program.read("tolvek.txt").endswith("新人=1 0 0 0 44\r\n"))

    def test_after_leaving_the_selector_the_first_step_down_is_the_first_entry(self):
        # Leaving selects no entry either, though the text equals the first one: back in the
        # selector, the first Down goes to that entry (and recalls it), not past it.
        program = self.open_with_roster()
        self.focus_selector(program)
        self.display.key("alt+c", "Tab")  # Clear, then leave for the output box
        self.display.key("shift+Tab", "Down")
        report = self.calculate(program)
        self.assertEqual(report["type"], TYPE_NAMES[4])
        self.assertEqual(report["abilities"], "11 22 33 44")

    # What must keep working: the user's own typing and picking recall.

    def test_typing_a_stored_name_recalls_it(self):
        program = self.open_with_roster()
        self.focus_selector(program)
        self.display.key("ctrl+a")
        self.display.paste("山田")
        report = self.calculate(program)
        self.assertEqual(report["type"], TYPE_NAMES[1])
        self.assertEqual(report["abilities"], "1 2 3 4")

    def test_picking_from_the_list_recalls(self):
        program = self.open_with_roster()
        self.focus_selector(program)
        self.display.key("alt+Down")  # open the list
        self.display.key("Down", "Return")  # the second entry, 山田
        report = self.calculate(program)
        self.assertEqual(report["type"], TYPE_NAMES[1])
        self.assertEqual(report["abilities"], "1 2 3 4")

    def test_arrow_keys_in_the_closed_selector_step_through_the_list_and_recall(self):
        program = self.open_with_roster()
        self.focus_selector(program)
        self.display.key("Down", "Down")  # the first entry, then the second
        report = self.calculate(program)
        self.assertEqual(report["type"], TYPE_NAMES[1])
        self.assertEqual(report["abilities"], "1 2 3 4")


if __name__ == "__main__":
    main()
