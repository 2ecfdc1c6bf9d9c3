"""Text the Windows programs write to a console, under Wine in tmux (Wine makes the pane a
console of code page 437): a name with letters beyond ASCII shows as its characters in
quibchl's, quibpatch's and quibtask's lines, not as the UTF-8 bytes read in code page 437
("Gr├╢├ƒe"); the same lines sent to a pipe are the UTF-8 bytes, as on Linux.

Usage: console_text_test.py QUIBCHL QUIBPATCH QUIBTASK
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest.campaign import default_campaign  # noqa: E402
from quibtest.folder import FolderCase  # noqa: E402
from quibtest import suite  # noqa: E402

QUIBCHL = QUIBPATCH = QUIBTASK = None
NAME = "Neue Größe.chl"


def menu_shown(screen):
    return screen[22].startswith("    Enter Option :") and "Current Mission" in screen[23]


class ConsoleTextTest(FolderCase):
    folder_prefix = "quibconsole-"

    def setUp(self):
        super().setUp()
        self.timeout = 60
        self.put(NAME, default_campaign())

    def shown(self, argv, line):
        """The pane (wide enough for the line) after argv ends: its first row is line."""
        term = self.terminal(argv, columns=200)
        term.wait_exit(timeout=60)
        screen = term.wait_for(lambda s: s[0] != "")
        self.assertEqual(screen[0], line, "\n".join(screen))

    def test_the_toolbox_and_the_installer_name_a_file_in_its_characters(self):
        cases = [
            ([QUIBCHL, "new", NAME],
             'quibchl: "%s" exists; give --force to replace it' % NAME),
            ([QUIBPATCH, "nodir\\" + NAME],
             'quibpatch: cannot open "nodir\\%s" for reading: Path not found (error 103)'
             % NAME),
        ]
        for argv, line in cases:
            with self.subTest(argv[0]):
                self.shown(argv, line)
                # Into a pipe: the UTF-8 bytes of the same line.
                status, _, err = self.run_program(*argv)
                self.assertEqual(err, (line + "\n").encode("utf-8"))

    def test_the_editors_line_after_ctrl_c_names_the_kept_edits_in_their_characters(self):
        term = self.terminal([QUIBTASK, NAME])
        term.wait_for(menu_shown)
        term.press(["'3'", "'1'", "Up"])  # mission 1's points stepped up: an unsaved edit
        term.send_key("C-c")
        self.assertEqual(term.wait_exit(timeout=60), 0x3A)
        # Wine's console in the pane writes the line where the editor's screen left the
        # cursor, over what it drew, wrapped at the 80th column: the rows read as one text.
        line = 'quibtask: the unsaved edits are in "%s.save"' % NAME
        screen = term.wait_for(lambda s: line in "".join(s))
        self.assertIn(line, "".join(screen))
        self.assertTrue(os.path.exists(self.path(NAME + ".save")))


if __name__ == "__main__":
    QUIBCHL, QUIBPATCH, QUIBTASK = sys.argv[1:4]
    del sys.argv[1:4]
    suite.main()
