#!/usr/bin/env python3
"""How much the editor sends the terminal: runs a fixed key script through a pseudo-terminal
(80x25) and prints, per key, the bytes quibtask wrote next to the bytes a full repaint of the
same screen takes (ncurses drawing it after clear(), and the least any repaint needs: clear,
then every row's text from its first to its last mark with one cursor move per row), and the
time from start to the first complete main menu.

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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from quibtest.terminal import Terminal  # noqa: E402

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


# Draws each screen of a JSON list with ncurses' clear() (a full repaint), one per key read.
REPAINTER = r"""
import curses, json, sys
screens = json.load(open(sys.argv[1]))
def run(win):
    for rows, (column, row) in screens:
        win.getch()
        win.clear()
        for number, text in enumerate(rows):
            try:
                win.addstr(number, 0, text)
            except curses.error:
                pass  # the bottom-right cell
        win.move(row - 1, column - 1)
        win.refresh()
    win.getch()
curses.wrapper(run)
"""


def ncurses_repaints(screens, workdir):
    """Bytes ncurses sends to draw each (rows, cursor) after clear(), in a pty of 80x25."""
    import json
    listing = os.path.join(workdir, "screens.json")
    with open(listing, "w") as f:
        json.dump(screens, f)
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.environ.update(TERM="xterm-256color", LANG="C.UTF-8")
        os.execv(sys.executable, [sys.executable, "-c", REPAINTER, listing])
    read_burst(fd, 2.0)
    sizes = []
    for _ in screens:
        os.write(fd, b" ")
        sizes.append(len(read_burst(fd, 2.0)))
    os.write(fd, b" ")
    read_burst(fd, 1.0)
    os.waitpid(pid, 0)
    os.close(fd)
    return sizes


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
    """The screen and cursor after start-up and after each key of the script."""
    with Terminal([quibtask, "camp.chl"], cwd=workdir) as term:
        result = [(term.wait_for(lambda s: "Current Mission" in s[23]), term.cursor())]
        for _, _, key in SCRIPT:
            term.press([key], settle=False)  # some keys leave the screen as it was
            time.sleep(QUIET)
            result.append((term.wait_stable(), term.cursor()))
        term.send_text("q")
        term.wait_exit()
    return result


def main():
    quibtask = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as workdir:
        results = [pty_run(quibtask, workdir) for _ in range(runs)]
        shown = screens(quibtask, workdir)
        minimal = [full_repaint_bytes(rows, cursor) for rows, cursor in shown]
        cleared = ncurses_repaints(shown, workdir)
    menu_times = sorted(r[0] for r in results)
    _, startup, per_key = results[0]
    print("start to first complete menu: median %.1f ms, min %.1f ms, max %.1f ms (%d runs)"
          % (1000 * menu_times[len(menu_times) // 2], 1000 * menu_times[0],
             1000 * menu_times[-1], runs))
    print("bytes to the terminal: sent by quibtask; a full repaint of the same screen by\n"
          "ncurses after clear(); the least a full repaint takes (clear, text, a move per row)")
    row = "%-10s %8s %16s %14s"
    print(row % ("key", "sent", "ncurses clear()", "least repaint"))
    print(row % ("(start)", startup, cleared[0], minimal[0]))
    for (label, _, _), sent, full, least in zip(SCRIPT, per_key, cleared[1:], minimal[1:]):
        print(row % (label, sent, full, least))
    print(row % ("all keys", sum(per_key), sum(cleared[1:]), sum(minimal[1:])))


if __name__ == "__main__":
    main()
