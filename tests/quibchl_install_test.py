#!/usr/bin/env python3
"""quibchl install and restore run as processes beside the real quibpatch: the backup kept once,
restore byte for byte, a dry run that writes nothing, a read-only game refused for root too, and
an install interrupted by a kill finished by the next quibchl install.

Usage: quibchl_install_test.py QUIBCHL QUIBPATCH
"""

import os
import random
import signal
import subprocess
import sys
import time
import unittest

from quibtest.campaign import default_campaign
from quibtest.folder import FolderCase, random_bytes
from quibtest.layout import CHL_SIZE, EXE_SIZE, patched
from quibtest.system import posix_only, reason

QUIBCHL = None
QUIBPATCH = None


class QuibchlInstallTest(FolderCase):
    folder_prefix = "quibchl-install-"
    timeout = 30

    def setUp(self):
        super().setUp()
        # A game whose campaign regions hold a campaign, every terminator in place.
        self.exe = patched(random_bytes(EXE_SIZE, 1), bytes(default_campaign()))
        campaign = default_campaign()
        campaign[0:7] = b"CHANGED"  # mission 1's first line
        self.chl = bytes(campaign)
        self.put("qbst.exe", self.exe)
        self.put("camp.chl", self.chl)

    def quibchl(self, *args):
        return self.run_program(QUIBCHL, *args)

    def test_install_keeps_the_game_once_and_restore_puts_it_back(self):
        self.assertEqual(self.quibchl("install", "--dry-run", "camp.chl")[0], 0)
        self.assertEqual(self.listdir(), ["camp.chl", "qbst.exe"])
        self.assertEqual(self.get("qbst.exe"), self.exe)

        status, out, err = self.quibchl("install", "camp.chl")
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out, b"kept the game as it was in 'qbst.exe.original'\n"
                              b"installed 'camp.chl' into 'qbst.exe': mission 1 changed\n")
        self.assert_file("qbst.exe", patched(self.exe, self.chl))
        self.assertEqual(self.get("qbst.exe.original"), self.exe)
        # quibpatch installs the same way; the backup is never overwritten.
        other = bytearray(self.chl)
        other[297:304] = b"AGAIN.."
        self.put("other.chl", bytes(other))
        self.assertEqual(self.run_program(QUIBPATCH, "other.chl")[0], 0)
        self.assertEqual(self.quibchl("install", "camp.chl")[0], 0)
        self.assertEqual(self.get("qbst.exe.original"), self.exe)

        self.assertEqual(self.quibchl("restore"),
                         (0, b"restored 'qbst.exe' from 'qbst.exe.original': mission 1 changed "
                             b"back\n", b""))
        self.assertEqual(self.get("qbst.exe"), self.exe)
        self.assertEqual(sorted(self.listdir()),
                         ["camp.chl", "other.chl", "qbst.exe", "qbst.exe.original"])

    def test_a_read_only_game_is_refused_for_root_too(self):
        self.put("qbst.exe", self.exe, 0o444)
        status, out, err = self.quibchl("install", "camp.chl")
        self.assertEqual((status, out), (103, b""))
        denied = reason("Permission denied", "Access denied")
        self.assertEqual(err, b"quibchl: cannot open 'qbst.exe' for reading and writing: "
                              b"%s (error 103)\n" % denied.encode())
        self.assertEqual(self.listdir(), ["camp.chl", "qbst.exe"])

    @posix_only("SIGKILL")
    def test_an_install_killed_part_way_is_finished_by_the_next_quibchl_install(self):
        # quibpatch killed after random delays until one leaves its undo record.
        other = bytearray(self.chl)
        other[7425:7432] = b"NEWTEAM"
        self.put("other.chl", bytes(other))
        rng = random.Random(2)
        for _ in range(300):
            self.put("qbst.exe", self.exe)
            child = subprocess.Popen([QUIBPATCH, "other.chl"], cwd=self.dir,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     stdin=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, 0.01))
            child.send_signal(signal.SIGKILL)
            child.wait(timeout=self.timeout)
            if "qbst.exe.undo" in self.listdir():
                break
        else:
            self.skipTest("no kill fell inside an install on this machine")
        status, out, err = self.quibchl("install", "camp.chl")
        self.assertEqual(status, 0, err)
        self.assertRegex(err, rb"^quibchl: an install into 'qbst.exe' (was interrupted|stopped)")
        self.assertNotIn("qbst.exe.undo", self.listdir())
        # The backup is the game as it was before the interrupted install, not a mix.
        self.assertIn(self.get("qbst.exe.original"), (self.exe, patched(self.exe, bytes(other))))
        self.assert_file("qbst.exe", patched(self.exe, self.chl))


if __name__ == "__main__":
    QUIBCHL, QUIBPATCH = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
