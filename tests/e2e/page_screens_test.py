"""The web edition's editor against the terminal editor: every walk of the shared key
scripts (quibtest.key_scripts) typed into quibtask in tmux at 80x25 and into the page, the
screen and the cursor compared cell for cell after every key, on every screen; then S in both,
and the page's download compared byte for byte with the file quibtask saved. Q and Esc leave
both without a save.

Usage: page_screens_test.py QUIBTASK QUIBCHL QUIBPATCH PAGE
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest.campaign import default_campaign  # noqa: E402
from quibtest.key_scripts import SCRIPTS  # noqa: E402
from quibtest import web_case  # noqa: E402
from quibtest.web_case import WebCase, menu_shown  # noqa: E402
from text_screens_test import loaded_file  # noqa: E402

CAMP = "camp.chl"
# The campaign each walk starts on: the text walks on one with small letters, high bytes and
# long team names; the option walks on the default one, whose values lie in their ranges.
STARTS = {"general_options": default_campaign, "weapons": default_campaign}


class WalkTest(WebCase):
    def walk(self, name):
        start = bytes(STARTS.get(name, loaded_file)())
        self.open_site()
        self.open_file(CAMP, start)
        term = self.start_terminal(CAMP)
        self.type_both(term, SCRIPTS[name], name)
        saved = self.save_both(term, CAMP)
        if name != "main_menu_and_mission":    # the current mission is not stored
            self.assertNotEqual(saved, start, "the walk edited nothing")


for _name in SCRIPTS:
    setattr(WalkTest, "test_" + _name, lambda self, n=_name: self.walk(n))


class OnScreenKeysTest(WebCase):
    """The row of keys a browser may keep for itself gives what the keyboard's keys give: each
    clicked on the page beside the same key typed into the terminal editor, on the screens
    where it acts (the team's Alt+N and Alt+M, the congratulations' Alt+B, PgDn leaving a text
    screen, Esc leaving one, the special keys at the mission texts' prompt, the function keys
    on the general options)."""

    CLICKS = [("'2'", None), ("M-n", "M-n"), ("'crew'", None), ("Enter", None),
              ("M-m", "M-m"), ("Enter", None), ("PageDown", "PgDn"), ("'1'", None),
              ("Home", "Home"), ("End", "End"), ("IC", "Ins"), ("DC", "Del"), ("F1", "F1"),
              ("PageUp", "PgUp"), ("Escape", "Esc"),
              # The congratulations' tenth line by Alt+B, left by PgDn; the general options'
              # keys A..D as F7..F10 give them (0 and their scan codes 65..68).
              ("'5'", None), ("M-b", "M-b"), ("'x'", None), ("Enter", None),
              ("PageDown", "PgDn"), ("'3'", None)] + [
              (f, f) for f in ("F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10")] + [
              ("Escape", "Esc")]

    def test_each_key_clicked_is_the_key_typed(self):
        self.open_site()
        self.open_file(CAMP, bytes(loaded_file()))
        term = self.start_terminal(CAMP)
        self.assert_same(term, "at the start")
        for typed, clicked in self.CLICKS:
            if clicked is None:
                self.type_both(term, [typed], typed)
                continue
            term.send_key(typed)
            draws = self.page.draws()
            self.page.click(selector='button.key[data-key="%s"]' % clicked)
            self.page.wait_element("screen", attr="data-frames", above=draws)
            self.assert_same(term, "after the on-screen %s" % clicked)


class LeaveTest(WebCase):
    def test_quit_keys_leave_without_a_download(self):
        for key in ("'q'", "'Q'", "Escape"):
            with self.subTest(key=key):
                self.new_page()
                self.open_site()
                self.open_file(CAMP, bytes(default_campaign()))
                self.page.press(["'6'", "Up", "Enter"])
                self.page.press([key], settle=False)
                self.page.wait_view("start")
                self.page.wait_stable()
                self.assertEqual(self.page.downloads(0), [])


if __name__ == "__main__":
    web_case.main()
