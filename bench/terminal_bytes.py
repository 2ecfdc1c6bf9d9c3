#!/usr/bin/env python3
"""How much the editor sends the terminal: runs a fixed key script through a pseudo-terminal
(80x25) and prints, per key, the bytes quibtask wrote next to the bytes a full repaint of the
same screen would take (clear, then every row's text from its first to its last mark, with one
cursor move per row), and the time from start to the first complete main menu.

The screens themselves are read from a second run of the same script in tmux.

Usage: terminal_bytes.py QUIBTASK [RUNS]
"""

import fcntl
import os
import pty
import select
import struct
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Terminal  # noqa: E402

QUIET = 0.15  # seconds without output that end a key's answer

# (label, bytes for the pty, key for tmux)
SCRIPT = [
    ("6", b"6", "'6'"), ("Up", b"\x1b[A", "Up"), ("Up", b"\x1b[A", "Up"),
    ("Down", b"\x1b[B", "Down"), ("Enter", b"\r", "Enter"),
    ("1", b"1", "'1'"), ("q", b"q", "'q'"),
    ("2", b"2", "'2'"), ("q", b"q", "'q'"),
    ("3", b"3", "'3'"), ("Down", b"\x1b[B", "Down"), ("q", b"q", "'q'"),
    ("4", b"4", "'4'"), ("1", b"1", "'1'"), ("Up", b"\x1b[A", "Up"), ("Enter", b"\r", "Enter"),
    ("q", b"q", "'q'"),
    ("5", b"5", "'5'"), ("q", b"q", "'q'"),
    ("x", b"x", "'x'"), ("Left", b"\x1b[D", "Left"),
]
MENU_TEXTS = [b"Quibstrike", b"Custom Challenge Mode Editor", b"1. Edit Level Texts",
              b"6. Change Mission", b"S. Save & Quit", b"Q. Quit", b"Enter Option :",
              b"Current Mission : "]


def read_burst(fd, first_wait):
    """Bytes until QUIET seconds pass without any; waits up to first_wait for the first."""
    out = b""
    wait = first_wait
    while True:
        ready, _, _ = select.select([fd], [], [], wait)
        if not ready:
            return out
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return out
        if not chunk:
            return out
        out += chunk
        wait = QUIET


def pty_run(quibtask, workdir):
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(workdir)
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8")
        os.execv(quibtask, [quibtask, "camp.chl"])
    start = time.monotonic()
    startup = b""
    menu_time = None
    while menu_time is None:
        ready, _, _ = select.select([fd], [], [], 5)
        if not ready:
            raise TimeoutError("no main menu")
        startup += os.read(fd, 65536)
        if all(t in startup for t in MENU_TEXTS) and startup.rstrip().endswith(b"H"):
            menu_time = time.monotonic() - start
    startup += read_burst(fd, QUIET)
    per_key = []
    for _, data, _ in SCRIPT:
        os.write(fd, data)
        per_key.append(len(read_burst(fd, 2.0)))
    os.write(fd, b"q")
    read_burst(fd, 1.0)
    os.waitpid(pid, 0)
    os.close(fd)
    return menu_time, len(startup), per_key


def full_repaint_bytes(screen, cursor):
    """Clear, then per row with text a cursor move and the row's text; the cursor last."""
    total = len(b"\x1b[H\x1b[2J")
    for number, row in enumerate(screen, 1):
        text = row.strip(" ")
        if text:
            column = len(row) - len(row.lstrip(" ")) + 1
            total += len(b"\x1b[%d;%dH" % (number, column)) + len(text.encode("utf-8"))
    return total + len(b"\x1b[%d;%dH" % (cursor[1], cursor[0]))


def screens(quibtask, workdir):
    with Terminal([quibtask, "camp.chl"], cwd=workdir) as term:
        first = term.wait_for(lambda s: "Current Mission" in s[23])
        result = [full_repaint_bytes(first, term.cursor())]
        for _, _, key in SCRIPT:
            term.press([key], settle=False)  # some keys leave the screen as it was
            time.sleep(QUIET)
            screen = term.wait_stable()
            result.append(full_repaint_bytes(screen, term.cursor()))
        term.send_text("q")
        term.wait_exit()
    return result


def main():
    quibtask = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as workdir:
        results = [pty_run(quibtask, workdir) for _ in range(runs)]
        repaint = screens(quibtask, workdir)
    menu_times = sorted(r[0] for r in results)
    _, startup, per_key = results[0]
    print("start to first complete menu: median %.1f ms, min %.1f ms, max %.1f ms (%d runs)"
          % (1000 * menu_times[len(menu_times) // 2], 1000 * menu_times[0],
             1000 * menu_times[-1], runs))
    print("%-10s %10s %14s" % ("key", "sent", "full repaint"))
    print("%-10s %10d %14d" % ("(start)", startup, repaint[0]))
    for (label, _, _), sent, full in zip(SCRIPT, per_key, repaint[1:]):
        print("%-10s %10d %14d" % (label, sent, full))
    print("%-10s %10d %14d" % ("total keys", sum(per_key), sum(repaint[1:])))


if __name__ == "__main__":
    main()
