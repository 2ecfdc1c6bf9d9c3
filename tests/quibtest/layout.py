"""Where each field lies in a challenge file, and where quibpatch puts each of its bytes in the
game executable. The one copy of these numbers for every Python suite, written out by hand.

Challenge file, 15105 bytes, the sections back to back:
    Texts     0      25 x 297: Lines 1..9 (31 each, NUL last), Landscape (9), Password (9)
    Teams     7425   25 x 98:  SampleBank (8), TeamName, Captain, Member2..Member4 (18 each)
    Options   9875   25 x 196: Slots 1..49, signed 32-bit, least significant byte first
    Congrats  14775  330:      Lines 1..10 (33 each, NUL last)

qbst.exe, 491805 bytes; quibpatch fills three regions and leaves every other byte:
    411861  Congrats (330)
    415688  Texts (7425)
    483164  25 mission blocks of 294: Slots 1..15 (60), CpuTeam (98), Slots 16..49 (136)

Missions count from 1 to 25, lines and slots from 1; offsets are from the start of the file.
"""

import struct

MISSIONS = 25
CHL_SIZE = 15105

TEXTS, TEXT_SIZE = 0, 297
LINES, LINE_SIZE = 9, 31           # 30 characters and a NUL
SHORT_FIELD_SIZE = 9               # Landscape and Password: 8 characters and a NUL
LANDSCAPE, PASSWORD = 279, 288     # within a mission's text

TEAMS, TEAM_SIZE = 7425, 98
# Within a computer team; the five names are 18 bytes each, the sample bank 8; no NUL.
TEAM_FIELDS = {"SampleBank": 0, "TeamName": 8, "Captain": 26, "Member2": 44, "Member3": 62,
               "Member4": 80}
NAME_SIZE = 18

OPTIONS, OPTIONS_SIZE = 9875, 196
SLOTS, SLOT_SIZE = 49, 4

CONGRATS, CONGRATS_SIZE = 14775, 330
CONGRATS_LINES, CONGRATS_LINE_SIZE = 10, 33   # 32 characters and a NUL

EXE_SIZE = 491805
EXE_CONGRATS = 411861
EXE_TEXTS = 415688
EXE_BLOCKS, BLOCK_SIZE = 483164, 294
SLOTS_BEFORE_TEAM = 15             # a block: these slots, the computer team, the other slots


def mission_text(m):
    return TEXTS + TEXT_SIZE * (m - 1)


def mission_line(m, n):
    return mission_text(m) + LINE_SIZE * (n - 1)


def landscape(m):
    return mission_text(m) + LANDSCAPE


def password(m):
    return mission_text(m) + PASSWORD


def cpu_team(m):
    return TEAMS + TEAM_SIZE * (m - 1)


def team_field(m, name):
    """Offset of a computer team's field, by its name in TEAM_FIELDS."""
    return cpu_team(m) + TEAM_FIELDS[name]


def slot(m, k):
    """Offset of option slot k (1..49) of mission m."""
    return OPTIONS + OPTIONS_SIZE * (m - 1) + SLOT_SIZE * (k - 1)


def get_slot(image, m, k):
    return struct.unpack_from("<i", image, slot(m, k))[0]


def set_slot(image, m, k, value):
    struct.pack_into("<i", image, slot(m, k), value)


def congrats_line(n):
    return CONGRATS + CONGRATS_LINE_SIZE * (n - 1)


def blank_campaign():
    """15105 blanks with the NUL that ends each text field (the mission lines, Landscape,
    Password, the congratulations lines) in place: a bytearray to write campaigns on."""
    image = bytearray(b" " * CHL_SIZE)
    for m in range(1, MISSIONS + 1):
        for n in range(1, LINES + 1):
            image[mission_line(m, n) + LINE_SIZE - 1] = 0
        image[landscape(m) + SHORT_FIELD_SIZE - 1] = 0
        image[password(m) + SHORT_FIELD_SIZE - 1] = 0
    for n in range(1, CONGRATS_LINES + 1):
        image[congrats_line(n) + CONGRATS_LINE_SIZE - 1] = 0
    return image


def exe_offset(b):
    """Where quibpatch puts byte b (0..15104) of a challenge file in qbst.exe."""
    if b < TEAMS:
        return EXE_TEXTS + b
    head = SLOT_SIZE * SLOTS_BEFORE_TEAM
    if b < OPTIONS:
        m, k = divmod(b - TEAMS, TEAM_SIZE)
        return EXE_BLOCKS + BLOCK_SIZE * m + head + k
    if b < CONGRATS:
        m, k = divmod(b - OPTIONS, OPTIONS_SIZE)
        return EXE_BLOCKS + BLOCK_SIZE * m + (k if k < head else k + TEAM_SIZE)
    return EXE_CONGRATS + (b - CONGRATS)


def patched(exe, chl):
    """qbst.exe as quibpatch leaves it after installing the campaign chl."""
    out = bytearray(exe)
    for b, value in enumerate(chl):
        out[exe_offset(b)] = value
    return bytes(out)


# The numbers above checked against each other: sections and blocks back to back.
assert TEXTS + MISSIONS * TEXT_SIZE == TEAMS
assert TEAMS + MISSIONS * TEAM_SIZE == OPTIONS
assert OPTIONS + MISSIONS * OPTIONS_SIZE == CONGRATS
assert CONGRATS + CONGRATS_SIZE == CHL_SIZE == CONGRATS_LINES * CONGRATS_LINE_SIZE + CONGRATS
assert LINES * LINE_SIZE == LANDSCAPE and PASSWORD + SHORT_FIELD_SIZE == TEXT_SIZE
assert TEAM_FIELDS["Member4"] + NAME_SIZE == TEAM_SIZE and SLOTS * SLOT_SIZE == OPTIONS_SIZE
assert BLOCK_SIZE == OPTIONS_SIZE + TEAM_SIZE
assert EXE_CONGRATS + CONGRATS_SIZE <= EXE_TEXTS
assert EXE_TEXTS + MISSIONS * TEXT_SIZE <= EXE_BLOCKS <= EXE_SIZE - MISSIONS * BLOCK_SIZE
