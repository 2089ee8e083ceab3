"""The comparison as a user meets it: players selected in the player list by keys, compared
with Ctrl+Enter, and each player's colour seen on the screen inside the chart, above the table
of numbers."""

import shutil
import struct
import subprocess
import unittest

from desktop import DesktopTestCase, main, wait_until

ROSTER = "Ann=1 60 40 50 30\nBob=2 30 90 20 40\nCid=3 45 35 95 60\n"
COMPARISON_TITLE = r"^選手の比較$"
# The first three colours of the chart's palette, one per player in the list's order.
PLAYER_COLOURS = ((0x00, 0x72, 0xB2), (0xD5, 0x5E, 0x00), (0x00, 0x9E, 0x73))


def screenshot(display, window):
    """The window's pixels as rows of (red, green, blue), read from xwd's dump of it."""
    dump = subprocess.run(["xwd", "-silent", "-id", str(window)], env=display.env(),
                          check=True, capture_output=True).stdout
    fields = struct.unpack(">25I", dump[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        raise AssertionError(f"a {bits_per_pixel}-bit dump; the display is made 24-bit deep")
    pixels = dump[header_size + 12 * ncolors:]
    order = "<" if byte_order == 0 else ">"
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + 4 * width]
        rows.append([((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)
                     for p in struct.unpack(f"{order}{width}I", line)])
    return rows


class ComparisonTest(DesktopTestCase):
    @classmethod
    def setUpClass(cls):
        if shutil.which("xwd") is None:
            raise unittest.SkipTest("missing xwd (scripts/setup installs it with "
                                    "TOLVEK_SETUP_DESKTOP_TESTS=1)")
        super().setUpClass()

    def test_ctrl_enter_shows_each_selected_player_in_its_colour_in_the_chart(self):
        program = self.open(roster=ROSTER)
        self.display.activate(program.window)
        self.display.key("alt+l")
        window = program.wait_for_window(r"^選手一覧$")
        self.display.activate(window)
        # From the filter into the rows, every row selected, then compared.
        self.display.key("Down", "ctrl+a", "ctrl+Return")
        comparison = program.wait_for_window(COMPARISON_TITLE)
        self.display.activate(comparison)
        # The chart is the upper part of the window: the table takes its lower two fifths.
        def colours_in_chart():
            rows = screenshot(self.display, comparison)
            seen = set()
            for row in rows[:len(rows) // 2]:
                seen.update(row)
            return all(colour in seen for colour in PLAYER_COLOURS)
        wait_until(colours_in_chart, "every player's colour in the chart")


if __name__ == "__main__":
    main()
