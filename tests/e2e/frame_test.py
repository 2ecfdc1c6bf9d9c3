"""The editor's frame in a real terminal (tmux, 80x25): the main menu on a missing file, the
mission changed with the real arrow keys, save and quit, the terminal given back after every
way out, the too-small terminal and resizes, and file bytes shown as PC glyphs, never obeyed.

Usage: frame_test.py QUIBTASK
"""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest.campaign import default_campaign  # noqa: E402
from quibtest.folder import FolderCase  # noqa: E402
from quibtest.layout import mission_text, password, set_slot  # noqa: E402
from quibtest.system import WINDOWS, posix_only  # noqa: E402
from quibtest import key_scripts as keys, pseudo_terminal, suite  # noqa: E402

QUIBTASK = None
CAMP = "camp.chl"

# The main menu of a new campaign, as it must stand on the screen.
MAIN_MENU = [""] * 25
for _column, _row, _text in [
        (30, 1, "Quibstrike"), (26, 2, "Custom Challenge Mode Editor"),
        (29, 5, "1. Edit Level Texts"), (29, 7, "2. Edit Computer Team Details"),
        (29, 9, "3. Edit General Options"), (29, 11, "4. Edit Weapons"),
        (29, 13, "5. Edit Congrations Screen"), (29, 15, "6. Change Mission"),
        (29, 18, "S. Save & Quit"), (29, 20, "Q. Quit"), (5, 23, "Enter Option :"),
        (31, 24, "Current Mission : 1")]:
    MAIN_MENU[_row - 1] = " " * (_column - 1) + _text
PROMPT = (20, 23)
# The first main menu on a file that does not exist says so on its message row.
NEW_FILE_MENU = list(MAIN_MENU)
NEW_FILE_MENU[21] = "    camp.chl is a new file: S creates it"


def menu_shown(screen):
    return screen[22].startswith("    Enter Option :") and "Current Mission" in screen[23]


