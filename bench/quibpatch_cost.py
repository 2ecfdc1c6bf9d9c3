#!/usr/bin/env python3
"""What one quibpatch install costs, side by side with /bin/true in the same run: its read and
write calls of every kind (strace -f, the loading of the program included), and its wall time
against /bin/true's with both files on a tmpfs (where a flush costs nothing) and on a disk.

Usage: bench/quibpatch_cost.py QUIBPATCH [--runs N] [--disk FOLDER]

The goals: at most 16 read and write calls; on the tmpfs, within 1.5 times /bin/true. The disk
figure is printed for what it is: there the three flushes of a crash-safe install dominate.
The call count needs strace (Debian: apt-get install strace); without it, only times are shown.
A measure, never a test: nothing here fails on a slow machine.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

CHL_SIZE, EXE_SIZE = 15105, 491805
CALLS = "read,write,pread64,pwrite64,readv,writev,preadv,pwritev,preadv2,pwritev2"


def make_game(folder):
    rng = random.Random(1)
    with open(os.path.join(folder, "camp.chl"), "wb") as f:
        f.write(rng.randbytes(CHL_SIZE))
    with open(os.path.join(folder, "qbst.exe"), "wb") as f:
        f.write(rng.randbytes(EXE_SIZE))


def spawn_times(argv, folder, runs):
    """Wall time of each of runs spawns of argv in folder, output to the null device."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    times = []
    here = os.getcwd()
    os.chdir(folder)
    try:
        for _ in range(runs):
            start = time.perf_counter()
            pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
            _, status = os.waitpid(pid, 0)
            times.append(time.perf_counter() - start)
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit(f"{argv} failed in {folder}")
    finally:
        os.chdir(here)
    return times


def side_by_side(quibpatch, folder, runs):
    """Median microseconds of /bin/true and of quibpatch, runs interleaved in rounds."""
    true, patch = [], []
    for _ in range(10):
        true += spawn_times(["/bin/true"], folder, runs // 10)
        patch += spawn_times([quibpatch, "camp.chl"], folder, runs // 10)
    return statistics.median(true) * 1e6, statistics.median(patch) * 1e6


def count_calls(quibpatch, folder):
    if shutil.which("strace") is None:
        return None
    log = os.path.join(folder, "strace.log")
    subprocess.run(["strace", "-f", "-qq", "-e", "trace=" + CALLS, "-o", log, quibpatch,
                    "camp.chl"], cwd=folder, stdout=subprocess.DEVNULL, check=True)
    with open(log) as f:
        lines = [line.split("(")[0].split()[-1] for line in f if "(" in line]
    os.remove(log)
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("quibpatch")
    parser.add_argument("--runs", type=int, default=500)
    parser.add_argument("--disk", default=None,
                        help="a folder on a disk (default: the system's temporary folder)")
    args = parser.parse_args()
    quibpatch = os.path.abspath(args.quibpatch)

    with open(quibpatch, "rb") as f:
        linked = "dynamically" if b"ld-linux" in f.read(4096) else "statically"
    print(f"{quibpatch}: linked {linked}")

    places = []
    if os.path.isdir("/dev/shm"):
        places.append(("tmpfs", "/dev/shm"))
    places.append(("disk", args.disk or tempfile.gettempdir()))
    for kind, parent in places:
        folder = tempfile.mkdtemp(prefix="quibpatch-cost-", dir=parent)
        try:
            make_game(folder)
            if kind == "tmpfs":
                calls = count_calls(quibpatch, folder)
                if calls is None:
                    print("read and write calls: strace is not installed")
                else:
                    kinds = {name: calls.count(name) for name in sorted(set(calls))}
                    print(f"read and write calls: {len(calls)} (goal: at most 16) {kinds}")
            runs = args.runs if kind == "tmpfs" else max(args.runs // 10, 10)
            true_us, patch_us = side_by_side(quibpatch, folder, runs)
            goal = " (goal: at most 1.50)" if kind == "tmpfs" else ""
            print(f"{kind} ({parent}), median of {runs}: /bin/true {true_us:.0f} us, "
                  f"quibpatch {patch_us:.0f} us, ratio {patch_us / true_us:.2f}{goal}")
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    main()
