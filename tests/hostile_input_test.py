#!/usr/bin/env python3
"""quibtask and quibpatch given hostile names and files, as processes (quibtask in tmux where it
gets as far as its screen).

Usage: hostile_input_test.py QUIBTASK QUIBPATCH

Names with blanks, leading dashes, bytes that are no UTF-8, paths near and past the system's
limits; challenge files that are a FIFO, a folder, a loop of symbolic links or a device. Each
run ends on its own (a time limit catches a hang) with the program's own line, and no file is
lost or half written. --help and --version into a full disk or a closed standard output end
with the failed write's line and number.
"""

import os
import subprocess
import sys
import unittest

from quibtest.folder import FolderCase, random_bytes
from quibtest.layout import CHL_SIZE, EXE_SIZE, congrats_line

QUIBTASK = None
QUIBPATCH = None

DONE = b"Challenge Mode Builder \r\nVarnick - February 1997\r\n\r\nAll Done!\r\n"
USAGE = b"Usage : quibpatch [filename]\r\n"
NAME_MAX = 255
PATH_MAX = 4096  # with the terminating NUL


def menu_shown(screen):
    return screen[22].startswith("    Enter Option :") and "Current Mission" in screen[23]


class Folder(FolderCase):
    folder_prefix = "quib-hostile-"
    timeout = 20  # far past any run here: a hang

    def setUp(self):
        super().setUp()
        self.chl = random_bytes(CHL_SIZE, 1)
        self.exe = random_bytes(EXE_SIZE, 2)

    @staticmethod
    def exists(name, folder):
        try:
            os.stat(name, dir_fd=folder)
            return True
        except FileNotFoundError:
            return False

    def deep_name(self, length, last="c.chl"):
        """A relative path of exactly length bytes: folders (which exist) of at most 200-byte
        names, then last."""
        rest = length - len(last)  # the folders, each with its slash
        count = -(-rest // 201)
        sizes = [(rest - count) // count + (i < (rest - count) % count) for i in range(count)]
        parts = ["d" * n for n in sizes]
        folder = os.open(self.dir, os.O_RDONLY | os.O_DIRECTORY)
        for part in parts:  # one step at a time: the whole path may be past PATH_MAX
            if not self.exists(part, folder):
                os.mkdir(part, dir_fd=folder)
            inner = os.open(part, os.O_RDONLY | os.O_DIRECTORY, dir_fd=folder)
            os.close(folder)
            folder = inner
        os.close(folder)
        name = os.path.join(*parts, last)
        self.assertEqual(len(name), length)
        return name


class QuibpatchHostileTest(Folder):
    def patch(self, name, chl=True):
        """Runs quibpatch on name with qbst.exe beside it; returns (status, out, err) and checks
        that a run that did not finish left the executable as it was."""
        self.put("qbst.exe", self.exe)
        if chl:
            self.put(name, self.chl)
        status, out, err = self.run_program(QUIBPATCH, name)
        if status != 0:
            self.assertEqual(self.get("qbst.exe"), self.exe)
        return status, out, err

    def test_odd_names_are_used_as_typed(self):
        # A file named --help is reached as ./--help; every other name as it is.
        for name in ["-camp.chl", "./--help", "-", "camp\xff\xfe.chl".encode("latin-1"),
                     "\u00e9t\u00e9.chl", "*.chl", "$HOME"]:
            with self.subTest(name=name):
                self.assertEqual(self.patch(name), (0, DONE, b""))
                self.assertEqual(self.get(name), self.chl)

    def test_a_name_with_blanks_inside_is_one_word(self):
        for name in ["my camp.chl", "camp.chl\tx", "a  b.chl"]:
            with self.subTest(name=name):
                self.assertEqual(self.patch(name), (0, DONE, b""))
                self.assertEqual(self.get(name), self.chl)
        # Blanks around the word are dropped.
        self.put("camp.chl", self.chl)
        self.assertEqual(self.patch(" camp.chl ", chl=False)[:2], (0, DONE))
        self.assertEqual(self.patch(" ", chl=False),
                         (1, USAGE, b"quibpatch: no file name given; quibpatch takes one: the "
                                    b"challenge file's name\n"))

    def test_a_missing_odd_name_is_echoed_byte_for_byte(self):
        name = b"-n\xffope.chl"
        self.put("qbst.exe", self.exe)
        self.assertEqual(self.run_program(QUIBPATCH, name),
                         (1, b"file -n\xffope.chl not found\r\n",
                          b"quibpatch: '-n\\xFFope.chl': no such file; a challenge file (15105 "
                          b"bytes, as quibtask saves it) was expected\n"))

    def test_a_name_with_an_escape_sequence_reaches_standard_error_escaped(self):
        name = b"camp\x1b]0;owned\x07.chl"
        self.put("qbst.exe", self.exe)
        self.assertEqual(self.run_program(QUIBPATCH, name),
                         (1, b"file " + name + b" not found\r\n",
                          b"quibpatch: 'camp\\x1B]0;owned\\x07.chl': no such file; a challenge "
                          b"file (15105 bytes, as quibtask saves it) was expected\n"))

    def test_long_paths(self):
        long_ok = self.deep_name(PATH_MAX - 1)
        self.assertEqual(self.patch(long_ok), (0, DONE, b""))
        too_long = self.deep_name(PATH_MAX)  # the folders exist; the name is one byte too long
        self.assertEqual(self.patch(too_long, chl=False),
                         (103, b"", b"quibpatch: cannot open '" + os.fsencode(too_long) +
                          b"' for reading: File name too long (error 103)\n"))
        component = "c" * (NAME_MAX + 1)
        self.assertEqual(self.patch(component, chl=False),
                         (103, b"", b"quibpatch: cannot open '" + component.encode() +
                          b"' for reading: File name too long (error 103)\n"))
        self.assertEqual(self.patch("c" * NAME_MAX)[:2], (0, DONE))

    def test_files_that_are_no_regular_files(self):
        os.mkfifo(self.path("fifo.chl"))
        os.mkdir(self.path("folder.chl"))
        os.symlink("loop2", self.path("loop1"))
        os.symlink("loop1", self.path("loop2"))
        os.symlink("/dev/zero", self.path("zero.chl"))
        loop = b"Too many levels of symbolic links"
        def no_file(name):
            return (b"quibpatch: '" + name + b"' is no regular file; a challenge file holds "
                    b"15105\n")
        cases = [
            # A FIFO and a device have no size: refused as a wrong one, before any read.
            ("fifo.chl", (1, b"Invalid .chl file\r\n", no_file(b"fifo.chl"))),
            ("zero.chl", (1, b"Invalid .chl file\r\n", no_file(b"zero.chl"))),
            ("/dev/zero", (1, b"Invalid .chl file\r\n", no_file(b"/dev/zero"))),
            ("folder.chl", (103, b"", b"quibpatch: cannot open 'folder.chl' for reading: Is a "
                                      b"directory (error 103)\n")),
            ("loop1", (103, b"", b"quibpatch: cannot open 'loop1' for reading: " +
                       loop + b" (error 103)\n")),
        ]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(self.patch(name, chl=False), expected)

    def test_a_game_executable_that_is_no_regular_file(self):
        self.put("camp.chl", self.chl)
        exe = self.path("qbst.exe")
        wrong = b"quibpatch: 'qbst.exe' holds 0 bytes; the game's qbst.exe holds 491805\n"
        cases = [
            ("a FIFO", os.mkfifo, os.remove, (1, b"Invalid qbst.exe\r\n", wrong)),
            ("a link to /dev/zero", lambda p: os.symlink("/dev/zero", p), os.remove,
             (1, b"Invalid qbst.exe\r\n", wrong)),
            ("a folder", os.mkdir, os.rmdir,
             (103, b"", b"quibpatch: cannot open 'qbst.exe' for reading and writing: Is a "
                        b"directory (error 103)\n")),
        ]
        for kind, make, remove, expected in cases:
            with self.subTest(kind=kind):
                make(exe)
                self.assertEqual(self.run_program(QUIBPATCH, "camp.chl"), expected)
                self.assertEqual(self.get("camp.chl"), self.chl)
                remove(exe)


class QuibtaskHostileTest(Folder):
    def test_files_that_are_no_regular_files_are_refused_before_the_screen(self):
        os.mkfifo(self.path("fifo.chl"))
        os.mkdir(self.path("folder.chl"))
        os.symlink("loop2", self.path("loop1"))
        os.symlink("loop1", self.path("loop2"))
        def invalid(name):
            # The exact line on standard output; what was found and expected on standard error.
            return (1, b"Invalid challenge mode\n",
                    b"quibtask: '" + name + b"' is not a regular file; a challenge file holds "
                    b"15105 bytes (quibchl new FILE.chl makes a new campaign)\n")
        cases = [
            ("fifo.chl", invalid(b"fifo.chl")),
            ("/dev/zero", invalid(b"/dev/zero")),
            ("/dev/null", invalid(b"/dev/null")),
            ("folder.chl", (103, b"", b"quibtask: cannot open 'folder.chl' for reading and "
                                      b"writing: Is a directory (error 103)\n")),
            ("loop1", (103, b"", b"quibtask: cannot open 'loop1' for reading and writing: Too "
                                 b"many levels of symbolic links (error 103)\n")),
        ]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(self.run_program(QUIBTASK, name), expected)

    def test_names_past_the_limits_are_refused_before_the_screen(self):
        for name in [self.deep_name(PATH_MAX), "c" * (NAME_MAX + 1)]:
            with self.subTest(length=len(name)):
                self.assertEqual(self.run_program(QUIBTASK, name),
                                 (103, b"", b"quibtask: cannot open '" + name.encode() +
                                  b"' for reading and writing: File name too long (error 103)\n"))

    def edit_and_save(self, name):
        """quibtask on name in tmux; Save & Quit at once. name is str, or bytes made by printf
        in the pane (tmux takes only text)."""
        if isinstance(name, bytes):
            escaped = "".join("\\%03o" % b for b in name)
            argv = ["/bin/sh", "-c", 'exec "$0" "$(printf "$1")"', QUIBTASK, escaped]
        else:
            argv = [QUIBTASK, name]
        with self.terminal(argv) as term:
            term.wait_for(menu_shown)
            term.send_text("S")
            return term.wait_exit(timeout=10)

    def test_odd_names_load_and_save_in_place_of_the_file(self):
        names = ["my camp.chl", "-camp.chl", "./--help", "camp\xff.chl".encode("latin-1"),
                 self.deep_name(PATH_MAX - 1 - 40)]
        for name in names:
            with self.subTest(name=name[:40]):
                self.put(name, self.chl)
                self.assertEqual(self.edit_and_save(name), 0)
                self.assertEqual(self.get(name), self.chl)
                leftovers = self.listdir(os.path.dirname(name))
                self.assertFalse([f for f in leftovers if "quibtask-save" in f])

    def test_a_file_whose_copy_would_pass_the_path_limit(self):
        # The copy's name (folder + ".quibtask-save.XXXXXX") is 16 bytes longer than the file's:
        # an existing file is then rewritten in place.
        name = self.deep_name(PATH_MAX - 1)
        self.put(name, self.chl)
        self.assertEqual(self.edit_and_save(name), 0)
        self.assertEqual(self.get(name), self.chl)
        # A new file there cannot be made that way: the save is refused with its reason, and
        # the editor stays on its menu with the campaign.
        self.remove(name)
        with self.terminal([QUIBTASK, name]) as term:
            term.wait_for(menu_shown)
            term.send_text("S")
            screen = term.wait_for(lambda s: s[21].strip() != "")
            self.assertTrue(screen[21].startswith("    cannot create a new file beside '"))
            self.assertTrue(screen[21].endswith(": File name too long (error 36)"))
            term.send_text("Q")
            self.assertEqual(term.wait_exit(), 0)
        self.assertEqual(self.listdir(os.path.dirname(name)), [])

    def test_a_new_file_under_an_odd_name_is_created(self):
        name = "-new file\xe9.chl".encode("latin-1")
        self.assertEqual(self.edit_and_save(name), 0)
        saved = self.get(name)
        self.assertEqual(len(saved), CHL_SIZE)
        # The default campaign's first congratulations line.
        line = congrats_line(1)
        self.assertEqual(saved[line:line + 33], b" C O N G R A T U L A T I O N S  \0")


def main():
    global QUIBTASK, QUIBPATCH
    QUIBTASK, QUIBPATCH = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v"])


class HelpAndVersionTest(Folder):
    def test_both_programs_answer_help_and_version_on_standard_output(self):
        for program, newline in ((QUIBTASK, b"\n"), (QUIBPATCH, b"\r\n")):
            name = os.path.basename(program).encode()
            with self.subTest(program=name):
                for word in ("--help", "-h", " --help"):
                    status, out, err = self.run_program(program, word)
                    self.assertEqual((status, err), (0, b""))
                    self.assertTrue(out.startswith(b"Usage : " + name + b" [filename]" + newline),
                                    out)
                    self.assertIn(b"./--help", out)
                status, out, err = self.run_program(program, "--version")
                self.assertEqual((status, err), (0, b""))
                self.assertRegex(out, rb"^" + name + rb" [0-9]+\.[0-9]+\.[0-9]+" + newline + b"$")
                self.assertEqual(self.listdir(), [])

    def test_help_and_version_that_cannot_be_written_end_with_the_writes_number(self):
        # Nothing reached the reader: the line of the failed write and its number, as
        # quibpatch ends its own.
        full = open("/dev/full", "wb")
        self.addCleanup(full.close)
        outputs = [
            # what, shell redirection, stdout, status, reason
            ("a full disk", "", full, 28, b"No space left on device"),
            ("a closed standard output", ">&-", subprocess.DEVNULL, 9, b"Bad file descriptor"),
        ]
        programs = [(QUIBTASK, b"the standard output"), (QUIBPATCH, b"the text to standard output")]
        for program, what_failed in programs:
            name = os.path.basename(program).encode()
            for word in ("--help", "--version"):
                for what, redirect, stdout, status, reason in outputs:
                    with self.subTest(program=name, word=word, output=what):
                        result = subprocess.run(["sh", "-c", 'exec "$0" "$@" ' + redirect,
                                                 program, word], cwd=self.dir, stdout=stdout,
                                                stderr=subprocess.PIPE,
                                                stdin=subprocess.DEVNULL, timeout=self.timeout)
                        self.assertEqual((result.returncode, result.stderr),
                                         (status, b"%s: cannot write %s: %s (error %d)\n"
                                          % (name, what_failed, reason, status)))

    def test_an_empty_argument_is_no_word(self):
        status, out, err = self.run_program(QUIBTASK, "")
        self.assertEqual((status, out, err), (1, b"Usage : quibtask [filename]\n\n", b""))


if __name__ == "__main__":
    main()
