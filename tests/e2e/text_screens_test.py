"""The three text screens in a real terminal: typing with the real Backspace, special keys that
arrive as two option keys (Down opens the password, Alt+N the team name, Page Down leaves),
and the saved file differing from the loaded one only in the characters typed.

Usage: text_screens_test.py QUIBTASK
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest.folder import FolderCase  # noqa: E402
from quibtest.layout import (CONGRATS, OPTIONS, blank_campaign, congrats_line,  # noqa: E402
                             cpu_team, mission_text, password, team_field)
from quibtest import key_scripts as keys, suite  # noqa: E402

QUIBTASK = None
CAMP = "camp.chl"

def put(image, offset, data):
    image[offset:offset + len(data)] = data


def loaded_file():
    """A campaign as another program might have written it: blank texts with their NULs, some
    small letters and a comma, TeamName characters 9..18 in use, high bytes in the options."""
    image = blank_campaign()
    for m in range(1, 26):
        put(image, mission_text(m), b"level %d" % m)
        put(image, password(m), b"OLDPW %02d" % m)
        put(image, cpu_team(m), b"ENGLISH TEAMNAMEtail;{}~x!CPU QUIB 1        CPU QUIB 2"
                                b"        CPU QUIB 3        CPU QUIB 4        ")
    for i in range(OPTIONS, CONGRATS):
        image[i] = (i * 7) % 256
    put(image, CONGRATS, b"Well done, quibs")
    return image


def row(screen, n):
    return screen[n - 1]


def field_row(label, text):
    return (" " * 6 + label + text).rstrip()


class TextScreensTest(FolderCase):
    folder_prefix = "quibtext-"

    def setUp(self):
        super().setUp()
        self.loaded = loaded_file()
        self.put(CAMP, self.loaded)

    def start(self):
        term = self.terminal([QUIBTASK, CAMP])
        term.wait_for(lambda s: "Enter Option :" in row(s, 23))
        return term

    def test_typed_fields_are_all_the_saved_file_changes(self):
        expected = bytearray(self.loaded)
        with self.start() as term:
            # Mission 2 becomes current.
            term.press(keys.MISSION_2)
            self.assertEqual(row(term.screen(), 24), " " * 30 + "Current Mission : 2")

            # Mission texts. Down arrow is 0 and 'P': one redraw, then the password entry,
            # with the cursor behind the full field.
            screen = term.press(["'1'"])
            self.assertEqual(row(screen, 5), field_row("Mission Header.... 1 : ", "level 2"))
            self.assertEqual(row(screen, 15), field_row("Password.......... P : ", "OLDPW 02"))
            self.assertEqual(row(screen, 20), "      Q: Quit Text Editor")
            term.send_key(keys.OPEN_PASSWORD)
            term.wait_for(lambda s: term.cursor() == (38, 15))
            term.press(keys.EMPTY_PASSWORD)
            self.assertEqual(term.cursor(), (30, 15))
            screen = term.press(["'sesame'"])
            self.assertEqual(row(screen, 15), field_row("Password.......... P : ", "sesame"))
            self.assertEqual(term.cursor(), (36, 15))
            screen = term.press(["Enter"])
            self.assertEqual(row(screen, 15), field_row("Password.......... P : ", "SESAME"))
            put(expected, password(2), b"SESAME  ")

            # The header line: Enter alone stores its small letters as capitals.
            term.press(["'1'"])
            self.assertEqual(term.cursor(), (37, 5))
            screen = term.press(["Enter"])
            self.assertEqual(row(screen, 5), field_row("Mission Header.... 1 : ", "LEVEL 2"))
            put(expected, mission_text(2), b"LEVEL 2")

            # Page Down is 0 and 'Q': it leaves the screen.
            term.send_key("PageDown")
            screen = term.wait_for(lambda s: "1. Edit Level Texts" in row(s, 5))

            # Computer team. Alt+N is 0 and 0x31: the TeamName entry, full at 8 characters;
            # its characters 9..18 are shown and kept.
            screen = term.press(["'2'"])
            self.assertEqual(row(screen, 5), field_row("Team Name.....1 : ", "TEAMNAMEtail;{}~x!"))
            term.send_key(keys.OPEN_TEAM_NAME)
            term.wait_for(lambda s: term.cursor() == (33, 5))
            term.press(keys.RETYPE_TEAM_NAME)
            screen = term.press(["Enter"])
            self.assertEqual(row(screen, 5), field_row("Team Name.....1 : ", "TEAMCREWtail;{}~x!"))
            put(expected, team_field(2, "TeamName"), b"TEAMCREW")

            term.press(["'3'"])
            self.assertEqual(term.cursor(), (35, 8))
            term.press(keys.RETYPE_QUIB_2)
            screen = term.press(["Enter"])
            self.assertEqual(row(screen, 8), field_row("Quib 2....... 3 : ", "ZED"))
            put(expected, team_field(2, "Member2"), b"ZED       ")
            screen = term.press(["'q'"])
            self.assertIn("1. Edit Level Texts", row(screen, 5))

            # Congratulations: the tenth line is selected with 0.
            screen = term.press(["'5'"])
            self.assertEqual(row(screen, 5),
                             field_row("Congrats Header... 1 : ", "Well done, quibs"))
            term.press(["'0'"])
            self.assertEqual(term.cursor(), (30, 14))
            term.press(keys.TENTH_LINE)
            screen = term.press(["PageDown"])
            self.assertIn("1. Edit Level Texts", row(screen, 5))
            put(expected, congrats_line(10), b"THE END")

            term.press(["'S'"], settle=False)
            self.assertEqual(term.wait_exit(), 0)
        self.assert_file(CAMP, expected)


if __name__ == "__main__":
    QUIBTASK = os.path.abspath(sys.argv.pop(1))
    suite.main()
