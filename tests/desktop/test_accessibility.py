"""What a screen reader gets from the built program over AT-SPI, on a real X display.

Each test starts the program afresh (its own data files in a folder of its own) in a session
with the accessibility bus (desktop.module_accessibility), sends real keys with xdotool and
reads the accessibility bus exactly as a screen reader does: names, relations, states, and the
events it reacts to.
"""

import os

from desktop import TYPE_NAMES, DesktopTestCase, main, module_accessibility

# One stored player of the pitcher type (type code 5).
PITCHER_ROSTER = "pitcher=5 1 2 3 4\n"
# Tab stops from the type group to the selector: the seven number boxes, the calculate button,
# the name box.
TABS_FROM_TYPES_TO_SELECTOR = 10


def spoken_name(at, accessible):
    """The name a screen reader speaks for a control: the names of the labels it is labelled by
    when there are any (what Orca prefers), its own name otherwise."""
    labels = at.labels_of(accessible)
    if labels:
        return " ".join(label.get_name() for label in labels)
    return accessible.get_name()


class AccessibilityTest(DesktopTestCase):
    listening_to_keys = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.at = module_accessibility(cls.display)

    def start(self, roster=None):
        """The program with the built-in template, and the roster when given."""
        self.tolvek = self.program(roster=roster, template=None)
        self.at.events.clear()  # nothing of an earlier run of the program counts
        self.tolvek.start(session=self.at.session)
        self.app = self.at.application(self.tolvek)
        self.tolvek.wait_for_main_window()
        # The window has the focus once its first control reports it.
        self.at.wait_for_event("the first focus", type="focus:")
        self.at.events.clear()

    def controls(self, role):
        return self.at.descendants(self.app, role)

    def number_boxes(self):
        # The number boxes are the text fields that a caption labels.
        return [box for box in self.controls("text") if self.at.labels_of(box)]

    def type_buttons(self):
        return self.controls("radio button")

    def selector(self):
        (combo,) = self.controls("combo box")
        return combo

    def focused(self, candidates):
        focused = [c for c in candidates if self.at.has_state(c, self.at.Atspi.StateType.FOCUSED)]
        return focused[0] if len(focused) == 1 else None

    def recall_pitcher(self):
        """From the type group, Tab to the selector and type the stored player's name."""
        self.display.key(*["Tab"] * TABS_FROM_TYPES_TO_SELECTOR)
        self.at.wait(lambda: self.focused([self.selector()]), "the focus on the selector")
        self.display.type("pitcher", delay_ms=20)
        pitcher = self.type_buttons()[4]
        self.at.wait(lambda: self.at.has_state(pitcher, self.at.Atspi.StateType.CHECKED),
                     "the recall to check the pitcher type")

    # --- the tests ----------------------------------------------------------------------------

    def test_every_number_box_is_spoken_unlike_every_other(self):
        self.start()
        boxes = self.number_boxes()
        self.assertEqual(len(boxes), 9, "nine captioned number boxes")
        spoken = [spoken_name(self.at, box) for box in boxes]
        self.assertEqual(len(set(spoken)), 9, f"boxes spoken alike: {spoken}")
        for name in spoken:
            self.assertGreater(len(name), 1, f"more than the caption: {spoken}")
        totals = [name for name in spoken if name.startswith("計")]
        self.assertEqual(len(totals), 2, spoken)
        for name in totals:
            self.assertIn("合計", name, "a total says it is a total")

    def test_each_box_gives_its_whole_text_as_one_run(self):
        # A screen reader reads a box by runs of attributes; an empty run made Orca speak "4"
        # for 40 and nothing for 0.
        self.start()
        Text = self.at.Atspi.Text
        name_box = [box for box in self.controls("text") if box.get_name() == "保存用選手名"]
        boxes = self.number_boxes() + name_box
        self.assertEqual(len(boxes), 10, "nine number boxes and the name box")
        for box in boxes:
            count = Text.get_character_count(box)
            whole = Text.get_text(box, 0, count)
            self.assertGreater(count, 0, f"{box.get_name()} shows a value")
            for offset in range(count):
                _, start, end = Text.get_attribute_run(box, offset, False)
                self.assertEqual((start, end), (0, count),
                                 f"{box.get_name()} {whole!r}: the run at {offset}")

    def test_type_buttons_carry_the_full_type_names(self):
        self.start()
        names = [button.get_name() for button in self.type_buttons()]
        self.assertEqual(names, TYPE_NAMES)

    def test_tab_into_the_types_after_a_recall_lands_on_the_checked_button(self):
        self.start(PITCHER_ROSTER)
        buttons = self.type_buttons()
        self.display.key("alt+2")  # スラ takes the check and the focus
        self.at.wait(lambda: self.focused(buttons) == buttons[1], "the focus on the second type")
        self.recall_pitcher()
        self.display.key("Tab", "Tab")  # to the output box, then round to the type group
        landed = self.at.wait(lambda: self.focused(buttons), "the focus in the type group")
        self.assertEqual(landed.get_name(), buttons[4].get_name())
        self.assertTrue(self.at.has_state(landed, self.at.Atspi.StateType.CHECKED))

    def test_selector_keeps_its_name_and_shows_its_text(self):
        self.start(PITCHER_ROSTER)
        self.assertEqual(self.selector().get_name(), "選手選択")
        self.recall_pitcher()
        selector = self.selector()
        self.assertEqual(selector.get_name(), "選手選択")
        (text,) = [child for child in self.at.descendants(selector, "text")]
        self.assertEqual(self.at.text_of(text), "pitcher", "the text a screen reader reads")

    def check_focus_after_menu_command(self, key, last_change):
        self.display.key("Tab")  # from the type group to the first count
        box = self.number_boxes()[0]
        self.at.wait(lambda: self.focused([box]), "the focus on the first count")
        self.at.events.clear()
        self.display.key(key)
        # The command's last visible change: every event sent before it has arrived by then.
        self.at.wait_for_event("the command to run", type="object:text-changed:insert",
                               **last_change)
        focus = [e for e in self.at.events if e["type"] == "focus:"]
        self.assertTrue(focus, "a focus event")
        self.assertEqual((focus[-1]["role"], focus[-1]["name"]), ("text", box.get_name()),
                         f"the screen reader is left on {focus[-1]}")

    def test_calculate_from_the_menu_tells_where_the_focus_is(self):
        self.start()
        self.check_focus_after_menu_command("alt+r", {"name": "計算結果"})

    def test_clear_from_the_menu_tells_where_the_focus_is(self):
        self.start()
        self.check_focus_after_menu_command("alt+c", {"data": "選手選択"})

    def test_a_new_report_is_notified_without_moving_the_focus(self):
        self.start()
        self.display.key("Tab", "1", "2")  # 12 in the first count
        box = self.number_boxes()[0]
        self.at.wait(lambda: self.at.text_of(box) == "12", "the typed count")
        self.at.events.clear()
        self.display.key("alt+r")
        index = self.at.wait_for_event("the notification", type="object:state-changed:showing",
                                       role="notification", detail1=1)
        said = self.at.events[index]["name"]
        memo = [t for t in self.controls("text") if t.get_name() == "計算結果"][0]
        report = self.at.text_of(memo).replace("\u2029", "\n").strip()
        self.assertIn("12", report)
        self.assertEqual(said, "計算しました。\n" + report)
        self.assertTrue(self.at.has_state(box, self.at.Atspi.StateType.FOCUSED),
                        "the focus stays in the box")
        # A second report is notified again.
        self.at.events.clear()
        self.display.key("alt+r")
        self.at.wait_for_event("the second notification", type="object:state-changed:showing",
                               role="notification", detail1=1)


    def test_alt_alone_still_gives_the_keyboard_to_the_menu_bar(self):
        self.start()
        self.display.key("alt")
        self.at.wait_for_event("a menu item to take the keyboard", type="focus:",
                               role="menu item")
        box = self.number_boxes()[0]
        self.display.key("Escape", "Tab")
        self.at.wait(lambda: self.focused([box]), "Escape and Tab to reach the first count")

    # --- context menus, the template editor and the announcements ---------------------------

    def notification(self, what, name):
        """Waits for the notification that says `name`."""
        return self.at.wait_for_event(what, type="object:state-changed:showing",
                                      role="notification", detail1=1, name=name)

    def test_a_context_menu_speaks_its_items_at_once_on_every_opening(self):
        self.start(PITCHER_ROSTER)
        self.recall_pitcher()
        for opening in (1, 2, 3):
            self.at.events.clear()
            self.display.key("shift+F10")
            # Opened from the keyboard, the menu stands on its first item and says so.
            self.at.wait_for_event(f"the first item spoken on opening {opening}", type="focus:",
                                   role="menu item", name="選手を削除(D)")
            self.display.key("Down")
            self.at.wait_for_event(f"the next item spoken on opening {opening}", type="focus:",
                                   role="menu item", name="能力を上書き保存(U)")
            self.display.key("Escape")
            self.at.wait(self.no_menu_shown, f"the menu to close after opening {opening}")

    def no_menu_shown(self):
        return not [menu for menu in self.controls("popup menu")
                    if self.at.has_state(menu, self.at.Atspi.StateType.SHOWING)]

    def test_enter_in_the_placeholder_list_inserts_and_the_editor_stays_open(self):
        self.start()
        template = self.tolvek.template

        def template_bytes():
            if not os.path.exists(template):
                return None
            with open(template, "rb") as f:
                return f.read()

        before = template_bytes()
        self.display.key("shift+Tab")  # round to the output box
        self.at.wait_for_event("the focus on the output box", type="focus:", name="計算結果")
        self.display.key("shift+F10", "t")
        self.at.wait_for_event("the editor's text to take the focus", type="focus:",
                               name="テンプレート")
        self.at.events.clear()
        self.display.key("Tab", "Down", "Down", "Return")
        # The insertion is spoken: it arrives in the text, which has the focus by then.
        index = self.at.wait_for_event("the placeholder inserted", type="object:text-changed:insert",
                                       name="テンプレート")
        self.assertIn(self.at.events[index]["data"], ("[name]", "[type]", "[bat]"))
        focus = [e for e in self.at.events[:index] if e["type"] == "focus:"]
        self.assertTrue(focus and focus[-1]["name"] == "テンプレート",
                        f"the focus moves to the text before the insertion: {focus}")
        dialogs = [d for d in self.at.descendants(self.app, "dialog")
                   if d.get_name() == "テンプレートの編集"]
        self.assertTrue(dialogs and self.at.has_state(dialogs[0], self.at.Atspi.StateType.SHOWING),
                        "the editor is still open")
        self.assertEqual(template_bytes(), before, "nothing written")
        self.display.key("Escape")
        self.at.wait_for_event("the focus back in the output box", type="focus:", name="計算結果")

    def test_recall_overwrite_delete_and_clear_are_announced(self):
        self.start(PITCHER_ROSTER)
        self.recall_pitcher()
        self.notification("the recall announced",
                          "「pitcher」を呼び出しました。投手、ミート 1、パワー 2、走力 3、守備力 4")
        self.display.key("shift+F10", "u")
        self.notification("the overwrite announced", "「pitcher」の能力を上書き保存しました。")
        if not self.listening_to_keys:
            # While a listener takes every key first, the question (a message box opened from
            # the menu) has not answered its keys here; that is left to its own test.
            self.display.key("shift+F10", "d")
            self.at.wait_for_event("the question", type="focus:", role="push button")
            self.display.key("alt+y")
            self.notification("the deletion announced", "「pitcher」を名簿から削除しました。")
        self.display.key("alt+c")
        self.notification("the clear announced", "クリアしました。")

    def test_a_report_in_the_focused_output_box_is_notified_once(self):
        # A screen reader does not speak the text 計算 inserts into the focused output box (it
        # speaks insertions after typing, a paste or a Ctrl key): the notification says it.
        self.start()
        self.display.key("shift+Tab")  # round to the output box
        self.at.wait_for_event("the focus on the output box", type="focus:", name="計算結果")
        self.at.events.clear()
        self.display.key("alt+r")
        self.at.wait_for_event("the report inserted", type="object:text-changed:insert",
                               name="計算結果")
        # Events arrive in order: once Clear's notification is here, a report's would be too.
        self.display.key("alt+c")
        self.notification("the clear announced", "クリアしました。")
        said = [e["name"] for e in self.at.events
                if e["type"] == "object:state-changed:showing" and e["role"] == "notification"
                and e["detail1"] == 1]
        self.assertEqual(len(said), 2, said)
        self.assertTrue(said[0].startswith("計算しました。\n"), said)
        self.assertEqual(said[1], "クリアしました。")

    def test_the_player_list_is_a_frame_that_escape_closes(self):
        self.start(PITCHER_ROSTER)
        self.display.key("alt+l")
        self.at.wait_for_event("the focus on the filter", type="focus:", name="名前で絞り込み")
        windows = [self.app.get_child_at_index(i) for i in range(self.app.get_child_count())]
        (listed,) = [w for w in windows if w.get_name() == "選手一覧"]
        self.assertEqual(listed.get_role_name(), "frame")
        self.display.key("Escape")
        self.at.wait(lambda: not self.at.has_state(listed, self.at.Atspi.StateType.SHOWING),
                     "Escape to close the list")

