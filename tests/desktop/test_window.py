"""The window's place and size under a real window manager, whose frame surrounds it: the
settings file keeps the outer window's left and top edges and the client area's size (below
the menu bar)."""

import re
import shutil
import tempfile

from desktop import DesktopTestCase, Tolvek, main, wait_until

SETTINGS = "[Main]\nLeft=150\nTop=100\nWidth=620\nHeight=410\n"


def settings_values(text):
    return {key: int(value) for key, value in re.findall(r"^(\w+)=(-?\d+)\r$", text, re.M)}


class WindowPlaceTest(DesktopTestCase):
    def outer(self, program):
        """The frame's left and top edges and the outer size, frame included, once the window
        manager has framed the window and it has stopped moving."""
        readings = []

        def settled():
            extents = self.display.frame_extents(program.window)
            if extents is None:
                return None
            x, y, width, height = program.client()
            left, right, top, bottom = extents
            readings.append((x - left, y - top, width + left + right, height + top + bottom))
            return len(readings) >= 3 and readings[-1] == readings[-2] == readings[-3]

        wait_until(settled, "the window to be framed and still")
        return readings[-1]

    def menu_bar_height(self, program):
        # Opened with a client height of 410 from SETTINGS: the rest is the menu bar.
        return program.client()[3] - 410

    def test_position_and_client_size_are_restored_with_the_frame(self):
        program = self.open(settings=SETTINGS)
        left, top, _, _ = self.outer(program)
        self.assertEqual((left, top), (150, 100), "the frame's corner, not the client's")
        self.assertEqual(program.client()[2], 620)
        self.assertGreater(self.menu_bar_height(program), 0)
        self.assertEqual(program.quit(), 0)
        self.assertEqual(settings_values(program.read("tolvek.ini")),
                         {"Left": 150, "Top": 100, "Width": 620, "Height": 410})

    def test_a_moved_and_resized_window_is_remembered_where_it_was_left(self):
        program = self.open(settings=SETTINGS)
        menu = self.menu_bar_height(program)
        self.display.run(["xdotool", "windowsize", str(program.window), "700", "500"])
        wait_until(lambda: program.client()[2:] == (700, 500), "the window manager to resize")
        self.display.run(["xdotool", "windowmove", str(program.window), "260", "210"])
        wait_until(lambda: self.outer(program)[:2] != (150, 100), "the window manager to move")
        left, top, _, _ = self.outer(program)
        self.assertEqual(program.quit(), 0)
        self.assertEqual(settings_values(program.read("tolvek.ini")),
                         {"Left": left, "Top": top, "Width": 700, "Height": 500 - menu})

        again = self.open()  # the same folder: the settings file just written
        self.assertEqual(self.outer(again)[:2], (left, top))
        self.assertEqual(again.client()[2:], (700, 500))

    def test_the_window_shrinks_to_an_outer_size_of_480_by_320_and_no_further(self):
        program = self.open(settings=SETTINGS)
        self.display.run(["xdotool", "windowsize", str(program.window), "200", "150"])
        wait_until(lambda: program.client()[2] < 620, "the window manager to resize")
        _, _, width, height = self.outer(program)
        self.assertEqual((width, height), (480, 320))

    def test_first_run_opens_with_a_client_area_of_480_by_320(self):
        program = self.open()
        self.assertEqual(program.quit(), 0)
        values = settings_values(program.read("tolvek.ini"))
        self.assertEqual((values["Width"], values["Height"]), (480, 320))

    def second_program(self, settings):
        """A program in a folder of its own, beside this test's."""
        folder = tempfile.mkdtemp(prefix="tolvek-desktop-")
        self.addCleanup(shutil.rmtree, folder, True)
        program = Tolvek(self.display, folder, executable=self.programs[0].executable)
        program.write("tolvek.ini", settings)
        self.programs.append(program)
        program.start()
        program.wait_for_main_window()
        return program

    def test_a_stored_edge_without_the_other_keeps_where_the_window_manager_placed_it(self):
        # A window in the top-left corner makes the window manager place the next one away
        # from the corner, so that neither of its edges is 0.
        self.open(settings="[Main]\nLeft=0\nTop=0\n")
        probe = self.second_program("[Main]\nWidth=480\n")
        placed_left, placed_top, _, _ = self.outer(probe)
        self.assertNotEqual((placed_left, placed_top), (0, 0), "the corner is taken")
        probe.process.kill()
        probe.process.wait()

        top_only = self.second_program("[Main]\nTop=200\n")
        self.assertEqual(self.outer(top_only)[:2], (placed_left, 200))
        top_only.process.kill()
        top_only.process.wait()

        left_only = self.second_program("[Main]\nLeft=300\nTop=-99\n")
        self.assertEqual(self.outer(left_only)[:2], (300, placed_top))


if __name__ == "__main__":
    main()
