"""The general options and weapons screens in a real terminal: values stepped with the real
arrow and page keys, special keys dropped whole at the option prompt, values a file holds
outside the ranges shown as loaded, and the saved file differing from the loaded one only in
the slots stepped.

Usage: option_screens_test.py QUIBTASK
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest.campaign import default_campaign  # noqa: E402
from quibtest.folder import FolderCase  # noqa: E402
from quibtest.layout import get_slot, set_slot  # noqa: E402
from quibtest import key_scripts as keys, suite  # noqa: E402

QUIBTASK = None
CAMP = "camp.chl"

def row(screen, n):
    return screen[n - 1]


def row_of(*parts):
    """A row as the screen shows it: each (column, text) from its column, no trailing blanks."""
    text = ""
    for column, part in parts:
        text = text.ljust(column - 1) + part
    return text.rstrip()


LEGEND = {
    15: row_of((26, "Up     : + 1"), (43, "Down   : - 1")),
    16: row_of((26, "Pg Up  : + 5"), (43, "Pg Dwn : - 5")),
    17: row_of((26, "Right  : On"), (43, "Left   : Off")),
    18: row_of((26, "Enter  : Finish")),
}


def menu_shown(screen):
    return "1. Edit Level Texts" in row(screen, 5)


class OptionScreensTest(FolderCase):
    folder_prefix = "quibopts-"

    def start(self):
        term = self.terminal([QUIBTASK, CAMP])
        term.wait_for(menu_shown)
        return term

    def test_new_file_one_option_and_one_weapon_stepped(self):
        expected = default_campaign()
        with self.start() as term:
            term.press(keys.MISSION_3)
            self.assertEqual(row(term.screen(), 24), row_of((31, "Current Mission : 3")))

            screen = term.press(["'3'"])
            self.assertEqual(row(screen, 5), row_of((8, "Points................1 : 1250"),
                                                    (44, "Unknown [0,1,2].......A : 0")))
            self.assertEqual(row(screen, 13), row_of((8, "CPU Controller........6 : GOOD")))
            self.assertEqual(row(screen, 17), row_of((8, "Teleport Delay........9 : OFF"),
                                                     (44, "Move Time.............I : INFINITE")))
            self.assertEqual(row(screen, 19), row_of((44, "Unknown [0-8].........J : 7")))
            self.assertEqual(row(screen, 20), row_of((7, "Q: Quit Options Editor")))
            self.assertEqual(term.cursor(), (20, 23))

            # Page Up is 0 and 'I': both dropped at the prompt, so Move Time is not opened.
            term.send_key("PageUp")
            screen = term.wait_stable()
            self.assertEqual(term.cursor(), (20, 23))
            self.assertEqual(row(screen, 17), row_of((8, "Teleport Delay........9 : OFF"),
                                                     (44, "Move Time.............I : INFINITE")))

            # Points: the value is shown again at once, the key stays echoed at the prompt.
            term.press(["'1'"])
            self.assertEqual(term.cursor(), (38, 5))
            screen = term.press(["Up"])
            self.assertEqual(row(screen, 5)[:37].rstrip(), row_of((8, "Points................1 : 1500")))
            self.assertEqual(row(screen, 23), row_of((5, "Enter Option : 1")))
            term.press(["Up"])
            screen = term.press(["Down"])
            self.assertEqual(row(screen, 5)[:37].rstrip(), row_of((8, "Points................1 : 1500")))
            self.assertEqual(term.cursor(), (38, 5))
            # Esc and the page keys do nothing while a value is stepped.
            term.press(["Escape", "PageDown"], settle=False)
            screen = term.press(["Enter"])
            self.assertEqual(row(screen, 5), row_of((8, "Points................1 : 1500"),
                                                    (44, "Unknown [0,1,2].......A : 0")))
            self.assertEqual(term.cursor(), (20, 23))
            set_slot(expected, 3, 49, 1500)

            screen = term.press(["'q'"])
            self.assertTrue(menu_shown(screen))

            # Bazooka: the legend while it is edited, the cursor one right of the value first.
            screen = term.press(["'4'"])
            self.assertEqual(row(screen, 5), row_of((12, "Bazooka......... 1 : 5"),
                                                    (44, "Teleport........ A : 5")))
            self.assertEqual(row(screen, 20), row_of((7, "Q: Quit Weapon Editor")))
            screen = term.press(["'1'"])
            for n, text in LEGEND.items():
                self.assertEqual(row(screen, n), text)
            self.assertEqual(term.cursor(), (34, 5))
            screen = term.press(["PageUp"])
            self.assertEqual(row(screen, 5)[:35].rstrip(), row_of((12, "Bazooka......... 1 : 10")))
            self.assertEqual(term.cursor(), (35, 5))
            term.press(keys.BAZOOKA_TO_25)                      # 15, 20, 25
            screen = term.press(["Up"])                         # past 25: On
            self.assertEqual(row(screen, 5)[:35].rstrip(), row_of((12, "Bazooka......... 1 : On")))
            term.press(["Left"])                                # Off
            screen = term.press(["PageDown"])                   # below On: 25
            self.assertEqual(row(screen, 5)[:35].rstrip(), row_of((12, "Bazooka......... 1 : 25")))
            term.press(["Down", "Down"])
            screen = term.press(["Enter"])
            self.assertEqual(row(screen, 5), row_of((12, "Bazooka......... 1 : 23"),
                                                    (44, "Teleport........ A : 5")))
            for n in LEGEND:
                self.assertEqual(row(screen, n), "")
            set_slot(expected, 3, 31, 23)

            # Up is 0 and 'H': both dropped, so Sheep is not opened.
            term.send_key("Up")
            term.wait_stable()
            self.assertEqual(term.cursor(), (20, 23))
            screen = term.press(["'Q'"])
            self.assertTrue(menu_shown(screen))
            term.press(["'S'"], settle=False)
            self.assertEqual(term.wait_exit(), 0)
        self.assert_file(CAMP, expected)

    def test_loaded_values_outside_the_ranges(self):
        loaded = default_campaign()
        set_slot(loaded, 1, 49, 20000)   # Points
        set_slot(loaded, 1, 12, 65606)   # Move Time, 70 in its low 16 bits
        set_slot(loaded, 1, 18, 7)       # CPU Controller without a name
        set_slot(loaded, 1, 31, 40)      # Bazooka
        set_slot(loaded, 1, 35, -3)      # Homing Missile
        set_slot(loaded, 1, 44, 65535)   # Teleport, all ones in its low 16 bits
        set_slot(loaded, 1, 15, -2147483647)  # J, as wide as a slot gets
        self.put(CAMP, loaded)
        expected = bytearray(loaded)
        with self.start() as term:
            screen = term.press(["'3'"])
            self.assertEqual(row(screen, 5), row_of((8, "Points................1 : 20000"),
                                                    (44, "Unknown [0,1,2].......A : 0")))
            self.assertEqual(row(screen, 13), row_of((8, "CPU Controller........6 : 7")))
            self.assertEqual(row(screen, 17), row_of((8, "Teleport Delay........9 : OFF"),
                                                     (44, "Move Time.............I : INFINITE")))
            self.assertEqual(row(screen, 19),
                             row_of((44, "Unknown [0-8].........J : -2147483647")))
            self.assertEqual(row(screen, 20), row_of((7, "Q: Quit Options Editor")))
            # Enter alone brings Points into range: above the maximum goes on at the minimum.
            term.press(["'1'"])
            screen = term.press(["Enter"])
            self.assertEqual(row(screen, 5), row_of((8, "Points................1 : 500"),
                                                    (44, "Unknown [0,1,2].......A : 0")))
            set_slot(expected, 1, 49, 500)
            term.press(["'q'"])

            screen = term.press(["'4'"])
            self.assertEqual(row(screen, 5), row_of((12, "Bazooka......... 1 : 40"),
                                                    (44, "Teleport........ A : On")))
            self.assertEqual(row(screen, 6), row_of((12, "Homing Missile.. 2 : -3"),
                                                    (44, "Blow Torch...... B : 5")))
            term.press(["'1'"])
            screen = term.press(["Up"])                          # 41 is above 25: On
            self.assertEqual(row(screen, 5)[:35].rstrip(), row_of((12, "Bazooka......... 1 : On")))
            term.press(["Left"])
            term.press(["Enter"])
            set_slot(expected, 1, 31, 0)
            term.press(["'2'"])
            screen = term.press(["PageUp"])                      # -3 + 5
            self.assertEqual(row(screen, 6)[:35].rstrip(), row_of((12, "Homing Missile.. 2 : 2")))
            screen = term.press(["Enter"])
            self.assertEqual(row(screen, 5), row_of((12, "Bazooka......... 1 : Off"),
                                                    (44, "Teleport........ A : On")))
            self.assertEqual(row(screen, 6), row_of((12, "Homing Missile.. 2 : 2"),
                                                    (44, "Blow Torch...... B : 5")))
            set_slot(expected, 1, 35, 2)
            term.press(["Escape"], settle=False)
            term.wait_for(menu_shown)
            term.press(["'s'"], settle=False)
            self.assertEqual(term.wait_exit(), 0)
        self.assert_file(CAMP, expected)
        # Never edited, so kept as loaded.
        saved = self.get(CAMP)
        self.assertEqual(get_slot(saved, 1, 12), 65606)
        self.assertEqual(get_slot(saved, 1, 44), 65535)


if __name__ == "__main__":
    QUIBTASK = os.path.abspath(sys.argv.pop(1))
    suite.main()
