#!/usr/bin/env python3
"""What one `quibchl report` costs, side by side with `quibchl show` of the same file in the
same run: the page's size, and the wall time of each, alone and with --against, runs
interleaved so that a drift of the machine's speed touches both alike.

Usage: bench/report_cost.py QUIBCHL [--runs N]

The campaigns: the default one (`quibchl new`); one whose options, weapons and texts all vary
from mission to mission; and that one reviewed, with --against, after ten edits. The goals: a page under 200 KB,
written in well under a second (the ratio to show says what the page costs beyond reading
and listing the campaign). A measure, never a test: nothing here fails on a slow machine.
"""

import argparse
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

CHL_SIZE = 15105
OPTIONS, OPTIONS_SIZE = 9875, 196   # the mission's 49 slots, signed 32-bit little-endian
TEXTS, TEXT_SIZE, LINE = 0, 297, 31
WEAPON_SLOTS = [31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 45, 47, 48]


def varied(default):
    """The default campaign with its overview options, weapons and first text lines varied."""
    rng = random.Random(5)
    image = bytearray(default)

    def set_slot(m, k, value):
        struct.pack_into("<i", image, OPTIONS + OPTIONS_SIZE * (m - 1) + 4 * (k - 1), value)
    for m in range(1, 26):
        set_slot(m, 49, rng.randrange(500, 10001, 250))
        set_slot(m, 16, rng.randrange(50, 751, 5))
        set_slot(m, 17, rng.randrange(50, 751, 5))
        set_slot(m, 12, rng.choice([20, 30, 40, 50, 60, 70]))
        set_slot(m, 46, rng.randint(0, 25))
        for k in WEAPON_SLOTS:
            set_slot(m, k, rng.randint(-1, 25))
        for n in range(2, 9):
            at = TEXTS + TEXT_SIZE * (m - 1) + LINE * (n - 1)
            image[at:at + 30] = bytes(rng.choice(b"ABCDEFGHIJKLMNOPQRSTUVWXYZ ") for _ in range(30))
    return image


def edited(image):
    """Ten edits of a designer's session: points, move times, weapons, a line of text."""
    image = bytearray(image)
    for m, k, value in [(2, 49, 10000), (4, 12, 70), (6, 31, -1), (8, 38, 0), (10, 46, 25),
                        (12, 16, 750), (14, 17, 50), (16, 12, 20), (18, 47, 3)]:
        struct.pack_into("<i", image, OPTIONS + OPTIONS_SIZE * (m - 1) + 4 * (k - 1), value)
    at = TEXTS + TEXT_SIZE * 19 + LINE * 2
    image[at:at + 30] = b"A NEW LINE OF THE BRIEFING    "
    return image


def spawn_time(argv, folder):
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv} failed in {folder}")
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("quibchl")
    parser.add_argument("--runs", type=int, default=50)
    args = parser.parse_args()
    quibchl = os.path.abspath(args.quibchl)
    folder = tempfile.mkdtemp(prefix="report-cost-")
    try:
        default = subprocess.run([quibchl, "new", "-"], stdout=subprocess.PIPE,
                                 check=True).stdout
        images = {"default.chl": default, "varied.chl": varied(default)}
        images["edited.chl"] = edited(images["varied.chl"])
        paths = {}
        for name, image in images.items():
            paths[name] = os.path.join(folder, name)
            with open(paths[name], "wb") as f:
                f.write(image)
        page = os.path.join(folder, "page.html")
        cases = [
            ("default", [quibchl, "report", "--force", paths["default.chl"], page],
             paths["default.chl"]),
            ("varied", [quibchl, "report", "--force", paths["varied.chl"], page],
             paths["varied.chl"]),
            ("edited --against varied",
             [quibchl, "report", "--force", "--against", paths["varied.chl"],
              paths["edited.chl"], page], paths["edited.chl"]),
        ]
        for name, report, chl in cases:
            show = [quibchl, "show", chl]
            report_times, show_times = [], []
            spawn_time(report, folder)  # a warm-up of each
            spawn_time(show, folder)
            for _ in range(args.runs):
                report_times.append(spawn_time(report, folder))
                show_times.append(spawn_time(show, folder))
            size = os.path.getsize(page)
            report_ms = statistics.median(report_times) * 1e3
            show_ms = statistics.median(show_times) * 1e3
            print(f"{name}: page {size / 1024:.0f} KB (goal: under 200 KB); median of "
                  f"{args.runs}: report {report_ms:.1f} ms, show {show_ms:.1f} ms, ratio "
                  f"{report_ms / show_ms:.2f} (goal: well under a second)")
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
