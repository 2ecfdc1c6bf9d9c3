"""Key scripts for the editor: the keys a suite types, in Terminal.press's form (tmux key
names; 'quoted' items are literal text), one copy for the tmux suites and the web page's.

Each constant is one step a suite types between two looks at the screen; SCRIPTS strings them
into whole walks that start on the main menu of an existing campaign and end on it again,
together visiting every screen with every key it takes:

    main_menu_and_mission   the main menu's idle keys, the mission changed both ways (wrapping
                            past 1 and 25) with Up/Down and the keypad-less arrows, Enter
    mission_texts           typing, Backspace, Enter, the special keys that arrive as option
                            keys (Down = P, Alt+N = 1, Alt+M = 2, Page Down = Q) and a special
                            key typed into a field
    computer_team           every name field, Alt+N / Alt+M, the sample bank, Backspace to
                            empty and past it
    congratulations         the ten lines (0 the tenth), Alt+B = 0, Page Down leaving
    general_options         every option key 1..9, A..J stepped up and down and ended, the
                            special keys dropped at the prompt, Esc and page keys while a
                            value is stepped
    weapons                 every weapon key 1..8, A..H with Up/Down, PgUp/PgDn, Right (On),
                            Left (Off), Enter, the wraps past 25 and below On

The save (S) and quit (Q, Esc) keys end the editor and are typed by the suites themselves.
"""

# The current mission changed with the option key 6, the arrows and Enter.
MISSION_2 = ["'6'", "Up", "Enter"]
MISSION_3 = ["'6'", "Up", "Up", "Enter"]

# On the general options screen: Points selected and stepped up once (750 + 250), not ended.
STEP_POINTS = ["'3'", "'1'", "Up"]
# The same, ended, and back at the main menu.
EDIT_POINTS = STEP_POINTS + ["Enter", "'q'"]

# Mission texts: the password (Down is 0 and 'P') emptied of its 8 characters and retyped.
OPEN_PASSWORD = "Down"
EMPTY_PASSWORD = ["BSpace"] * 8
# Mission 3's password by its letter key, emptied and retyped, back at the main menu.
NEW_PASSWORD_3 = ["'1'", "'p'"] + EMPTY_PASSWORD + ["'newpw'", "Enter", "'q'"]

# Computer team: TeamName opened by Alt+N (0 and 0x31), its last four characters retyped.
OPEN_TEAM_NAME = "M-n"
RETYPE_TEAM_NAME = ["BSpace"] * 4 + ["'crew'"]
# Quib 2 (opened with 3), its ten characters emptied and retyped.
RETYPE_QUIB_2 = ["BSpace"] * 10 + ["'zed'"]

# Congratulations: the tenth line (opened with 0) typed with a slip taken back, and ended.
TENTH_LINE = ["'the endx'", "BSpace", "Enter"]

# Weapons: Bazooka stepped by five three more times (from 10 to 25).
BAZOOKA_TO_25 = ["PageUp", "PageUp", "PageUp"]


def _every(keys, then):
    out = []
    for key in keys:
        out += ["'%s'" % key] + then
    return out


SCRIPTS = {
    "main_menu_and_mission": (
        ["'x'", "'7'", "F1", "F10"]                  # no option: the menu stays
        + ["'6'", "Down", "Down", "Up", "Enter"]     # 1 -> 25 -> 24 -> 25
        + ["'6'", "Up", "Up", "Up", "Enter"]         # 25 -> 1 -> 2 -> 3
        + ["'6'", "Left", "Home", "Enter"]
        + MISSION_2),
    "mission_texts": (
        MISSION_2 + ["'1'", OPEN_PASSWORD] + EMPTY_PASSWORD + ["'sesame'", "Enter"]
        + ["'1'", "Enter"]                            # small letters stored as capitals
        + ["M-m", "'second line'", "Enter"]           # Alt+M is 0 and '2'
        + ["M-n", "BSpace", "'!'", "Enter"]           # Alt+N is 0 and '1'
        + ["'l'", "BSpace", "BSpace", "'moon'", "Left", "Enter"]
        + ["'9'", "'a line of thirty characters ok'", "'x'", "Enter"]
        + ["'3'", "BSpace", "Enter", "'x'", "F5", "PageDown"]),
    "computer_team": (
        ["'2'", OPEN_TEAM_NAME] + RETYPE_TEAM_NAME + ["Enter", "'3'"] + RETYPE_QUIB_2
        + ["Enter"]
        + ["M-m", "'Cap'", "Enter", "'4'", "'quib four'", "Enter"]
        + ["'5'", "BSpace", "Enter", "'6'"] + ["BSpace"] * 9 + ["'bank'", "Enter"]
        + ["'1'", "'toolongname'", "Enter", "'Q'"]),
    "congratulations": (
        ["'5'", "'0'"] + TENTH_LINE + ["M-b", "BSpace", "Enter", "'1'", "'Well done'", "Enter"]
        + ["M-n", "Enter", "M-m", "'bye'", "Enter", "'9'", "Up", "Enter", "PageDown"]),
    "general_options": (
        MISSION_3 + ["'3'", "PageUp", "Up", "F7"]                 # dropped at the prompt
        + ["'1'", "Up", "Up", "Down", "Escape", "PageDown", "Enter"]
        + _every("23456789", ["Up", "Enter"])
        + _every("ABCDEFGHIJ", ["Down", "Enter"])
        + ["'i'", "Up", "Up", "Up", "Enter", "'q'"]),
    "weapons": (
        ["'4'", "'1'", "PageUp"] + BAZOOKA_TO_25 + ["Up", "Left", "PageDown", "Down", "Down",
                                                    "Enter", "Up"]
        + _every("2345678", ["Right", "Enter"])
        + _every("ABCDEFGH", ["Left", "PageDown", "Enter"])
        + ["'h'", "Down", "Down", "Down", "Enter", "'Q'"]),
}
