"""Keyboard use of the window: type mnemonics, the menu and the Tab chain."""

from desktop import TYPE_NAMES, DesktopTestCase, main


class TypeMnemonicTest(DesktopTestCase):
    def test_calculate_right_after_a_type_mnemonic_uses_that_type(self):
        # A quick typist presses Alt+k and Alt+R within a few milliseconds; the calculation
        # must already see type k. Each step starts from a different type than it chooses.
        program = self.open()
        for k in (2, 3, 4, 5, 1, 5, 3):
            with self.subTest(type=k):
                report = self.calculate(program, keys=(f"alt+{k}", "alt+r"), delay_ms=10)
                self.assertEqual(report["type"], TYPE_NAMES[k - 1])

    def test_type_chosen_by_mnemonic_is_stored_with_the_player(self):
        program = self.open()
        self.display.key("Tab", "ctrl+a")
        # Edit8 is reached by a click-free path: the name box follows the button in the chain.
        self.display.key(*["Tab"] * 8)
        self.display.type("mnemo")
        self.calculate(program, keys=("alt+4", "alt+r"), delay_ms=10)
        self.assertEqual(program.quit(), 0)
        self.assertIn("mnemo=4 0 0 0 0\r\n", program.read("tolvek.txt"))


if __name__ == "__main__":
    main()
