#!/usr/bin/env python3
"""What a save or a write by quibchl promises about the file, checked on real processes: the
same file as output and input, a file-size limit, read-only for root too, owner, hard links
and attributes kept, a link planted while the editor runs, names escaped in error lines.

Usage: file_safety_test.py QUIBCHL QUIBTASK
"""

import errno
import os
import shutil
import sys
import unittest

from quibtest.folder import FolderCase, random_bytes
from quibtest.layout import CHL_SIZE, EXE_SIZE

QUIBCHL = None
QUIBTASK = None


def menu_shown(screen):
    return screen[22].startswith("    Enter Option :") and "Current Mission" in screen[23]


class FileSafetyTest(FolderCase):
    folder_prefix = "quibsafe-"

    def chl(self, *args, prefix=()):
        return self.run_program(QUIBCHL, *args, prefix=prefix)

    def limited(self, blocks, *argv):
        """argv under a file-size limit of blocks of 512 bytes (sh's ulimit -f)."""
        return ("sh", "-c", 'ulimit -f %d; exec "$@"' % blocks, "sh", *argv)

    def test_an_output_that_is_an_input_is_refused(self):
        exe = random_bytes(EXE_SIZE, 1)
        self.put("g.exe", exe)
        os.link(self.path("g.exe"), self.path("h.exe"))
        os.symlink("g.exe", self.path("l.exe"))
        for output in ["g.exe", "./g.exe", "h.exe", "l.exe"]:
            with self.subTest(output=output):
                self.assertEqual(
                    self.chl("extract", "--force", "--as-is", "g.exe", output),
                    (1, b"", b"quibchl: '%s' is the same file as the input 'g.exe'; nothing "
                             b"was written\n" % output.encode()))
                self.assertEqual(self.get("g.exe"), exe)
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        self.put("camp.json", self.chl("export", "camp.chl")[1])
        status, out, err = self.chl("import", "--force", "camp.json", "camp.json")
        self.assertEqual((status, out), (1, b""))
        self.assertIn(b"the same file as the input", err)

    def test_a_file_size_limit_fails_the_write_and_leaves_no_temporary(self):
        # 10 blocks: 5120 bytes, less than a campaign. SIGXFSZ would end quibchl mid-write.
        status, out, err = self.run_program(*self.limited(10, QUIBCHL, "new", "camp.chl"))
        self.assertEqual((status, out), (errno.EFBIG, b""))
        self.assertEqual(err, b"quibchl: cannot write the new copy of 'camp.chl': File too large "
                              b"(error 27)\n")
        self.assertEqual(self.listdir(), [])
        # A hard-linked file is rewritten in place: its old bytes or the new, never a mix.
        old = random_bytes(CHL_SIZE, 2)
        self.put("camp.chl", old)
        os.link(self.path("camp.chl"), self.path("game.chl"))
        status, _, err = self.run_program(
            *self.limited(10, QUIBCHL, "new", "--force", "camp.chl"))
        self.assertEqual(status, errno.EFBIG, err)
        self.assertEqual(err, b"quibchl: cannot write 'camp.chl': File too large (error 27)\n")
        self.assertEqual(self.get("camp.chl"), old)
        self.assertEqual(self.get("game.chl"), old)
        self.assertEqual(self.listdir(), ["camp.chl", "game.chl"])

    def test_a_file_with_no_write_bit_is_refused_whoever_runs_the_program(self):
        # Run as whoever runs the tests, root included: no privilege makes the file writable.
        old = random_bytes(CHL_SIZE, 3)
        self.put("camp.chl", old, 0o444)
        self.assertEqual(self.chl("new", "--force", "camp.chl"),
                         (13, b"", b"quibchl: cannot open 'camp.chl' for writing: Permission "
                                   b"denied (error 13)\n"))
        self.assertEqual(self.run_program(QUIBTASK, "camp.chl"),
                         (103, b"", b"quibtask: cannot open 'camp.chl' for reading and writing: "
                                    b"Permission denied (error 103)\n"))
        self.assertEqual(self.get("camp.chl"), old)
        self.assertEqual(os.stat(self.path("camp.chl")).st_mode & 0o7777, 0o444)

    def test_force_keeps_owner_hard_links_and_attributes(self):
        if os.geteuid() != 0:
            self.skipTest("giving a file to another user needs root")
        self.put("camp.chl", random_bytes(CHL_SIZE, 4), 0o640)
        os.chown(self.path("camp.chl"), 65534, 65534)
        try:
            os.setxattr(self.path("camp.chl"), "user.origin", b"qb")
        except OSError as error:
            self.skipTest("no extended attributes here: %s" % error)
        for linked in (False, True):
            with self.subTest(linked=linked):
                if linked:
                    os.link(self.path("camp.chl"), self.path("game.chl"))
                for command in (["new", "--force", "camp.chl"],
                                ["extract", "--force", "--as-is", "qbst.exe", "camp.chl"]):
                    self.put("qbst.exe", random_bytes(EXE_SIZE, 5))
                    self.assertEqual(self.chl(*command), (0, b"", b""))
                    st = os.stat(self.path("camp.chl"))
                    self.assertEqual((st.st_uid, st.st_gid, st.st_mode & 0o7777),
                                     (65534, 65534, 0o640))
                    self.assertEqual(os.getxattr(self.path("camp.chl"), "user.origin"), b"qb")
                    if linked:
                        self.assertEqual(st.st_ino, os.stat(self.path("game.chl")).st_ino)
                        self.assertEqual(self.get("game.chl"), self.get("camp.chl"))

    def test_names_reach_the_terminal_escaped(self):
        self.assertEqual(self.chl("show", "\x1b[2Jgone.chl"),
                         (1, b"", b"quibchl: '\\x1B[2Jgone.chl' not found\n"))
        self.assertEqual(self.run_program(QUIBTASK, "d\x1b]0;owned\x07/c.chl"),
                         (103, b"", b"quibtask: cannot open 'd\\x1B]0;owned\\x07/c.chl' for "
                                    b"reading and writing: No such file or directory "
                                    b"(error 103)\n"))
        # Printable UTF-8 stays readable; bytes that are no UTF-8 are shown escaped.
        self.assertEqual(self.chl("show", "caf\u00e9.chl"),
                         (1, b"", "quibchl: 'caf\u00e9.chl' not found\n".encode()))
        self.assertEqual(self.chl("show", b"x\xff.chl"),
                         (1, b"", b"quibchl: 'x\\xFF.chl' not found\n"))

    def test_a_link_planted_while_the_editor_runs_is_refused_and_the_edits_stay(self):
        if shutil.which("tmux") is None:
            self.skipTest("tmux is not installed")
        old = random_bytes(CHL_SIZE, 6)
        self.put("camp.chl", old)
        self.put("victim", b"someone else's file", 0o600)
        term = self.terminal([QUIBTASK, "camp.chl"])
        term.wait_for(menu_shown)
        self.remove("camp.chl")
        os.symlink("victim", self.path("camp.chl"))
        screen = term.press(["'S'"])
        self.assertEqual(screen[21], "    'camp.chl' now leads to another file; nothing written "
                                     "(move that away first)")
        self.assertEqual(self.get("victim"), b"someone else's file")
        self.assertTrue(os.path.islink(self.path("camp.chl")))
        # Moved away, the name is free again: S makes the campaign there.
        self.remove("camp.chl")
        term.press(["'S'"], settle=False)
        self.assertEqual(term.wait_exit(), 0)
        self.assertEqual(self.get("camp.chl"), old)
        self.assertEqual(self.listdir(), ["camp.chl", "victim"])


if __name__ == "__main__":
    QUIBCHL = os.path.abspath(sys.argv.pop(1))
    QUIBTASK = os.path.abspath(sys.argv.pop(1))
    unittest.main()
