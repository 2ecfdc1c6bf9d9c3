#!/usr/bin/env python3
"""How long `quibchl share` codes are, beside the campaign's .chl compressed by gzip -9, for
campaigns built here from the format: the default one; ten fields changed as a designer
changes them; every mission's header line and password changed; the tests' fixture campaigns
(tests/fuzz/corpus/challenge_file, tests/quibtest/campaign.py's varied campaign); 15105 bytes
of noise, the most a code can hold. Each code is read back by `quibchl unshare` and compared.

Usage: bench/share_code_size.py QUIBCHL

The goals: the default campaign a few characters; ten changed fields under 200; every header
and password under 2,500; a whole campaign under cmd.exe's 8191-character line is not one
(noise takes more: `unshare -` reads it from standard input). A measure, never a test.
"""

import gzip
import os
import random
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from quibtest.campaign import default_campaign, varied_campaign  # noqa: E402
from quibtest.layout import (MISSIONS, congrats_line, mission_line, password,  # noqa: E402
                             set_slot, team_field)

CORPUS = os.path.join(HERE, "..", "tests", "fuzz", "corpus", "challenge_file")


def ten_fields():
    """Ten edits of a designer: options of three missions, a weapon, a password, a header, a
    team name and a congratulations line."""
    image = default_campaign()
    set_slot(image, 1, 49, 2000)    # Points
    set_slot(image, 1, 12, 40)      # Move Time
    set_slot(image, 2, 38, -1)      # Sheep On
    set_slot(image, 3, 16, 300)     # CPU Energy
    set_slot(image, 3, 46, 20)      # Mines On Landscape
    set_slot(image, 7, 18, 2)       # CPU Controller POOR
    image[password(4):password(4) + 8] = b"SECRET  "
    image[mission_line(5, 1):mission_line(5, 1) + 30] = b"THE LONG MARCH".ljust(30)
    image[team_field(6, "TeamName"):team_field(6, "TeamName") + 8] = b"WOOLIES "
    image[congrats_line(3):congrats_line(3) + 32] = b"YOU BEAT THEM ALL".ljust(32)
    return image


def headers_and_passwords():
    """Every mission's header line and password changed to text of its own."""
    rng = random.Random(11)
    words = [b"RIVER", b"CROSSING", b"NIGHT", b"RAID", b"SHEEP", b"STORM", b"HILL", b"LAST",
             b"STAND", b"DESERT", b"ICE", b"FORT", b"THE", b"OF", b"BRIDGE", b"CAVES"]
    image = default_campaign()
    for m in range(1, MISSIONS + 1):
        header = b" ".join(rng.choice(words) for _ in range(5))[:30]
        image[mission_line(m, 1):mission_line(m, 1) + 30] = header.ljust(30)
        secret = bytes(rng.choice(b"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") for _ in range(8))
        image[password(m):password(m) + 8] = secret
    return image


def campaigns():
    yield "the default campaign", bytes(default_campaign())
    yield "ten changed fields", bytes(ten_fields())
    yield "25 headers and passwords", bytes(headers_and_passwords())
    yield "varied options and weapons (tests)", bytes(varied_campaign(1))
    for name in sorted(os.listdir(CORPUS)):
        with open(os.path.join(CORPUS, name), "rb") as f:
            data = f.read()
        if len(data) >= 15105:
            yield "fixture " + name, data
    yield "15105 bytes of noise", random.Random(3).randbytes(15105)


def main():
    quibchl = os.path.abspath(sys.argv[1])
    print(f"{'campaign':38} {'code':>7} {'gzip -9':>8}")
    with tempfile.TemporaryDirectory(prefix="share-size-") as folder:
        for name, data in campaigns():
            chl = os.path.join(folder, "camp.chl")
            with open(chl, "wb") as f:
                f.write(data)
            code = subprocess.run([quibchl, "share", chl], capture_output=True, check=True).stdout
            back = os.path.join(folder, "back.chl")
            subprocess.run([quibchl, "unshare", "--force", "-", back], input=code, check=True)
            with open(back, "rb") as f:
                assert f.read() == data[:15105], name
            print(f"{name:38} {len(code.strip()):7} {len(gzip.compress(data, 9)):8}")


if __name__ == "__main__":
    main()
