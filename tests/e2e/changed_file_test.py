#!/usr/bin/env python3
"""The editor's save never replaces what it did not load, on real processes in tmux: a campaign
changed on disk while it is edited (quibchl set, a copy over it, another editor's save, a new
file made under a new campaign's name), on both save paths (a copy renamed over it, a rewrite in
place for a file with a second name or a folder the user may not write to, as nobody when run as
root), and while the save is under way (its copy's flush slowed by strace): the file is left as
it is, the edits go to camp.chl.save, the menu says so, and only the S right after that line
replaces the file.

Usage: changed_file_test.py QUIBCHL QUIBTASK
"""

import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest.campaign import default_campaign, varied_campaign  # noqa: E402
from quibtest.folder import FolderCase  # noqa: E402
from quibtest import suite  # noqa: E402
from quibtest.layout import get_slot, password, set_slot  # noqa: E402
from quibtest import key_scripts as keys  # noqa: E402

QUIBCHL = None
QUIBTASK = None
CAMP = "camp.chl"
COPY = "camp.chl.save"
WARNING = "    camp.chl changed since opened: edits kept in camp.chl.save; S replaces it"


def menu_shown(screen):
    return screen[22].startswith("    Enter Option :") and "Current Mission" in screen[23]


def points_edited(image, mission, points):
    """image with mission's points (slot 49) at points."""
    image = bytearray(image)
    set_slot(image, mission, 49, points)
    return bytes(image)


def password_of(image, mission):
    return bytes(image[password(mission):password(mission) + 8])


