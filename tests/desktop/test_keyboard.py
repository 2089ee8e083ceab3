"""Keyboard use of the window: the type mnemonics and the Tab chain."""

from desktop import TYPE_NAMES, DesktopTestCase, main


class TypeMnemonicTest(DesktopTestCase):
    def test_calculate_right_after_a_type_mnemonic_uses_that_type(self):
        # A quick typist presses Alt+k and Alt+R within a few milliseconds; the calculation
        # must already see type k. Each step starts from another type than the one it chooses.
        program = self.open()
        for k in (2, 3, 4, 5, 1, 5, 3):
            with self.subTest(type=k):
                report = self.calculate(program, keys=(f"alt+{k}", "alt+r"), delay_ms=10)
                self.assertEqual(report["type"], TYPE_NAMES[k - 1])

    def test_player_stored_right_after_a_type_mnemonic_has_that_type(self):
        program = self.open()
        self.display.key(*["Tab"] * 9)  # from the type group to the name box
        self.display.type("mnemo")
        self.calculate(program, keys=("alt+4", "alt+r"), delay_ms=10)
        self.assertEqual(program.quit(), 0)
        self.assertIn("mnemo=4 0 0 0 0\r\n", program.read("tolvek.txt"))


class TabChainTest(DesktopTestCase):
    def test_tab_walks_every_input_and_skips_the_totals(self):
        # The window opens with the focus in the type group. Tab then walks the seven number
        # boxes, the button, the name box, the selector and the output box, and comes back to
        # the type group. What is typed at each stop shows where the focus was.
        program = self.open()
        for value in range(1, 8):
            self.display.key("Tab")
            self.display.type(str(value))
        self.display.key("Tab", "space")  # the calculate button
        first = self.next_report(program)
        self.assertEqual((first["counts"], first["abilities"]), ("1 2 3", "4 5 6 7"))

        # Reading the output clicked into it; back from there to the name box.
        self.display.activate(program.window)
        self.display.key("shift+Tab", "shift+Tab")
        self.display.type("name-box")
        self.display.key("Tab")
        # Typing into the selector resets the name box, and the report takes its name from
        # the selector: so the selector came after the name box.
        self.display.type("selector")
        self.display.key("Tab")
        self.display.type("typed-in-output")
        self.display.key("Return")
        self.display.key("Tab", "Right")  # back in the type group: the next type
        report = self.calculate(program)
        self.assertEqual(report["name"], "selector")
        self.assertEqual(report["type"], TYPE_NAMES[1])
        self.assertEqual((report["counts"], report["abilities"]), ("1 2 3", "4 5 6 7"))
        self.assertIn(" 37\ntyped-in-output\nreport|selector|", program.output_text())


if __name__ == "__main__":
    main()
