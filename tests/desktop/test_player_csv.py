"""The player list's CSV commands as a user meets them: CSV に書き出す(&E)... and CSV から読み込む
(&I)... open Qt's own file dialog (under a plain window manager the program has no other); the
user types the file's path into its name box (ファイル名(&N)), picks the file type with the
keyboard (the type box has no letter: Tab from the name box reaches it, Down chooses the next
type) and presses Enter. An export writes the rows shown, in the order shown, in the chosen
encoding; an import asks about the rows it cannot read and the names already stored, and the
roster file at close holds exactly what was chosen, or is left byte for byte."""

import os

from desktop import DesktopTestCase, main, sjis, wait_until
from test_player_list import LIST_TITLE, TOTAL_HEAD

EXPORT_TITLE = r"^CSV に書き出す$"
IMPORT_TITLE = r"^CSV から読み込む$"
BOM = b"\xef\xbb\xbf"
HEADER = "名前,タイプ,ミ,パ,走,守"


def lines(*texts):
    """Roster bytes: each text as CP932 followed by CR LF; bytes pass as they are."""
    return b"".join((t if isinstance(t, bytes) else sjis(t)) + b"\r\n" for t in texts)


def csv_text(*records):
    return "".join(record + "\r\n" for record in (HEADER,) + records)


# File order differs from the order by 計 (Ann 9, 山田,太郎 10, 鈴木 26, 田中 80, ｶﾀｶﾅ 140), and
# so does the order of the two rows the filter 田 keeps. The comment line is no player.
EXPORT_ROSTER = lines("鈴木=3 5 6 7 8", "田中=4 20 20 20 20", "; 控え", "山田,太郎=2 1 2 3 4",
                      "ｶﾀｶﾅ=1 40 30 50 20", "Ann=5 9 0 0 0")

# Lines a read must leave byte for byte: a comment, an empty line, trailing blanks and a name
# of two bytes that are no CP932 character.
YAMADA = "山田=2 1 2 3 4"
IMPORT_ROSTER = lines("鈴木=3 5 6 7 8  ", "; 控え選手", "", YAMADA, b"\xfd\xfe=4 4 4 4 4",
                      "Ann=1 9 9 9 9")
# Three good rows (a type by name, a stored name, a name with a blank) and, on line 3, a row
# whose type is neither 1-5 nor a type's name. Written as the program writes its own files.
IMPORT_CSV = BOM + csv_text("高橋,投手,70,60,50,40", "Bad,9,1,2,3,4", "山田,4,11,12,13,14",
                            "小林 優,1,5,5,5,5").encode("utf-8")
PROBLEM = "\n読み込めない行が 1 行あります。\n3 行目: タイプは 1 から 5 の数字かタイプの名前にしてください\n"
PROBLEM_BUTTONS = "\n正しい 3 行だけ読み込む(G)   何も読み込まない(N)   \n"
STORED = "\n「山田」は名簿にすでにあります。\n"
ADDED = lines("高橋=5 70 60 50 40", "小林 優=1 5 5 5 5")


