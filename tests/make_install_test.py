#!/usr/bin/env python3
"""The build as installed: `cmake --install` into a scratch root puts quibtask, quibpatch and
quibchl into bin/, their manual pages into share/man/man1/ and the JSON form's description and
the licence into share/doc/quibstrike-tools/ (the package's name, the one folder the .deb and
quibchl(1) name too), and each page is roff that groff reads without a warning and mandoc
without a warning (each skipped where it is not installed); the installed programs carry
no .comment section (the compilers' names) and, in a hardened build (QUIB_HARDENED=1 in the
environment: the plain one, not the sanitizers'), are bound at start-up with read-only
relocations; and no program carries a test double (the in-memory file system and standard input, the snapshot and watching consoles, the
install oracle).

Usage: make_install_test.py CMAKE BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import unittest

from quibtest.folder import FolderCase

CMAKE = None
BUILD_DIR = None
PREFIX = "opt/quib"  # under the scratch root, given to cmake as /opt/quib


class InstallTest(FolderCase):
    folder_prefix = "quib-install-"

    def test_install_puts_the_programs_and_their_man_pages_in_place(self):
        result = subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", "/" + PREFIX],
                                env=dict(os.environ, DESTDIR=self.dir), capture_output=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        doc_root = self.path(os.path.join(PREFIX, "share/doc"))
        self.assertEqual(os.listdir(doc_root), ["quibstrike-tools"])
        self.assertEqual(sorted(os.listdir(os.path.join(doc_root, "quibstrike-tools"))),
                         ["LICENSE", "campaign-json.md"])
        with open(self.path(os.path.join(PREFIX, "share/man/man1/quibchl.1"))) as page:
            self.assertIn(r"share/doc/quibstrike\-tools/", page.read())
        for program in ("quibtask", "quibpatch", "quibchl"):
            with self.subTest(program):
                binary = self.path(os.path.join(PREFIX, "bin", program))
                self.assertTrue(os.path.isfile(binary) and os.access(binary, os.X_OK), binary)
                page = self.path(os.path.join(PREFIX, "share/man/man1", program + ".1"))
                self.assertTrue(os.path.isfile(page), page)
                if shutil.which("groff") is None:
                    self.skipTest("groff is not installed: the page is not linted")
                # -ww: every warning; -z: no output, so only the warnings are printed.
                result = subprocess.run(["groff", "-man", "-ww", "-z", page],
                                        capture_output=True, timeout=60)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                if shutil.which("mandoc") is None:
                    self.skipTest("mandoc is not installed: the page is not linted by it")
                # Warnings and above (a date it cannot parse, a macro out of place); its style
                # notes (long source lines) are not faults of the page.
                result = subprocess.run(["mandoc", "-Tlint", "-Wwarning", page],
                                        capture_output=True, timeout=60)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (0, b"", b""))

    def test_installed_programs_carry_no_comment_and_are_hardened(self):
        hardened = os.environ.get("QUIB_HARDENED") == "1"
        if shutil.which("readelf") is None:
            self.skipTest("readelf is not installed")
        result = subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", "/" + PREFIX],
                                env=dict(os.environ, DESTDIR=self.dir), capture_output=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        for program in ("quibtask", "quibpatch", "quibchl"):
            with self.subTest(program):
                installed = self.path(os.path.join(PREFIX, "bin", program))
                sections = subprocess.run(["readelf", "-W", "-S", installed],
                                          capture_output=True, text=True, timeout=60)
                self.assertEqual(sections.returncode, 0, sections.stderr)
                self.assertIn(" .text ", sections.stdout)
                self.assertNotIn(" .comment ", sections.stdout)
                # -z relro: a GNU_RELRO segment; -z now: BIND_NOW among the dynamic flags
                # (quibpatch, linked static, has no dynamic section).
                if not hardened:
                    continue
                segments = subprocess.run(["readelf", "-W", "-l", "-d", installed],
                                          capture_output=True, text=True, timeout=60)
                self.assertIn("GNU_RELRO", segments.stdout)
                if program != "quibpatch":
                    self.assertRegex(segments.stdout, r"\(FLAGS\).*\bBIND_NOW\b")

    def test_no_program_carries_a_test_double(self):
        if shutil.which("nm") is None:
            self.skipTest("nm is not installed")
        doubles = ("MemoryFileSystem", "MemoryFile", "SnapshotConsole", "WatchingConsole",
                   "EditorRun", "InstalledBytes", "InstalledOffset", "MemoryStandardInput")
        for program in ("quibtask", "quibpatch", "quibchl"):
            with self.subTest(program):
                result = subprocess.run(["nm", "-C", os.path.join(BUILD_DIR, "bin", program)],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("quib::", result.stdout)  # the symbols are there to be searched
                found = sorted({d for d in doubles for line in result.stdout.splitlines()
                                if d in line})
                self.assertEqual(found, [])


if __name__ == "__main__":
    CMAKE, BUILD_DIR = sys.argv[1], os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
