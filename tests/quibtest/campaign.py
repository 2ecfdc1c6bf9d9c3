"""The default campaign, byte for byte, built here from its tables rather than by the editor:
what a new file must hold when it is saved right after start-up.

default_campaign() -> bytearray of 15105 bytes.
"""

import struct

SIZE = 15105
TEXTS, TEAMS, OPTIONS, CONGRATS = 0, 7425, 9875, 14775
TEXT_SIZE, TEAM_SIZE, OPTIONS_SIZE = 297, 98, 196

TEAM = (b"ENGLISH TEAMNAME          CPU QUIB 1        CPU QUIB 2        "
        b"CPU QUIB 3        CPU QUIB 4        ")
CONGRATS_LINE_1 = b" C O N G R A T U L A T I O N S  "
PASSWORD_WORD = b"QUIBS"
SLOT15 = [3, 8, 7, 5, 4, 3, 2, 8, 5, 4, 0, 8, 1, 6, 7, 5, 1, 7, 1, 1, 1, 6, 1, 1, 8]


def mission_text(m):
    return TEXTS + TEXT_SIZE * (m - 1)


def slot(m, k):
    """File offset of option slot k (1..49) of mission m (1..25)."""
    return OPTIONS + OPTIONS_SIZE * (m - 1) + 4 * (k - 1)


def default_campaign():
    image = bytearray(b" " * SIZE)
    for m in range(1, 26):
        base = mission_text(m)
        header = b"MISSION %d..." % m
        image[base:base + len(header)] = header
        for n in range(9):
            image[base + 31 * n + 30] = 0
        image[base + 287] = 0
        password = PASSWORD_WORD + b" %02d" % m
        image[base + 288:base + 296] = password
        image[base + 296] = 0

        team = TEAMS + TEAM_SIZE * (m - 1)
        image[team:team + TEAM_SIZE] = TEAM

        first = 8136 + 297 * (m - 1)
        values = {1: m, 2: first, 11: first + 279, 12: 70, 13: 4, 14: 4, 15: SLOT15[m - 1],
                  16: 100, 17: 100, 25: 1, 30: first + 288, 46: 8, 49: 750 + 250 * (m - 1)}
        for n in range(1, 9):
            values[2 + n] = first + 31 * n
        for k in range(18, 30):
            values.setdefault(k, 0)
        for k in range(31, 49):
            values.setdefault(k, 5)
        for k in range(1, 50):
            image[slot(m, k):slot(m, k) + 4] = struct.pack("<i", values[k])
    image[CONGRATS:CONGRATS + 32] = CONGRATS_LINE_1
    for n in range(10):
        image[CONGRATS + 33 * n + 32] = 0
    return image


if __name__ == "__main__":
    # A few figures from the tables, checked by hand.
    image = default_campaign()
    assert len(image) == SIZE
    assert image[288:297] == b"QUIBS 01\0"
    assert image[mission_text(10):mission_text(10) + 31] == b"MISSION 10..." + b" " * 17 + b"\0"
    assert struct.unpack("<i", image[slot(25, 2):slot(25, 2) + 4])[0] == 15264
    assert struct.unpack("<i", image[slot(25, 30):slot(25, 30) + 4])[0] == 15552
    assert struct.unpack("<i", image[slot(1, 30):slot(1, 30) + 4])[0] == 8424
    print("ok")