class PlayerCsvTest(DesktopTestCase):
    # --- Driving the list and its dialogs ---------------------------------------------------

    def open_list(self, roster):
        program = self.program()
        program.write_bytes("tolvek.txt", roster)
        program.start()
        program.wait_for_main_window()
        self.display.key("alt+l")
        return program, program.wait_for_window(LIST_TITLE)

    def sort_by_total(self, window):
        self.display.activate(window)
        x, y, _, _ = self.display.geometry(window)
        self.display.click(x + TOTAL_HEAD[0], y + TOTAL_HEAD[1])  # 計, ascending

    def activate_unless_asked(self, program, window):
        """Activates the window, which cannot become active while a question is open."""
        self.display.run(["xdotool", "windowactivate", str(window)], check=False)
        came = wait_until(lambda: "a message box" if program.has_box() else
                          "the window" if self.display.active_window() == window else None,
                          "the window to become active")
        self.assertEqual(came, "the window")

    def open_dialog(self, program, window, keys, title):
        """Presses the list's button by its letter and returns the file dialog. A message box
        that came instead (or stayed open) fails at once rather than after a long wait."""
        self.activate_unless_asked(program, window)
        self.display.key(keys)
        came = wait_until(lambda: "a message box" if program.has_box() else
                          "the dialog" if self.display.windows(title, pid=program.process.pid)
                          else None, f"a window titled {title}")
        self.assertEqual(came, "the dialog")
        return program.wait_for_window(title)

    def give_path(self, path):
        """Types the path into the name box; Japanese has no keys, so it is pasted."""
        self.display.key("alt+n", "ctrl+a")
        self.display.paste(path)

    def export(self, program, window, typed, keys_for_type=()):
        """CSV に書き出す with `typed` as the file name; `keys_for_type` change the file type
        from the name box. Returns once the dialog has closed."""
        dialog = self.open_dialog(program, window, "alt+e", EXPORT_TITLE)
        self.give_path(typed)
        self.display.key(*keys_for_type, "Return")
        wait_until(lambda: program.window_gone(dialog, EXPORT_TITLE), "the dialog to close")

    def written(self, path):
        # The file is written under another name and renamed: once there, it is complete.
        wait_until(lambda: os.path.exists(path), f"{path} to be written")
        with open(path, "rb") as f:
            return f.read()

    def start_import(self, program, window, path):
        dialog = self.open_dialog(program, window, "alt+i", IMPORT_TITLE)
        self.give_path(path)
        self.display.key("Return")
        wait_until(lambda: program.window_gone(dialog, IMPORT_TITLE), "the dialog to close")

    def answer(self, program, expected_text, keys):
        """Waits for the next question, checks that it says `expected_text`, and answers it."""
        box = program.wait_for_box()
        text = program.box_text(box)
        for part in expected_text:
            self.assertIn(part, text)
        self.display.key(keys)
        wait_until(lambda: program.box_gone(box), "the question to close")

    def closed_roster(self, program):
        self.assertFalse(program.has_box(), "a question is still open")
        self.assertEqual(program.quit(), 0)
        return program.read_bytes("tolvek.txt")

    # --- Export -----------------------------------------------------------------------------

    def test_shift_jis_chosen_by_keys_writes_the_sorted_rows_in_cp932(self):
        program, window = self.open_list(EXPORT_ROSTER)
        self.sort_by_total(window)
        path = program.path("書き出し 全員.csv")
        # Tab: from the name box to the file type box; Down: its second type, Shift-JIS.
        self.export(program, window, path, keys_for_type=("Tab", "Down"))
        self.assertEqual(
            self.written(path),
            sjis(csv_text("Ann,投手,9,0,0,0", '"山田,太郎",スラッガー,1,2,3,4',
                          "鈴木,スピードスター,5,6,7,8", "田中,守備職人,20,20,20,20",
                          "ｶﾀｶﾅ,アベレージヒッター,40,30,50,20")))

    def test_the_default_type_writes_the_filtered_rows_in_utf8_with_a_byte_order_mark(self):
        program, window = self.open_list(EXPORT_ROSTER)
        self.sort_by_total(window)
        self.display.key("alt+f")
        self.display.paste("田")
        # Typed without an extension: the dialog adds the file type's .csv.
        self.export(program, window, program.path("田 の選手"))
        self.assertEqual(
            self.written(program.path("田 の選手.csv")),
            BOM + csv_text('"山田,太郎",スラッガー,1,2,3,4', "田中,守備職人,20,20,20,20")
            .encode("utf-8"))

    # --- Import -----------------------------------------------------------------------------

    def read_good_rows(self, stored_answer, done):
        """Reads IMPORT_CSV: the good rows, then `stored_answer` for the stored name; returns
        the roster file at close."""
        program, window = self.open_list(IMPORT_ROSTER)
        path = program.path("読み込み 選手.csv")
        program.write_bytes(os.path.basename(path), IMPORT_CSV)
        self.start_import(program, window, path)
        self.answer(program, (PROBLEM, PROBLEM_BUTTONS), "alt+g")
        self.answer(program, (STORED, "\n上書きする(O)   飛ばす(S)   キャンセル   \n"),
                    stored_answer)
        self.answer(program, (done,), "Return")
        return self.closed_roster(program)

    def test_skip_adds_the_new_players_after_the_roster_and_leaves_the_stored_one(self):
        self.assertEqual(
            self.read_good_rows("alt+s", "\n2 人を追加し、0 人を上書きしました。\n"),
            IMPORT_ROSTER + ADDED)

    def test_overwrite_replaces_the_stored_player_in_its_place(self):
        self.assertEqual(
            self.read_good_rows("alt+o", "\n2 人を追加し、1 人を上書きしました。\n"),
            IMPORT_ROSTER.replace(lines(YAMADA), lines("山田=4 11 12 13 14")) + ADDED)

    def test_reading_nothing_leaves_the_roster_byte_for_byte(self):
        # 何も読み込まない by its letter, by Escape, and by Enter: it is the default answer.
        program, window = self.open_list(IMPORT_ROSTER)
        path = program.path("読み込み 選手.csv")
        program.write_bytes(os.path.basename(path), IMPORT_CSV)
        for keys in ("alt+n", "Escape", "Return"):
            with self.subTest(keys=keys):
                self.start_import(program, window, path)
                self.answer(program, (PROBLEM, PROBLEM_BUTTONS), keys)
                # Nothing follows: the next command opens its dialog, not a question.
                self.open_dialog(program, window, "alt+i", IMPORT_TITLE)
                self.display.key("Escape")
                wait_until(lambda: not self.display.windows(
                    IMPORT_TITLE, pid=program.process.pid), "the dialog to close")
        self.assertEqual(self.closed_roster(program), IMPORT_ROSTER)


if __name__ == "__main__":
    main()
