#!/usr/bin/env python3
"""quibpatch run as a process in a temporary folder.

Usage: quibpatch_test.py QUIBPATCH
"""

import fcntl
import os
import subprocess
import sys
import unittest

from quibtest.folder import FolderCase, random_bytes
from quibtest.layout import CHL_SIZE, EXE_SIZE, patched
from quibtest.system import posix_only, reason

QUIBPATCH = None

BANNER = b"Challenge Mode Builder \r\nVarnick - February 1997\r\n"
CLOSING = b"\r\nAll Done!\r\n"
USAGE = b"Usage : quibpatch [filename]\r\n"


class QuibpatchTest(FolderCase):
    folder_prefix = "quibpatch-"
    timeout = 30

    def run_patch(self, *args, prefix=()):
        return self.run_program(QUIBPATCH, *args, prefix=prefix)

    def test_refusals_print_one_line_and_write_nothing(self):
        cases = [
            # what, args, challenge size (None: no file), qbst.exe size, stdout
            ("no word", [], CHL_SIZE, EXE_SIZE, USAGE),
            ("two words", ["camp.chl", "camp.chl"], CHL_SIZE, EXE_SIZE, USAGE),
            # One argument is one word, blanks inside and all.
            ("a name with a blank, not there", ["camp.chl x"], CHL_SIZE, EXE_SIZE,
             b"file camp.chl x not found\r\n"),
            ("an empty argument", [""], CHL_SIZE, EXE_SIZE, USAGE),
            ("an argument of blanks", [" \t"], CHL_SIZE, EXE_SIZE, USAGE),
            ("missing challenge file", ["Other.CHL"], CHL_SIZE, EXE_SIZE,
             b"file Other.CHL not found\r\n"),
            ("challenge file of 15104 bytes", ["camp.chl"], CHL_SIZE - 1, EXE_SIZE,
             b"Invalid .chl file\r\n"),
            ("challenge file of 15106 bytes", ["camp.chl"], CHL_SIZE + 1, EXE_SIZE,
             b"Invalid .chl file\r\n"),
            ("empty challenge file", ["camp.chl"], 0, EXE_SIZE, b"Invalid .chl file\r\n"),
            ("no qbst.exe", ["camp.chl"], CHL_SIZE, None, b"qbst.exe not found\r\n"),
            ("qbst.exe of 491804 bytes", ["camp.chl"], CHL_SIZE, EXE_SIZE - 1,
             b"Invalid qbst.exe\r\n"),
            ("qbst.exe of 491806 bytes", ["camp.chl"], CHL_SIZE, EXE_SIZE + 1,
             b"Invalid qbst.exe\r\n"),
        ]
        for what, args, chl_size, exe_size, line in cases:
            with self.subTest(what):
                for name in self.listdir():
                    self.remove(name)
                chl = random_bytes(chl_size, 1)
                self.put("camp.chl", chl)
                exe = None
                if exe_size is not None:
                    exe = random_bytes(exe_size, 2)
                    self.put("qbst.exe", exe)
                status, out, err = self.run_patch(*args)
                self.assertEqual((status, out, err), (1, line, b""))
                self.assertEqual(self.get("camp.chl"), chl)
                if exe is not None:
                    self.assertEqual(self.get("qbst.exe"), exe)
                expected_files = ["camp.chl"] + (["qbst.exe"] if exe is not None else [])
                self.assertEqual(self.listdir(), expected_files)

    def test_installs_by_the_map_and_leaves_the_rest(self):
        chl = random_bytes(CHL_SIZE, 3)
        exe = random_bytes(EXE_SIZE, 4)
        self.put("camp.chl", chl)
        self.put("qbst.exe", exe)
        status, out, err = self.run_patch("camp.chl")
        self.assertEqual((status, out, err), (0, BANNER + CLOSING, b""))
        after = self.get("qbst.exe")
        self.assertEqual(len(after), EXE_SIZE)
        # The spots that pin the map, then the whole file.
        for b, at in [(0, 415688), (7425, 483224), (9875, 483164), (9935, 483322),
                      (15104, 412190)]:
            self.assertEqual(after[at], chl[b], f"byte {b} at {at}")
        self.assertEqual(after[:411861], exe[:411861])
        self.assertEqual(after[412191:415688], exe[412191:415688])
        self.assertEqual(after[423113:483164], exe[423113:483164])
        self.assertEqual(after[490514:], exe[490514:])
        self.assert_file("qbst.exe", patched(exe, chl))
        self.assertEqual(self.get("camp.chl"), chl)

    def test_second_run_is_idempotent_and_another_campaign_replaces_all(self):
        first = random_bytes(CHL_SIZE, 5)
        second = bytes(CHL_SIZE)  # all zero: accepted like any content
        exe = random_bytes(EXE_SIZE, 6)
        self.put("first.chl", first)
        self.put("second.chl", second)
        self.put("qbst.exe", exe)
        self.assertEqual(self.run_patch("first.chl")[0], 0)
        once = self.get("qbst.exe")
        self.assertEqual(self.run_patch("first.chl")[0], 0)
        self.assertEqual(self.get("qbst.exe"), once)
        self.assertEqual(self.run_patch(" second.chl ")[0], 0)
        self.assert_file("qbst.exe", patched(exe, second))

    def test_a_folder_that_does_not_exist_is_the_not_open_stop(self):
        self.put("qbst.exe", random_bytes(EXE_SIZE, 7))
        status, out, err = self.run_patch("nodir/camp.chl")
        self.assertEqual((status, out), (103, b""))
        missing = reason("No such file or directory", "Path not found")
        self.assertEqual(err, b"quibpatch: cannot open 'nodir/camp.chl' for reading and writing:"
                              b" %s (error 103)\n" % missing.encode())

    @posix_only("sealed in-memory files")
    def test_a_write_refused_with_error_1_still_says_so(self):
        # A sealed in-memory file opens for writing, but every write fails with EPERM, whose
        # number is the refusals' status 1: the error line must not be taken for one of them.
        if not hasattr(os, "memfd_create") or not hasattr(fcntl, "F_ADD_SEALS"):
            self.skipTest("no sealed in-memory files here")
        fd = os.memfd_create("qbst", os.MFD_ALLOW_SEALING)
        self.addCleanup(os.close, fd)
        os.write(fd, random_bytes(EXE_SIZE, 10))
        fcntl.fcntl(fd, fcntl.F_ADD_SEALS,
                    fcntl.F_SEAL_WRITE | fcntl.F_SEAL_SHRINK | fcntl.F_SEAL_GROW)
        os.symlink(f"/proc/self/fd/{fd}", self.path("qbst.exe"))
        self.put("camp.chl", random_bytes(CHL_SIZE, 11))
        result = subprocess.run([QUIBPATCH, "camp.chl"], cwd=self.dir, capture_output=True,
                                stdin=subprocess.DEVNULL, pass_fds=(fd,), timeout=self.timeout)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (1, BANNER, b"quibpatch: cannot write 'qbst.exe' at offset 415688: "
                                     b"Operation not permitted (error 1)\n"))

    def test_read_only_files_are_the_not_open_stop(self):
        prefix = self.as_unprivileged()
        chl = random_bytes(CHL_SIZE, 8)
        exe = random_bytes(EXE_SIZE, 9)
        cases = [
            ("read-only challenge file", 0o444, 0o666, "camp.chl"),
            ("read-only qbst.exe", 0o666, 0o444, "qbst.exe"),
        ]
        for what, chl_mode, exe_mode, failing in cases:
            with self.subTest(what):
                self.put("camp.chl", chl, chl_mode)
                self.put("qbst.exe", exe, exe_mode)
                status, out, err = self.run_patch("camp.chl", prefix=prefix)
                self.assertEqual((status, out), (103, b""))
                denied = reason("Permission denied", "Access denied")
                self.assertEqual(err, f"quibpatch: cannot open '{failing}' for reading and "
                                      f"writing: {denied} (error 103)\n".encode())
                self.assertEqual(self.get("qbst.exe"), exe)
                self.assertEqual(self.get("camp.chl"), chl)
        with self.subTest("both writable: the same user succeeds"):
            self.put("camp.chl", chl, 0o666)
            self.put("qbst.exe", exe, 0o666)
            self.assertEqual(self.run_patch("camp.chl", prefix=prefix),
                             (0, BANNER + CLOSING, b""))
            self.assert_file("qbst.exe", patched(exe, chl))


if __name__ == "__main__":
    QUIBPATCH = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]])
