"""The default campaign, byte for byte, built here from its tables rather than by the editor:
what a new file must hold when it is saved right after start-up.

default_campaign() -> bytearray of 15105 bytes.
varied_campaign(seed) -> the same with its options and weapons varied, as a designer sets them.
"""

import os
import struct
import sys

if __package__ in (None, ""):  # run by hand as a script: the package sits one folder up
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest.layout import (CHL_SIZE, CONGRATS, MISSIONS, SLOTS, TEAM_SIZE,  # noqa: E402
                             blank_campaign, cpu_team, mission_text, password, set_slot)

TEAM = (b"ENGLISH TEAMNAME          CPU QUIB 1        CPU QUIB 2        "
        b"CPU QUIB 3        CPU QUIB 4        ")
CONGRATS_LINE_1 = b" C O N G R A T U L A T I O N S  "
PASSWORD_WORD = b"QUIBS"
SLOT15 = [3, 8, 7, 5, 4, 3, 2, 8, 5, 4, 0, 8, 1, 6, 7, 5, 1, 7, 1, 1, 1, 6, 1, 1, 8]


def default_campaign():
    image = blank_campaign()
    for m in range(1, MISSIONS + 1):
        base = mission_text(m)
        header = b"MISSION %d..." % m
        image[base:base + len(header)] = header
        image[password(m):password(m) + 8] = PASSWORD_WORD + b" %02d" % m

        image[cpu_team(m):cpu_team(m) + TEAM_SIZE] = TEAM

        # Slots 2..10, 11 and 30 refer to the mission's lines, Landscape and Password: 8136
        # plus the field's offset in the file.
        first = 8136 + 297 * (m - 1)
        values = {1: m, 2: first, 11: first + 279, 12: 70, 13: 4, 14: 4, 15: SLOT15[m - 1],
                  16: 100, 17: 100, 25: 1, 30: first + 288, 46: 8, 49: 750 + 250 * (m - 1)}
        for n in range(1, 9):
            values[2 + n] = first + 31 * n
        for k in range(18, 30):
            values.setdefault(k, 0)
        for k in range(31, 49):
            values.setdefault(k, 5)
        for k in range(1, SLOTS + 1):
            set_slot(image, m, k, values[k])
    image[CONGRATS:CONGRATS + 32] = CONGRATS_LINE_1
    return image


if __name__ == "__main__":
    # A few figures from the tables, checked by hand.
    image = default_campaign()
    assert len(image) == CHL_SIZE
    assert image[288:297] == b"QUIBS 01\0"
    assert image[mission_text(10):mission_text(10) + 31] == b"MISSION 10..." + b" " * 17 + b"\0"
    assert image[14775:14775 + 33] == b" C O N G R A T U L A T I O N S  \0"
    assert struct.unpack("<i", image[14583:14587])[0] == 15264     # mission 25, slot 2
    assert struct.unpack("<i", image[14695:14699])[0] == 15552     # mission 25, slot 30
    assert struct.unpack("<i", image[9991:9995])[0] == 8424        # mission 1, slot 30
    print("ok")


def varied_campaign(seed):
    """The default campaign with every general option that `quibchl report` tables, and every
    weapon, set in each mission to a value the editor sets, drawn by a seeded generator."""
    import random
    rng = random.Random(seed)
    image = default_campaign()
    for m in range(1, MISSIONS + 1):
        set_slot(image, m, 49, rng.randrange(500, 10001, 250))     # Points
        set_slot(image, m, 16, rng.randrange(50, 751, 5))          # CPU Energy
        set_slot(image, m, 17, rng.randrange(50, 751, 5))          # Human Energy
        set_slot(image, m, 13, rng.randint(1, 4))                  # Number Human Quibs
        set_slot(image, m, 14, rng.randint(1, 4))                  # Number CPU Quibs
        set_slot(image, m, 18, rng.randint(0, 2))                  # CPU Controller
        set_slot(image, m, 12, rng.choice([20, 30, 40, 50, 60, 70]))  # Move Time
        set_slot(image, m, 46, rng.randint(0, 25))                 # Mines On Landscape
        set_slot(image, m, 29, rng.randint(0, 4))                  # Mine Delay
        for k in list(range(31, 42)) + [43, 44, 45, 47, 48]:       # the weapons
            set_slot(image, m, k, rng.randint(-1, 25))
    return image
