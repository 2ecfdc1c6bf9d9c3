#!/usr/bin/env python3
"""Every program's --help, and each quibchl command's, as processes: each line fits a console of
80 columns (at most 79 characters: a console that has filled its last column moves to the next
line before the line's end comes), in the words of the system built for; an error stays one line
however long.

Usage: help_test.py QUIBTASK QUIBPATCH QUIBCHL
"""

import os
import sys

from quibtest.folder import FolderCase
from quibtest.system import WINDOWS
from quibtest import suite

QUIBTASK = QUIBPATCH = QUIBCHL = None
MOST_COLUMNS = 79


class HelpTest(FolderCase):
    folder_prefix = "help-"

    def helps(self):
        """(what was run, its output) of every --help: the three programs, then each command
        that quibchl's list of commands names."""
        runs = [(program, ("--help",)) for program in (QUIBTASK, QUIBPATCH, QUIBCHL)]
        status, listing, _ = self.run_program(QUIBCHL, "--help")
        self.assertEqual(status, 0)
        commands = []
        in_list = False
        for line in listing.decode("ascii").splitlines():
            if line == "Commands:":
                in_list = True
            elif in_list and line.startswith("  "):
                commands.append(line.split()[0])
            elif in_list:
                break
        self.assertIn("set", commands)  # the list was found
        runs += [(QUIBCHL, (command, "--help")) for command in commands]
        for program, args in runs:
            status, out, err = self.run_program(program, *args)
            self.assertEqual((status, err), (0, b""), (program, args))
            name = os.path.splitext(os.path.basename(program))[0]  # quibtask.exe: quibtask
            yield "%s %s" % (name, " ".join(args)), out.decode("ascii")

    def test_every_help_line_fits_the_console(self):
        for run, text in self.helps():
            for line in text.replace("\r\n", "\n").split("\n"):
                with self.subTest(run=run, line=line):
                    self.assertLessEqual(len(line), MOST_COLUMNS)

    def test_help_names_what_the_system_has(self):
        texts = dict(self.helps())
        manuals = {"quibtask --help": "quibtask", "quibpatch --help": "quibpatch"}
        for run, program in manuals.items():
            with self.subTest(run=run):
                page = program + (".html" if WINDOWS else "(1)")
                self.assertIn("See %s." % page, texts[run].replace("\r\n", " ").replace("\n", " "))
        for run, text in texts.items():
            with self.subTest(run=run):
                if WINDOWS:
                    self.assertNotIn("signal", text)
                    self.assertNotIn("(1)", text)
                    self.assertNotIn("terminal", text)

    def test_an_error_stays_one_line(self):
        name = "n" * 120 + ".chl"  # a line of well over 80 columns
        for program, args in ((QUIBCHL, ("show", name)), (QUIBPATCH, (name,)),
                              (QUIBCHL, ("set", "--mission", "1", name, "Points=1500"))):
            with self.subTest(program=os.path.basename(program), args=args[0]):
                status, out, err = self.run_program(program, *args)
                self.assertEqual(status, 1)
                self.assertIn(name.encode(), out + err)
                for stream in (out, err):  # each line whole: the name never broken
                    self.assertLessEqual(stream.count(b"\n"), 1, stream)
                    if stream:
                        self.assertIn(name.encode(), stream)

if __name__ == "__main__":
    QUIBTASK, QUIBPATCH, QUIBCHL = (os.path.abspath(p) for p in sys.argv[1:4])
    suite.main(argv=[sys.argv[0], *sys.argv[4:]])