class ChangedFileTest(FolderCase):
    folder_prefix = "quibchanged-"

    def start(self, name=CAMP, prefix=(), before=()):
        term = self.terminal([*before, *prefix, QUIBTASK, name])
        term.wait_for(menu_shown, timeout=10)
        return term

    def chl(self, *args, prefix=()):
        return self.run_program(QUIBCHL, *args, prefix=prefix)

    def set_password_by_quibchl(self, prefix=()):
        status, _, err = self.chl("set", CAMP, "--mission", "2", "Password=SETBYCHL",
                                  prefix=prefix)
        self.assertEqual(status, 0, err)

    def assert_warned_then_replaced(self, term, theirs, edited, warning=WARNING):
        """S: the warning, the file as the other program left it, the edits beside it; S
        again: the file replaced and the editor ended."""
        screen = term.press(["'S'"])
        self.assertEqual(screen[21], warning)
        self.assert_file(CAMP, theirs)
        self.assert_file(COPY, edited)
        term.press(["'S'"], settle=False)
        self.assertEqual(term.wait_exit(), 0)
        self.assert_file(CAMP, edited)

    def test_quibchl_set_while_the_editor_runs_is_not_overwritten(self):
        # A second name makes both programs rewrite the file in place: the file changes under
        # the editor. With one name quibchl renames a new file over it, which the editor
        # refuses as another file (nothing written, nothing to replace it with S).
        for linked in (True, False):
            with self.subTest(linked=linked):
                for name in self.listdir():
                    os.remove(self.path(name))
                self.put(CAMP, default_campaign())
                if linked:
                    os.link(self.path(CAMP), self.path("other.chl"))
                term = self.start()
                term.press(keys.EDIT_POINTS)
                self.set_password_by_quibchl()
                theirs = self.get(CAMP)
                self.assertEqual(password_of(theirs, 2), b"SETBYCHL")
                if linked:
                    self.assert_warned_then_replaced(term, theirs,
                                                     points_edited(default_campaign(), 1, 1000))
                    self.assertEqual(os.stat(self.path(CAMP)).st_ino,
                                     os.stat(self.path("other.chl")).st_ino)
                else:
                    screen = term.press(["'S'"])
                    self.assertEqual(screen[21], "    'camp.chl' now leads to another file; "
                                                 "nothing written (move that away first)")
                    self.assert_file(CAMP, theirs)
                    term.press(["'Q'"], settle=False)
                    self.assertEqual(term.wait_exit(), 0)
                term.close()

    def test_a_copy_over_the_file_keeping_its_inode_is_not_overwritten(self):
        older = varied_campaign(3)
        self.put(CAMP, default_campaign())
        self.put("older.chl", older)
        term = self.start()
        inode = os.stat(self.path(CAMP)).st_ino
        term.press(keys.EDIT_POINTS)
        self.assertEqual(subprocess.run(["cp", "older.chl", CAMP], cwd=self.dir).returncode, 0)
        self.assertEqual(os.stat(self.path(CAMP)).st_ino, inode)
        self.assert_warned_then_replaced(term, older, points_edited(default_campaign(), 1, 1000))

    def test_a_folder_the_user_may_not_write_keeps_the_file_and_says_why_nothing_is_kept(self):
        # Rewritten in place (no copy can be made beside it), as nobody when run as root.
        prefix = self.as_unprivileged()
        self.put(CAMP, default_campaign(), mode=0o666)
        if prefix:
            os.chown(self.path(CAMP), 65534, 65534)
        os.chmod(self.dir, 0o755 if prefix else 0o555)
        self.addCleanup(os.chmod, self.dir, 0o700)
        term = self.start(prefix=prefix)
        term.press(keys.EDIT_POINTS)
        self.set_password_by_quibchl(prefix=prefix)
        theirs = self.get(CAMP)
        self.assertEqual(password_of(theirs, 2), b"SETBYCHL")
        screen = term.press(["'S'"])
        # Too long for the row: its middle gives way, its start and end stay.
        self.assertTrue(screen[21].startswith("    camp.chl changed since opened; the u..."),
                        screen[21])
        self.assertTrue(screen[21].endswith("(error 13); S replaces it"), screen[21])
        self.assert_file(CAMP, theirs)
        self.assertEqual(self.listdir(), [CAMP])
        term.press(["'S'"], settle=False)
        self.assertEqual(term.wait_exit(), 0)
        self.assert_file(CAMP, points_edited(default_campaign(), 1, 1000))

    def test_two_editors_on_a_linked_file_the_second_save_sees_the_first(self):
        self.put(CAMP, default_campaign())
        os.link(self.path(CAMP), self.path("other.chl"))
        first = self.start()
        second = self.start("other.chl")
        first.press(keys.EDIT_POINTS)
        second.press(keys.MISSION_2 + keys.EDIT_POINTS)
        first.press(["'S'"], settle=False)
        self.assertEqual(first.wait_exit(), 0)
        saved = points_edited(default_campaign(), 1, 1000)
        self.assert_file(CAMP, saved)
        screen = second.press(["'S'"])
        self.assertEqual(screen[21], "    other.chl changed since opened: edits kept in "
                                     "other.chl.save; S replaces it")
        self.assert_file("other.chl", saved)
        # Mission 2's points stepped up once from their default.
        self.assert_file("other.chl.save", points_edited(
            default_campaign(), 2, get_slot(default_campaign(), 2, 49) + 250))
        second.press(["'Q'"], settle=False)
        self.assertEqual(second.wait_exit(), 0)
        self.assert_file(CAMP, saved)

    def test_a_file_made_under_a_new_campaigns_name_is_not_overwritten(self):
        term = self.start()
        self.assertEqual(term.screen()[21], "    camp.chl is a new file: S creates it")
        term.press(keys.EDIT_POINTS)
        status, _, err = self.chl("new", CAMP)
        self.assertEqual(status, 0, err)
        theirs = self.get(CAMP)
        self.assert_warned_then_replaced(term, theirs, points_edited(default_campaign(), 1, 1000))

    def test_a_change_while_the_copy_is_flushed_is_seen(self):
        # The save's first fsync, its copy's, slowed by 2 s: the file changes meanwhile.
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed: a flush cannot be slowed")
        self.put(CAMP, default_campaign())
        # A sanitizer build's leak check cannot run traced.
        leaks_off = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        term = self.start(before=("env", "ASAN_OPTIONS=" + leaks_off,
                                  "strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync",
                                  "-e", "inject=fsync:delay_enter=2000000:when=1"))
        term.press(keys.EDIT_POINTS)
        term.send_text("S")
        deadline = time.monotonic() + 5
        while not any(n.startswith(".quibtask-save.") for n in self.listdir()):
            self.assertLess(time.monotonic(), deadline, "the save made no copy")
            time.sleep(0.02)
        # Written over in place, as a program that keeps the inode writes.
        theirs = varied_campaign(5)
        with open(self.path(CAMP), "r+b") as f:
            f.write(theirs)
        term.wait_for(lambda screen: screen[21] == WARNING, timeout=10)
        self.assert_file(CAMP, theirs)
        self.assert_file(COPY, points_edited(default_campaign(), 1, 1000))
        self.assertEqual(self.listdir(), [CAMP, COPY])
        term.press(["'Q'"], settle=False)
        self.assertEqual(term.wait_exit(), 0)


if __name__ == "__main__":
    QUIBCHL = os.path.abspath(sys.argv.pop(1))
    QUIBTASK = os.path.abspath(sys.argv.pop(1))
    suite.main()
