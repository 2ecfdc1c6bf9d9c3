#!/usr/bin/env python3
"""quibchl status and check GAME run as processes on real files beside the real quibpatch: what
the game holds as it goes through an install, another install, a store client's verification
(the game's own file put back) and restore; its backup; something at the undo record's name;
each with its line and exit status, and nothing written.

Usage: quibchl_status_test.py QUIBCHL QUIBPATCH
"""

import os
import subprocess
import sys
import unittest

from quibtest.campaign import default_campaign
from quibtest.folder import FolderCase, random_bytes
from quibtest.layout import EXE_SIZE, mission_line, patched, set_slot
from quibtest.system import posix_only, quoted

QUIBCHL = None
QUIBPATCH = None

GAME = quoted(b"qbst.exe") + b": "
BACKUP = quoted(b"qbst.exe.original")
NO_RECORD = (GAME + b"no install into it was interrupted: no undo record " +
             quoted(b"qbst.exe.undo") + b"\n")
KEPT = (GAME + b"its backup " + BACKUP + b" is this game as it was: every byte outside the "
        b"campaign is the same\n")
NO_BACKUP = (GAME + b"no backup: " + BACKUP + b" is missing (quibchl install keeps one before "
             b"its first change)\n")
CANNOT_TELL = (GAME + b"the game holds a campaign; with no backup of this game, whether it is "
               b"the game's own cannot be told\n")
AS_BACKUP = b"the one its backup " + BACKUP + b" holds (nothing installed, or put back since)"