class FrameTest(FolderCase):
    folder_prefix = "quibframe-"

    def start(self, **options):
        return self.terminal([QUIBTASK, CAMP], **options)

    def assert_given_back(self, term):
        self.assertEqual(term.stty_after, term.stty_before)
        self.assertEqual(term.modes()["alternate_on"], 0)
        self.assertEqual(term.modes()["cursor_flag"], 1)

    def test_missing_file_shows_the_main_menu_and_quit_leaves_no_file(self):
        term = self.start()
        self.assertEqual(term.wait_for(menu_shown), NEW_FILE_MENU)
        self.assertEqual(term.cursor(), PROMPT)
        modes = term.modes()
        # A Windows console program draws into a screen buffer of its own, which Wine shows in
        # the pane's normal screen.
        self.assertEqual((modes["alternate_on"], modes["cursor_flag"]), (0 if WINDOWS else 1, 1))
        term.send_text("q")
        self.assertEqual(term.wait_exit(), 0)
        self.assertFalse(os.path.exists(self.path(CAMP)))
        self.assert_given_back(term)

    def test_arrow_keys_change_the_mission_and_save_writes_the_campaign(self):
        term = self.start()
        term.wait_for(menu_shown)
        screen = term.press(["'6'", "Down"])
        self.assertEqual(screen[23], " " * 30 + "Current Mission : 25")
        self.assertEqual(term.cursor(), (51, 24))
        screen = term.press(["Up"])
        self.assertEqual(screen[23], " " * 30 + "Current Mission : 1")
        self.assertEqual(term.cursor(), (50, 24))
        term.press(["Up"])
        term.send_text("\x1bOA")  # the other cursor-key form, as in keypad mode
        screen = term.press(["Enter"])
        self.assertEqual(screen[23], " " * 30 + "Current Mission : 3")
        self.assertEqual(term.cursor(), PROMPT)

        # Mission 3's password, to show the change reached the right mission in the file.
        term.press(keys.NEW_PASSWORD_3)
        term.wait_for(menu_shown)
        term.send_text("s")
        self.assertEqual(term.wait_exit(), 0)
        self.assert_given_back(term)
        expected = default_campaign()
        expected[password(3):password(3) + 8] = b"NEWPW   "
        self.assert_file(CAMP, expected)

    @posix_only("terminal types")
    def test_save_and_quit_leave_a_cleared_screen(self):
        # A terminal type without an alternate screen keeps the last screen in view.
        for key in ("'q'", "'s'", "Escape"):
            with self.subTest(key=key):
                term = self.start(env={"TERM": "vt100"})
                term.wait_for(menu_shown)
                term.press([key], settle=False)
                self.assertEqual(term.wait_exit(), 0)
                self.assertEqual(term.screen(), [""] * 25)
                term.close()

    @posix_only("signals")
    def test_terminal_given_back_after_signals(self):
        # Killed by the signal (the shell's 128 + n), nothing saved.
        for how, status in [("SIGTERM", 143), ("SIGHUP", 129), ("C-c", 130),
                            ("SIGSEGV", 139), ("SIGABRT", 134)]:
            with self.subTest(how=how):
                term = self.start()
                term.wait_for(menu_shown)
                term.press(["'6'", "Up"])  # in the middle of something
                if how.startswith("SIG"):
                    term.signal(getattr(signal, how))
                else:
                    term.send_key(how)
                self.assertEqual(term.wait_exit(), status)
                self.assert_given_back(term)
                self.assertFalse(os.path.exists(self.path(CAMP)))
                term.close()

    @unittest.skipUnless(WINDOWS, "the signals test covers Ctrl+C on POSIX")
    def test_ctrl_c_ends_without_saving_and_gives_the_console_back(self):
        # Ended as Windows ends a program on Ctrl+C: STATUS_CONTROL_C_EXIT, of which the shell
        # sees the low byte (0x3A).
        term = self.start()
        term.wait_for(menu_shown)
        term.press(["'6'", "Up"])  # in the middle of something
        term.send_key("C-c")
        self.assertEqual(term.wait_exit(), 0x3A)
        self.assert_given_back(term)
        self.assertFalse(os.path.exists(self.path(CAMP)))

    @unittest.skipUnless(WINDOWS, "the way-out suite covers the kept edits on POSIX")
    def test_ctrl_c_after_an_edit_keeps_it_beside_the_file(self):
        # Mission 1's points stepped up once (750 + 250) and not ended: stored, so kept.
        self.put(CAMP, default_campaign())
        term = self.start()
        term.wait_for(menu_shown)
        term.press(["'3'", "'1'", "Up"])
        term.send_key("C-c")
        self.assertEqual(term.wait_exit(), 0x3A)
        self.assert_given_back(term)
        kept = default_campaign()
        set_slot(kept, 1, 49, 1000)
        self.assert_file(CAMP, default_campaign())
        self.assert_file(CAMP + ".save", kept)
        term.close()
        # The next start names the copy on the main menu's message row.
        term = self.start()
        screen = term.wait_for(menu_shown)
        self.assertEqual(screen[21], "    Unsaved edits kept in camp.chl.save: quibtask "
                                     "camp.chl.save opens them")
        term.send_text("q")
        self.assertEqual(term.wait_exit(), 0)

    @posix_only("a pseudo-terminal that closes")
    def test_input_gone_ends_without_saving(self):
        # The terminal goes away under a program that ignores hang-ups (as under nohup): its
        # reads find the end of the input, and it stops with status 1, saving nothing.
        pid, fd = pseudo_terminal.start([QUIBTASK, CAMP], self.dir, ignore_hangup=True)
        pseudo_terminal.read_until(fd, b"Current Mission : 1", time.monotonic() + 5)
        os.write(fd, b"6\x1b[A")  # mission 2, then the terminal closes mid-change
        time.sleep(0.2)
        os.close(fd)
        deadline = time.monotonic() + 5
        while True:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        if not done:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            self.fail("the editor kept running without a terminal")
        self.assertTrue(os.WIFEXITED(status), status)
        self.assertEqual(os.WEXITSTATUS(status), 1)
        self.assertFalse(os.path.exists(self.path(CAMP)))

    def test_small_terminal_asks_for_room_and_redraws_when_resized(self):
        term = self.start(columns=70, rows=20)
        screen = term.wait_for(lambda s: s[0] != "")
        # Words wrapped to the width.
        self.assertEqual(screen, ["Needs at least 80x24; the terminal is 70x20. Ctrl+C leaves; "
                                  "unsaved", "edits are kept beside the file."] + [""] * 18)
        if WINDOWS:
            self.skipTest("Wine's console in a terminal keeps the size it started with")
        term.send_text("q")  # dropped: nothing can be seen to act on
        time.sleep(0.2)  # read (and dropped) before the resize
        term.resize(80, 25)
        self.assertEqual(term.wait_for(menu_shown), NEW_FILE_MENU)
        self.assertEqual(term.cursor(), PROMPT)

        term.press(["'6'", "Up"])
        term.resize(80, 23)
        screen = term.wait_for(lambda s: s[0].startswith("Needs"))
        self.assertEqual(screen[:3], ["Needs at least 80x24; the terminal is 80x23. Ctrl+C "
                                      "leaves; unsaved edits are", "kept beside the file.", ""])
        term.resize(100, 30)  # larger: the screen at the top left, as it was
        screen = term.wait_for(lambda s: "Current Mission" in s[23])
        expected = list(NEW_FILE_MENU) + [""] * 5  # the note stays until the menu is drawn again
        expected[22] = "    Enter Option : 6"  # the echo of the option key
        expected[23] = " " * 30 + "Current Mission : 2"
        self.assertEqual(screen, expected)
        self.assertEqual(term.cursor(), (50, 24))
        term.press(["Enter"])
        term.send_text("q")
        self.assertEqual(term.wait_exit(), 0)

    def test_flow_control_keys_are_plain_keys(self):
        # Ctrl+S and Ctrl+Q are keys without a meaning, never the terminal's stop and start of
        # output: after Ctrl+S the next key still shows its screen at once. Ctrl+S again before
        # the end leaves the terminal as it was found, its flow control included.
        term = self.start()
        term.wait_for(menu_shown)
        term.send_key("C-s")
        time.sleep(0.2)
        term.send_text("1")
        screen = term.wait_for(lambda s: "Mission Header" in s[4])
        self.assertIn("Q: Quit Text Editor", screen[19])
        term.send_key("C-q")
        time.sleep(0.2)
        term.press(["'q'", "'q'"], settle=False)
        self.assertEqual(term.wait_exit(), 0)
        self.assert_given_back(term)

    def test_control_bytes_of_a_file_show_as_glyphs(self):
        image = default_campaign()
        header = b"A\x1b[2JB\x07C\x9b1m\x0d\x0a\x09\x00Z\x7f\xdb"
        base = mission_text(1)
        image[base:base + len(header)] = header
        self.put(CAMP, image)
        # By the PC chart: 0x1B a left arrow, 0x07 a bullet, 0x9B a cent sign, 0x0D a note,
        # 0x0A an inverse circle, 0x09 a circle, 0x00 blank, 0x7F a house, 0xDB a full block.
        shown = "A\u2190[2JB\u2022C\u00a21m\u266a\u25d9\u25cb Z\u2302\u2588"
        ascii_shown = "A<[2JBoCc1m??o Z?#"
        # The Windows console takes Unicode cells whatever the locale.
        langs = [("C.UTF-8", shown)] + ([] if WINDOWS else [("C", ascii_shown)])
        for lang, text in langs:
            with self.subTest(lang=lang):
                term = self.start(env={"LANG": lang})
                term.wait_for(menu_shown)
                screen = term.press(["'1'"])
                self.assertEqual(screen[0], " " * 29 + "Quibstrike")
                self.assertEqual(screen[4], " " * 6 + "Mission Header.... 1 : " + text)
                term.send_text("q")
                term.wait_for(menu_shown)
                term.send_text("q")
                self.assertEqual(term.wait_exit(), 0)
                term.close()
        self.assert_file(CAMP, image)


    def test_a_name_is_drawn_as_its_characters(self):
        # Code page 437 has ö and ß: the name shows as typed, never as its UTF-8 bytes' glyphs
        # (Gr\u251c\u2562\u251c\u0192e); 家 has no glyph and shows as one '?'.
        name = "Neue Gr\u00f6\u00dfe \u5bb6.chl"
        term = self.terminal([QUIBTASK, name], env={"LANG": "C.UTF-8"})
        screen = term.wait_for(menu_shown)
        self.assertEqual(screen[21], "    Neue Gr\u00f6\u00dfe ?.chl is a new file: S creates it")
        term.send_text("s")
        self.assertEqual(term.wait_exit(), 0)
        self.assert_file(name, default_campaign())

if __name__ == "__main__":
    QUIBTASK = os.path.abspath(sys.argv.pop(1))
    suite.main()
