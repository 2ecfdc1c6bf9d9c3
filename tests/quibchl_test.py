#!/usr/bin/env python3
"""quibchl run as a process in a temporary folder, beside the real quibpatch.

Usage: quibchl_test.py QUIBCHL QUIBPATCH
"""

import json
import os
import subprocess
import sys
import unittest

from quibtest.folder import FolderCase, random_bytes
from quibtest.layout import CHL_SIZE, EXE_SIZE, slot
from quibtest.system import WINDOWS, posix_only, reason

QUIBCHL = None
QUIBPATCH = None

COMMANDS = ["new", "extract", "show", "export", "import", "diff", "check"]


class QuibchlTest(FolderCase):
    folder_prefix = "quibchl-"

    def chl(self, *args, prefix=()):
        return self.run_program(QUIBCHL, *args, prefix=prefix)

    def test_extract_after_quibpatch_gives_the_file_back(self):
        for seed in (1, 2):
            with self.subTest(seed=seed):
                chl = random_bytes(CHL_SIZE, seed)
                self.put("camp.chl", chl)
                self.put("qbst.exe", random_bytes(EXE_SIZE, seed + 10))
                self.assertEqual(self.run_program(QUIBPATCH, "camp.chl")[0], 0)
                self.assertEqual(self.chl("extract", "--force", "qbst.exe", "back.chl"),
                                 (0, b"", b""))
                self.assertEqual(self.get("back.chl"), chl)

    def test_quibpatch_after_extract_leaves_the_executable_unchanged(self):
        exe = random_bytes(EXE_SIZE, 3)
        self.put("qbst.exe", exe)
        self.assertEqual(self.chl("extract", "qbst.exe", "held.chl"), (0, b"", b""))
        self.assertEqual(len(self.get("held.chl")), CHL_SIZE)
        self.assertEqual(self.run_program(QUIBPATCH, "held.chl")[0], 0)
        self.assertEqual(self.get("qbst.exe"), exe)

    def test_export_then_import_is_the_identity(self):
        for seed in (4, 5):
            with self.subTest(seed=seed):
                chl = random_bytes(CHL_SIZE, seed)
                self.put("camp.chl", chl)
                status, out, err = self.chl("export", "camp.chl")
                self.assertEqual((status, err), (0, b""))
                self.assertTrue(out.isascii())
                self.assertEqual(json.loads(out)["Format"], "quibstrike challenge 1")
                self.put("camp.json", out)
                self.assertEqual(self.chl("import", "--force", "camp.json", "back.chl"),
                                 (0, b"", b""))
                self.assertEqual(self.get("back.chl"), chl)

    def test_broken_json_writes_nothing(self):
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        document = json.loads(self.chl("export", "camp.chl")[1])
        document["Missions"][11]["Lines"][0] = "MISSION 12"
        self.put("camp.json", json.dumps(document).encode())
        status, out, err = self.chl("import", "camp.json", "new.chl")
        self.assertEqual((status, out), (1, b""))
        self.assertEqual(err, b"quibchl: 'camp.json': mission 12, Lines 1: 10 characters, "
                              b"the field holds 31\n")
        self.assertFalse(os.path.exists(self.path("new.chl")))

    def test_new_refuses_to_replace_a_file_without_force(self):
        self.put("camp.chl", b"mine")
        self.assertEqual(self.chl("new", "camp.chl"),
                         (1, b"", b"quibchl: 'camp.chl' exists; give --force to replace it\n"))
        self.assertEqual(self.get("camp.chl"), b"mine")
        self.assertEqual(self.chl("new", "--force", "camp.chl"), (0, b"", b""))
        self.assertEqual(len(self.get("camp.chl")), CHL_SIZE)
        self.assertEqual(self.listdir(), ["camp.chl"])

    def test_diff_and_check_exit_two_on_findings(self):
        self.assertEqual(self.chl("new", "a.chl")[0], 0)
        changed = bytearray(self.get("a.chl"))
        changed[slot(1, 13)] = 0x10  # mission 1, slot 13 (Number Human Quibs): 4 becomes 16
        self.put("b.chl", bytes(changed))
        self.assertEqual(self.chl("diff", "a.chl", "a.chl"), (0, b"", b""))
        self.assertEqual(self.chl("diff", "a.chl", "b.chl"),
                         (2, b"mission 1: Number Human Quibs....4 : 4 -> 16\n", b""))
        self.assertEqual(self.chl("check", "a.chl"), (0, b"no problems\n", b""))
        self.assertEqual(self.chl("check", "b.chl"),
                         (2, b"mission 1: Number Human Quibs....4 : 16 is outside 1..4\n"
                             b"1 problem\n", b""))

    def test_help_and_usage(self):
        for command in COMMANDS:
            with self.subTest(command):
                status, out, err = self.chl(command, "--help")
                self.assertEqual((status, err), (0, b""))
                self.assertTrue(out.startswith(f"Usage: quibchl {command} ".encode()), out)
        status, out, err = self.chl()
        self.assertEqual((status, out), (1, b""))
        self.assertTrue(err.startswith(b"Usage: quibchl COMMAND"), err)

    def test_file_errors_exit_with_their_number(self):
        prefix = self.as_unprivileged()
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        self.assertEqual(self.chl("new", "unreadable.chl")[0], 0)
        os.chmod(self.path("camp.chl"), 0o444)
        os.chmod(self.path("unreadable.chl"), 0o200)
        os.mkdir(self.path("locked"), 0o555)
        missing = reason("No such file or directory", "Path not found").encode()
        denied = reason("Permission denied", "Access denied").encode()
        denied_number = 5 if WINDOWS else 13  # EACCES; the DOS number on Windows
        cases = [
            ("missing file", ["show", "gone.chl"], 1, b"quibchl: 'gone.chl' not found\n"),
            ("missing folder", ["show", "nodir/camp.chl"], 103,
             b"quibchl: cannot open 'nodir/camp.chl' for reading: %s (error 103)\n" % missing),
            ("unreadable file", ["export", "unreadable.chl"], 103,
             b"quibchl: cannot open 'unreadable.chl' for reading: %s (error 103)\n" % denied),
            ("read-only folder", ["new", "locked/camp.chl"], denied_number,
             b"quibchl: cannot create a new file beside 'locked/camp.chl': %s (error %d)\n"
             % (denied, denied_number)),
        ]
        for what, args, status, err in cases:
            with self.subTest(what):
                self.assertEqual(self.chl(*args, prefix=prefix), (status, b"", err))
        self.assertEqual(self.listdir("locked"), [])
        # Files are only read where nothing is written: a read-only campaign can be shown.
        status, out, err = self.chl("show", "camp.chl", prefix=prefix)
        self.assertEqual((status, err), (0, b""))
        self.assertIn(b"QUIBS 01", out)

    def test_files_that_are_no_regular_files(self):
        # A FIFO with no writer has no size and is refused at once, never waited on; a folder
        # cannot be opened, as for the editor and the builder.
        os.mkdir(self.path("folder.chl"))
        self.timeout = 10
        folder = reason("Is a directory", "Access denied").encode()
        cases = [
            (["show", "folder.chl"], 103,
             b"quibchl: cannot open 'folder.chl' for reading: %s (error 103)\n" % folder),
        ]
        if not WINDOWS:  # a Windows program sees no FIFO
            os.mkfifo(self.path("fifo.chl"))
            cases += [
                (["show", "fifo.chl"], 1,
                 b"quibchl: 'fifo.chl' is not a challenge file: it holds 0 bytes, not 15105\n"),
                (["check", "fifo.chl"], 1,
                 b"quibchl: 'fifo.chl' is not a challenge file: it holds 0 bytes, not 15105\n"),
                (["extract", "fifo.chl", "out.chl"], 1,
                 b"quibchl: 'fifo.chl' is not the game executable: it holds 0 bytes, not "
                 b"491805\n"),
            ]
        for args, status, err in cases:
            with self.subTest(args):
                self.assertEqual(self.chl(*args), (status, b"", err))
        self.assertFalse(os.path.exists(self.path("out.chl")))

    @posix_only("/dev/full")
    def test_a_full_standard_output_is_a_failed_write(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        with open("/dev/full", "wb") as full:
            result = subprocess.run([QUIBCHL, "export", "camp.chl"], cwd=self.dir, stdout=full,
                                    stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual((result.returncode, result.stderr),
                         (28, b"quibchl: cannot write the standard output: No space left on "
                              b"device (error 28)\n"))


if __name__ == "__main__":
    QUIBCHL = os.path.abspath(sys.argv[1])
    QUIBPATCH = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
