"""The exit statuses of file errors that README.txt (packaging/README-windows.txt) lists, each
row against the Windows programs under Wine: every status a situation below makes is a row of
the table whose words say that situation, and every row is made here or, where Wine cannot
make it (a full or write-protected disk, a lock Wine does not enforce on reads), is the DOS
number that the one table of Windows errors (base/win32_errors.cc) gives its Windows error.

Usage: readme_statuses_test.py QUIBCHL QUIBPATCH HOLD_FILE  (run from the source folder)
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest.folder import FolderCase, random_bytes  # noqa: E402
from quibtest.system import RUNNER  # noqa: E402
from quibtest import suite  # noqa: E402

QUIBCHL = QUIBPATCH = HOLD_FILE = None
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXE_SIZE = 491805

# What Wine cannot make, by the Windows error and the DOS number's name in base/win32_errors.h.
NOT_MADE_HERE = {
    33: ("ERROR_LOCK_VIOLATION", "kDosLockViolation"),
    80: ("ERROR_FILE_EXISTS", "kDosFileExists"),
    100: ("ERROR_HANDLE_EOF", "100"),
    101: ("ERROR_DISK_FULL", "kDosWriteError"),
    150: ("ERROR_WRITE_PROTECT", "kDosWriteProtected"),
    162: ("ERROR_GEN_FAILURE", "kDosGeneralFailure"),
}


def readme_rows():
    """{status: its words} of the table after 'exits with the DOS error number'."""
    with open(os.path.join(SOURCE, "packaging", "README-windows.txt"), encoding="utf-8") as f:
        text = f.read()
    table = text.split("exits with the DOS error number of the failure:")[1].strip("\n")
    rows = {}
    number = None
    for line in table.split("\n"):
        found = re.match(r"^  (\d+) +(.*)$", line)
        if found:
            number = int(found.group(1))
            rows[number] = found.group(2)
        elif line.startswith("       ") and number is not None:
            rows[number] += " " + line.strip()
        else:
            break
    return rows


class ReadmeStatusesTest(FolderCase):
    folder_prefix = "quibreadme-"

    def setUp(self):
        super().setUp()
        self.timeout = 60
        self.rows = readme_rows()
        self.assertGreater(len(self.rows), 5, self.rows)  # the table was found

    def held(self, name):
        """name kept open by another program, shared with no one, until the test ends."""
        holder = subprocess.Popen([*RUNNER, HOLD_FILE, name], cwd=self.dir,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(holder.wait, 30)
        self.addCleanup(holder.stdin.close)
        self.assertEqual(holder.stdout.readline(), b"held\n")

    def test_each_status_the_programs_give_is_the_row_that_says_so(self):
        self.assertEqual(self.run_program(QUIBCHL, "new", "camp.chl")[0], 0)
        self.put("qbst.exe", random_bytes(EXE_SIZE, 3))
        self.put("readonly.exe", random_bytes(EXE_SIZE, 4), 0o444)
        self.put("taken.chl", b"")
        self.put("camp.json", self.run_program(QUIBCHL, "export", "camp.chl")[1])
        missing = "a folder on the way that does not exist (Path not found)"
        held = "a file another program has open, such as the game (Sharing violation)"
        replaced = "would replace (--force) while another program has it open"
        cases = [
            # (what, program, arguments, status, reason, the row's words)
            ("show in a missing folder", QUIBCHL, ["show", "nodir\\camp.chl"], 103,
             "Path not found", missing),
            ("new in a missing folder", QUIBCHL, ["new", "nodir\\camp.chl"], 103,
             "Path not found", missing),
            ("install into a missing folder", QUIBCHL, ["install", "camp.chl", "nodir\\qbst.exe"],
             103, "Path not found", missing),
            ("report into a missing folder", QUIBCHL, ["report", "camp.chl", "nodir\\r.html"],
             103, "Path not found", missing),
            ("quibpatch from a missing folder", QUIBPATCH, ["nodir\\camp.chl"], 103,
             "Path not found", missing),
            ("install into a read-only game", QUIBCHL, ["install", "camp.chl", "readonly.exe"],
             103, "Access denied", "a read-only game (Access denied)"),
            ("install into the game held open", QUIBCHL, ["install", "--force", "camp.chl"],
             103, "Sharing violation", held),
            ("restore of the game held open", QUIBCHL, ["restore"], 103, "Sharing violation",
             held),
            ("quibpatch into the game held open", QUIBPATCH, ["camp.chl"], 103,
             "Sharing violation", held),
            ("new under a name too long", QUIBCHL, ["new", "n" * 300 + ".chl"], 3,
             "Name too long", "a part of a name of more than 255 characters"),
            ("new over a file held open", QUIBCHL, ["new", "--force", "taken.chl"], 5,
             "Sharing violation", replaced),
            ("import over a file held open", QUIBCHL, ["import", "--force", "camp.json",
                                                      "taken.chl"], 5,
             "Sharing violation", replaced),
        ]
        self.put("qbst.exe.original", random_bytes(EXE_SIZE, 3))
        self.held("qbst.exe")
        self.held("taken.chl")
        made = set()
        for what, program, args, status, reason, words in cases:
            with self.subTest(what):
                got, _, err = self.run_program(program, *args)
                self.assertEqual(got, status, err)
                self.assertIn(("%s (error %d)" % (reason, status)).encode(), err)
                self.assertIn(status, self.rows)
                self.assertIn(words, self.rows[status])
                made.add(status)
        # Every row is made above, or is the number of the Windows error it stands for.
        self.assertEqual(set(self.rows), made | set(NOT_MADE_HERE))
        with open(os.path.join(SOURCE, "base", "win32_errors.cc"), encoding="utf-8") as f:
            table = f.read()
        with open(os.path.join(SOURCE, "base", "win32_errors.h"), encoding="utf-8") as f:
            numbers = dict(re.findall(r"constexpr int (kDos\w+) = (\d+);", f.read()))
        for status, (error, name) in NOT_MADE_HERE.items():
            with self.subTest(status=status):
                self.assertNotIn(status, made)
                self.assertIn("{%s, %s," % (error, name), table)
                self.assertEqual(int(numbers.get(name, name)), status)


if __name__ == "__main__":
    QUIBCHL, QUIBPATCH, HOLD_FILE = sys.argv[1:4]
    del sys.argv[1:4]
    suite.main()
