"""What a real screen reader speaks for the built program: Orca on the test's display.

Each test runs Orca in a session of its own with the accessibility bus (desktop.SessionBus),
with its debug output going to a terminal that the test reads; every phrase it hands to speech
appears there as a "SPEECH OUTPUT" line, whether or not a synthesizer is installed. (Orca
writes its debug file through a buffer that a plain file keeps until it ends; on a terminal
each line arrives at once.) Keys are real (xdotool), so Orca hears them as a user's.
"""

import os
import re
import threading

from desktop import DesktopTestCase, SessionBus, main, started, wait_until

# A phrase may span lines (a report does).
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\{", re.DOTALL)
# The screen reader's first words once it listens.
ORCA_READY = "Screen reader on."


class ScreenReaderTest(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.session = started(SessionBus(self.display, accessible=True))
        self.addCleanup(self.session.stop)
        self.output = bytearray()
        terminal, orca_side = os.openpty()
        self.session.popen(["orca", "--replace", "--debug-file", os.ttyname(orca_side)])
        # Kept open here too: a terminal whose every other side is closed reads as an error,
        # and Orca opens its side only once it has started.
        self.addCleanup(os.close, orca_side)
        # Orca stops when the terminal is full: the output is read as it comes.
        threading.Thread(target=self._read, args=(terminal,), daemon=True).start()
        self.wait_for_speech(ORCA_READY)

    def _read(self, terminal):
        while True:
            try:
                chunk = os.read(terminal, 65536)
            except OSError:  # Orca ended and closed the terminal
                chunk = b""
            if not chunk:
                os.close(terminal)
                return
            self.output += chunk

    def spoken(self):
        """Every phrase Orca has spoken so far, in order."""
        text = bytes(self.output).decode("utf-8", errors="replace")
        # The debug output indents a phrase's further lines, and the terminal ends lines with
        # CR LF.
        return [re.sub(r"\r?\n {18}", "\n", m.group(1)) for m in SPOKEN.finditer(text)]

    def wait_for_speech(self, phrase, after=0, whole=True):
        """Waits until `phrase` is spoken after the first `after` phrases, as a phrase of its
        own (or, not `whole`, as part of one); returns its index."""
        def found():
            phrases = self.spoken()
            for index in range(after, len(phrases)):
                if phrases[index] == phrase or (not whole and phrase in phrases[index]):
                    return index + 1
            return None

        try:
            return wait_until(found, f"Orca to say {phrase!r}") - 1
        except AssertionError as error:
            raise AssertionError(f"{error}; it said {self.spoken()[after:]}") from None

    def phrase_after(self, index):
        """The phrase spoken right after the one at `index`, once it is spoken."""
        return wait_until(lambda: self.spoken()[index + 1:index + 2], "Orca to say more")[0]

    def start_at_first_count(self, roster=None, template=None):
        """The program with the template (None: the built-in one), and the roster when given,
        at its first count."""
        program = self.program(roster=roster, template=template)
        program.start(session=self.session)
        program.wait_for_main_window()
        # The window opens on the type group; the first count is the next stop.
        self.wait_for_speech("アベレージヒッター.")
        self.display.key("Tab")
        return self.wait_for_speech("打、打撃の回数 text.")

    def test_a_number_box_is_spoken_with_its_whole_value(self):
        at = self.start_at_first_count()
        self.assertEqual(self.phrase_after(at), "0 selected.", "a zero is spoken")
        self.display.type("40", delay_ms=12)
        self.display.key("Tab")
        moved = self.wait_for_speech("走、走塁の回数 text.", after=at + 1)
        self.display.key("shift+Tab")
        back = self.wait_for_speech("打、打撃の回数 text.", after=moved + 1)
        self.assertEqual(self.phrase_after(back), "40 selected.", "both digits are spoken")

    def test_a_recall_is_spoken_with_the_player_it_recalled(self):
        at = self.start_at_first_count(roster="pitcher=5 1 2 3 4\n")
        # From the first count to the selector: six more boxes, 計算, the name box.
        self.display.key(*["Tab"] * 9)
        here = self.wait_for_speech("選手選択 editable combo box.", after=at)
        self.display.type("pitcher", delay_ms=20)
        self.wait_for_speech(
            "notification 「pitcher」を呼び出しました。投手、ミート 1、パワー 2、走力 3、守備力 4.",
            after=here)

    def test_a_report_is_spoken_once_with_the_focus_in_the_output_box(self):
        at = self.start_at_first_count(template="一行の報告 [m2]\n")
        # From the first count to the output box: six more boxes, 計算, the name box, the
        # selector.
        self.display.key(*["Tab"] * 10)
        here = self.wait_for_speech("計算結果 text.", after=at)
        self.display.key("alt+r")
        report = self.wait_for_speech("一行の報告 0", after=here, whole=False)
        self.assertEqual(self.spoken()[report], "notification 計算しました。\n一行の報告 0.")
        # Tab wraps to the type group: whatever 計算 made Orca say comes before it.
        self.display.key("Tab")
        moved = self.wait_for_speech("アベレージヒッター.", after=report)
        said = self.spoken()[here:moved]
        self.assertEqual(len([p for p in said if "一行の報告" in p]), 1, f"once: {said}")


    def test_a_freshly_opened_planners_boxes_are_spoken_by_name_on_the_first_tab_pass(self):
        at = self.start_at_first_count()
        self.display.key("alt+g")
        here = self.wait_for_speech("目標のミート text.", after=at)
        for name in ["目標のパワー", "目標の走力", "目標の守備力", "打の上限", "走の上限", "守の上限"]:
            self.display.key("Tab")
            here = self.wait_for_speech(f"{name} text.", after=here + 1)


if __name__ == "__main__":
    main()