class KeyListeningTest(AccessibilityTest):
    """Everything again while a listener takes every key first, as a screen reader does: Qt
    then holds each key back until the listener has seen it and posts it again."""

    listening_to_keys = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.at.listen_to_keys()

    @classmethod
    def tearDownClass(cls):
        cls.at.stop_listening_to_keys()

    def test_keys_after_a_menu_command_go_where_the_focus_is(self):
        self.start()
        self.display.key("Tab")
        box = self.number_boxes()[0]
        self.at.wait(lambda: self.focused([box]), "the focus on the first count")
        # After Tab the box's 0 is selected, so 5 replaces it; Clear leaves the caret after 0.
        steps = (("alt+r", {"name": "計算結果"}, "5"), ("alt+c", {"data": "選手選択"}, "05"))
        for command, last_change, expected in steps:
            self.at.events.clear()
            self.display.key(command)
            self.at.wait_for_event(f"{command} to run", type="object:text-changed:insert",
                                   **last_change)
            before = self.at.text_of(box)
            self.display.key("5")
            # The 5 goes either into the box or into the menu bar, which then has the focus.
            menu_bar = self.controls("menu bar")[0]
            self.at.wait(lambda: self.at.text_of(box) != before
                         or self.at.has_state(menu_bar, self.at.Atspi.StateType.FOCUSED),
                         f"the 5 typed after {command} to arrive")
            self.assertFalse(self.at.has_state(menu_bar, self.at.Atspi.StateType.FOCUSED),
                             f"the menu bar took the keyboard after {command}")
            self.at.wait(lambda: self.at.text_of(box) == expected, f"{expected} in the box")
            self.assertTrue(self.at.has_state(box, self.at.Atspi.StateType.FOCUSED))
        self.assertTrue(self.at.keys_seen, "the keys went through the listener")

    def test_a_type_chosen_with_alt_leaves_the_keyboard_in_the_window(self):
        self.start()
        buttons = self.type_buttons()
        self.display.key("alt+3")
        self.at.wait(lambda: self.at.has_state(buttons[2], self.at.Atspi.StateType.CHECKED),
                     "Alt+3 to check the third type")
        self.display.key("Tab")
        box = self.number_boxes()[0]
        menu_bar = self.controls("menu bar")[0]
        self.at.wait(lambda: self.focused([box, menu_bar]), "the focus on the box or the menu")
        self.assertTrue(self.focused([box]), "Tab after Alt+3 goes on to the first count, "
                        "not into the menu bar")

if __name__ == "__main__":
    main()