class QuibchlStatusTest(FolderCase):
    folder_prefix = "quibchl-status-"
    timeout = 30

    def setUp(self):
        super().setUp()
        # The game as it came: its own campaign with every terminator in place.
        self.exe = patched(random_bytes(EXE_SIZE, 4), bytes(default_campaign()))
        self.put("qbst.exe", self.exe)
        # camp.chl changes mission 1's first line (Texts) and a slot of mission 3 (the mission
        # blocks); other.chl is camp.chl with mission 2's first line changed too (Texts).
        campaign = default_campaign()
        campaign[0:7] = b"CHANGED"
        set_slot(campaign, 3, 49, 2000)
        self.chl = bytes(campaign)
        campaign[mission_line(2, 1):mission_line(2, 1) + 5] = b"OTHER"
        self.other = bytes(campaign)
        self.put("camp.chl", self.chl)
        self.put("other.chl", self.other)

    def quibchl(self, *args):
        return self.run_program(QUIBCHL, *args)

    def status(self, *args):
        """quibchl status ARGS, checked to have written nothing."""
        names = self.listdir()
        before = {name: self.get(name) for name in names if os.path.isfile(self.path(name))}
        result = self.quibchl("status", *args)
        self.assertEqual(self.listdir(), names)
        for name, data in before.items():
            self.assertEqual(self.get(name), data, name)
        return result

    def test_status_follows_the_game_through_installs_a_verification_and_restore(self):
        def nothing():
            pass

        def install():
            self.assertEqual(self.quibchl("install", "camp.chl")[0], 0)

        def quibpatch_other():
            self.assertEqual(self.run_program(QUIBPATCH, "other.chl")[0], 0)

        def store_verification():  # a store client puts the game's own file back
            self.put("qbst.exe", self.get("qbst.exe.original"))

        def install_and_restore():
            install()
            self.assertEqual(self.quibchl("restore")[0], 0)

        steps = [
            (nothing, [((), 202, CANNOT_TELL + NO_BACKUP + NO_RECORD),
                       (("--campaign", "camp.chl"), 202,
                        GAME + b"the game holds another campaign than " + quoted(b"camp.chl") +
                        b": 2 regions differ\n" + NO_BACKUP + NO_RECORD)]),
            (install, [((), 201, GAME + b"the game holds another campaign than its backup " +
                        BACKUP + b", installed since\n" + KEPT + NO_RECORD),
                       (("--campaign", "camp.chl"), 0,
                        GAME + b"the game holds " + quoted(b"camp.chl") + b"\n" + KEPT +
                        NO_RECORD),
                       (("--campaign", "camp.chl", "qbst.exe"), 0,
                        GAME + b"the game holds " + quoted(b"camp.chl") + b"\n" + KEPT +
                        NO_RECORD)]),
            (quibpatch_other, [(("--campaign", "camp.chl"), 201,
                                GAME + b"the game holds another campaign than " +
                                quoted(b"camp.chl") + b": 1 region differs\n" + KEPT + NO_RECORD),
                               (("--campaign", "other.chl"), 0,
                                GAME + b"the game holds " + quoted(b"other.chl") + b"\n" + KEPT +
                                NO_RECORD)]),
            (store_verification, [((), 200, GAME + b"the game holds the campaign its backup " +
                                   BACKUP + b" holds (nothing installed, or put back since)\n" +
                                   KEPT + NO_RECORD),
                                  (("--campaign", "camp.chl"), 200,
                                   GAME + b"the game holds another campaign than " +
                                   quoted(b"camp.chl") + b": 2 regions differ; it is " +
                                   AS_BACKUP + b"\n" + KEPT + NO_RECORD)]),
            (install_and_restore, [((), 200, GAME + b"the game holds the campaign its backup " +
                                    BACKUP + b" holds (nothing installed, or put back since)\n" +
                                    KEPT + NO_RECORD)]),
        ]
        for step, runs in steps:
            step()
            for args, status, out in runs:
                with self.subTest(step=step.__name__, args=args):
                    self.assertEqual(self.status(*args), (status, out, b""))

    def test_status_tells_of_a_backup_that_is_no_backup_and_of_the_undo_record(self):
        another_build = bytearray(self.exe)
        another_build[10] ^= 1  # outside the campaign
        cases = [
            ("a backup of another build", lambda: self.put("qbst.exe.original",
                                                           bytes(another_build)),
             202, CANNOT_TELL + GAME + BACKUP + b" is no backup of " + quoted(b"qbst.exe") +
             b": they differ in 1 byte outside the campaign\n" + NO_RECORD),
            ("a backup of another size", lambda: self.put("qbst.exe.original", b"x" * 100),
             202, CANNOT_TELL + GAME + BACKUP + b" is there but holds no copy of a game (491805 "
             b"bytes in a file)\n" + NO_RECORD),
            ("a folder at the backup's name", lambda: os.mkdir(self.path("qbst.exe.original")),
             202, CANNOT_TELL + GAME + BACKUP + b" is there but holds no copy of a game (491805 "
             b"bytes in a file)\n" + NO_RECORD),
            ("something at the undo record's name", lambda: self.put("qbst.exe.undo", b"notes"),
             203, CANNOT_TELL + NO_BACKUP + GAME + quoted(b"qbst.exe.undo") + b" is in the way: it "
             b"is no undo record of an install into " + quoted(b"qbst.exe") + b"; move it away; "
             b"the next install or restore refuses it\n"),
        ]
        for what, make, status, out in cases:
            with self.subTest(what):
                make()
                try:
                    self.assertEqual(self.status(), (status, out, b""))
                finally:
                    for name in ("qbst.exe.original", "qbst.exe.undo"):
                        if os.path.isdir(self.path(name)):
                            os.rmdir(self.path(name))
                        elif os.path.exists(self.path(name)):
                            os.remove(self.path(name))

    def test_what_status_cannot_read_is_said_with_the_usual_statuses(self):
        cases = [
            (("nothere.exe",), 1, b"quibchl: " + quoted(b"nothere.exe") + b" not found\n"),
            (("--campaign", "nothere.chl"), 1,
             b"quibchl: " + quoted(b"nothere.chl") + b" not found\n"),
            (("camp.chl",), 1, b"quibchl: " + quoted(b"camp.chl") + b" is not the game "
                               b"executable: it holds 15105 bytes, not 491805\n"),
        ]
        for args, status, err in cases:
            with self.subTest(args=args):
                self.assertEqual(self.status(*args), (status, b"", err))
        os.remove(self.path("qbst.exe"))
        self.assertEqual(self.status(),
                         (1, b"", b"quibchl: no qbst.exe in the current folder; name the game "
                                  b"executable or run in the game's folder\n"))

    @posix_only("/dev/full")
    def test_a_failed_output_wins_over_the_finding(self):
        # The lines never reached their reader: the failed write's number, not 202.
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        with open("/dev/full", "wb") as full:
            result = subprocess.run([QUIBCHL, "status"], cwd=self.dir, stdout=full,
                                    stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                    timeout=self.timeout)
        self.assertEqual((result.returncode, result.stderr),
                         (28, b"quibchl: cannot write the standard output: No space left on "
                              b"device (error 28)\n"))

    def test_check_counts_only_the_campaigns_faults_as_problems(self):
        # A clean campaign against a game that holds another one: reported, exit status 2, no
        # problem counted.
        status, out, err = self.quibchl("check", "camp.chl", "qbst.exe")
        self.assertEqual((status, err), (2, b""))
        self.assertEqual(out, GAME + b"the game holds another campaign than " +
                         quoted(b"camp.chl") + b": 2 regions differ\n" +
                         GAME + b"Texts at 415688..423112: 7 bytes differ, in mission 1\n" +
                         GAME + b"mission blocks at 483164..490513: 2 bytes differ, in "
                                b"mission 3\n"
                                b"no problems\n")
        # Once installed there is nothing to report; after a verification put the game's own
        # campaign back, check says that it is its backup's.
        self.assertEqual(self.quibchl("install", "camp.chl")[0], 0)
        self.assertEqual(self.quibchl("check", "camp.chl", "qbst.exe"),
                         (0, GAME + b"the game holds " + quoted(b"camp.chl") + b"\nno problems\n",
                          b""))
        self.put("qbst.exe", self.exe)
        status, out, err = self.quibchl("check", "camp.chl", "qbst.exe")
        self.assertEqual((status, err), (2, b""))
        self.assertEqual(out.split(b"\n")[0], GAME + b"the game holds another campaign than " +
                         quoted(b"camp.chl") + b": 2 regions differ; it is " + AS_BACKUP)
        self.assertEqual(out.split(b"\n")[-2], b"no problems")


if __name__ == "__main__":
    QUIBCHL, QUIBPATCH = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
