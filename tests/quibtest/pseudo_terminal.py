"""A program started on a bare pseudo-terminal of its own (no tmux), for tests that close the
terminal under it: the one way the suites start a program that way.

    pid, fd = start(argv, cwd, ignore_hangup=False)
        runs argv (argv[0] a path) in cwd as the session leader of a new pseudo-terminal of
        80x25, with TERM=xterm and LANG=C.UTF-8; with ignore_hangup, SIGHUP is ignored (as
        under nohup). fd is the terminal's controlling side: os.write types into it, closing
        it hangs the terminal up. The caller waits for pid.
    shown = read_until(fd, mark, deadline, shown=b"")
        reads the program's output into shown until it holds mark or time.monotonic() passes
        deadline; returns all that was read
"""

import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

COLUMNS, ROWS = 80, 25


def start(argv, cwd, ignore_hangup=False):
    pid, fd = pty.fork()
    if pid == 0:
        try:
            if ignore_hangup:
                signal.signal(signal.SIGHUP, signal.SIG_IGN)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
            os.chdir(cwd)
            os.environ.update(TERM="xterm", LANG="C.UTF-8")
            os.execv(argv[0], argv)
        finally:
            os._exit(127)  # never back into the test runner
    return pid, fd


def read_until(fd, mark, deadline, shown=b""):
    while mark not in shown and time.monotonic() < deadline:
        if select.select([fd], [], [], 0.1)[0]:
            shown += os.read(fd, 4096)
    return shown
