"""Typing through a real input method with Mozc, on its own D-Bus session bus: fcitx5, and
ibus."""

import subprocess
import unittest

from desktop import DesktopTestCase, Fcitx5, Ibus, main, wait_until


class InputMethodTests:
    """The tests, for the input method framework that a subclass names."""

    framework = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        missing = cls.framework.missing()
        if missing:
            raise unittest.SkipTest("missing " + ", ".join(missing))
        cls.input_method = cls.framework(cls.display)
        cls.addClassCleanup(cls.input_method.stop)
        cls.input_method.start()

    def open_with_input_method(self, env):
        program = self.program()
        program.start(session=self.input_method.session, env=env)
        program.wait_for_main_window()
        return program

    def compose(self, reading):
        """Types a reading and commits what Mozc shows for it (Enter commits the hiragana)."""
        self.display.type(reading)
        self.display.key("Return")

    def switch_on_in_name_box(self):
        """Moves to the name box, turns the input method on and waits until it composes
        there (Mozc's conversion server starts on first use)."""
        self.display.key(*["Tab"] * 9)
        self.input_method.switch_on()

        def composes():
            self.display.key("ctrl+a", "BackSpace")
            self.compose("a")
            return self.display.copy_with("ctrl+a", "ctrl+c") == "あ"

        wait_until(composes, "Mozc to compose in the name box", interval=0.5)
        self.display.key("ctrl+a", "BackSpace")

    def test_input_method_named_only_in_xmodifiers_is_used(self):
        # A bare X session: XMODIFIERS names the input method, QT_IM_MODULE is not set.
        program = self.open_with_input_method({"XMODIFIERS": "@im=" + self.framework.name})
        self.switch_on_in_name_box()
        self.compose("yamada")
        report = self.calculate(program)
        self.assertEqual(report["name"], "やまだ")

    def test_number_boxes_take_half_width_digits_with_the_input_method_on(self):
        program = self.open_with_input_method({"QT_IM_MODULE": self.framework.name})
        self.switch_on_in_name_box()
        self.compose("suzuki")
        # Enter after each number commits whatever the input method composed, if anything.
        self.display.key(*["shift+Tab"] * 8)  # the first count
        self.display.type("80")
        self.display.key("Return", "Tab")
        self.display.type("5")
        self.display.key("Return", "Tab", "Tab")  # the first ability
        self.display.type("70")
        self.display.key("Return")
        report = self.calculate(program)
        self.assertEqual((report["name"], report["counts"], report["abilities"]),
                         ("すずき", "80 5 0", "70 0 0 0"))

        # The selector still takes the input method's text (its report name is the
        # selector's text once the name box holds its placeholder again).
        self.display.activate(program.window)
        self.display.key("shift+Tab")  # from the output box to the selector
        self.display.key("ctrl+a")
        self.compose("tanaka")
        report = self.calculate(program)
        self.assertEqual(report["name"], "たなか")

    def test_alt_during_composition_leaves_the_keyboard_in_the_window(self):
        program = self.open_with_input_method({"QT_IM_MODULE": self.framework.name})
        self.switch_on_in_name_box()
        self.display.type("satou")  # さとう, still composed, not committed
        self.display.key("alt+r")
        # Had the menu bar taken the keyboard, x would choose 終了 and close the window.
        self.display.type("x")
        self.display.key("Return")
        self.display.key("alt+r")

        def outcome():
            if program.process.poll() is not None:
                return "closed"
            try:
                return [line.split("|")[1] for line in program.reports()] or None
            except subprocess.CalledProcessError:  # the window went while it was read
                return "closed" if program.process.poll() is not None else None

        names = wait_until(outcome, "a report, or the window to close")
        self.assertNotEqual(names, "closed", "x went to the menu bar and chose 終了")
        self.assertTrue(any(name.startswith("さとう") for name in names),
                        f"the composed name is kept: {names}")
        self.assertFalse(any(name.startswith("さとうさとう") for name in names),
                         f"and given once: {names}")


class Fcitx5Test(InputMethodTests, DesktopTestCase):
    framework = Fcitx5


class IbusTest(InputMethodTests, DesktopTestCase):
    framework = Ibus


if __name__ == "__main__":
    main()
