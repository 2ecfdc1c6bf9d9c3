"""A real terminal for end-to-end tests: one private tmux server per Terminal.

Each Terminal starts its own tmux server (`tmux -L NAME -f /dev/null`, so no user config is
read), one detached session of 80x25 with LANG=C.UTF-8, and runs one program in it from a
directory of the caller's choice. The program runs inside a small shell wrapper that records,
in files of a private state directory, the terminal modes (`stty -g`) just before the program
starts and just after it ends, the program's process id and its exit status.

API (kept stable; other tests build on it):

    with Terminal(argv, cwd=None, columns=80, rows=25, env=None) as term:
        term.screen()            -> list of `rows` strings, the pane as shown (trailing blanks
                                    dropped); term.text() is the same joined by '\n'
        term.cursor()            -> (column, row), counted from 1
        term.modes()             -> the pane's modes as tmux sees them, a dict of ints:
                                    alternate_on (1 on the alternate screen), cursor_flag
                                    (1 when the cursor is shown), keypad_cursor_flag,
                                    keypad_flag
        term.wait_stable()       -> waits until the screen and cursor stop changing; returns
                                    the screen
        term.wait_change(before) -> waits until the screen (or cursor) differs from `before`
                                    (a screen() list) and then settles; returns the new screen
        term.wait_for(predicate) -> waits until predicate(screen) is true; returns the screen
        term.send_text("1P")     -> literal characters, one write
        term.send_key("Up")      -> one named tmux key: Up Down Left Right PageUp PageDown
                                    Home End IC DC BSpace Enter Escape Tab F1..F12 M-x C-c ...
                                    Escape is sent on its own and followed by a pause past any
                                    escape delay, so it is never taken as the start of a
                                    sequence.
        term.press(keys, settle=True) -> sends each item of a list (names as for send_key,
                                    anything in quotes 'like this' as literal text) and, when
                                    settle, waits for the screen to change and settle after each
        term.signal(signal.SIGTERM) -> sends a signal to the program (by its recorded pid)
        term.resize(columns, rows)  -> resizes the window
        term.wait_exit(timeout=5)   -> the program's exit status (128 + n after signal n, as
                                    the shell reports it); raises TimeoutError
        term.stty_before, term.stty_after -> `stty -g` in the pane before and after the run
                                    (stty_after only once the program has ended)
        term.close()             -> kills the private server (also on leaving the with block;
                                    closing twice is harmless)

    argv[0] is run as given (pass an absolute path); cwd defaults to the private state
    directory (removed by close()). env entries are set in the pane over LANG=C.UTF-8 (for
    example {"LANG": "C"} or {"TERM": "vt100"}); LC_ALL and LC_CTYPE are unset; TERM is tmux's
    default ("screen") unless env names one.
All waits raise TimeoutError with the last screen in the message.
"""

import os
import shlex
import shutil
import signal as signal_module
import subprocess
import tempfile
import time

SETTLE_SECONDS = 0.15   # a screen unchanged this long counts as settled
POLL_SECONDS = 0.02
ESCAPE_PAUSE = 0.2      # after a lone Esc: longer than any escape delay of the program


_counter = 0


def _unique_name():
    global _counter
    _counter += 1
    return "quibtest%d_%d" % (os.getpid(), _counter)


class Terminal:
    def __init__(self, argv, cwd=None, columns=80, rows=25, env=None):
        self.rows = rows
        self.columns = columns
        self._name = _unique_name()
        self._state = tempfile.mkdtemp(prefix="quibterm")
        self._tmux_env = dict(os.environ, LANG="C.UTF-8")
        for key in ("TMUX", "LC_ALL", "LC_CTYPE"):
            self._tmux_env.pop(key, None)
        self.stty_before = None
        self._stty_after = None
        self._status = None
        self._pid = None
        cwd = cwd or self._state
        paths = {k: shlex.quote(os.path.join(self._state, k))
                 for k in ("before", "after", "pid", "status", "status.tmp")}
        # The inner shell writes its own pid and becomes the program (exec), so the recorded
        # pid is the program's and the program runs in the pane's foreground. The wrapper
        # outlives a Ctrl-C or Ctrl-\ typed into the pane (the program gets them as usual).
        program = " ".join(shlex.quote(a) for a in argv)
        script = (
            "trap : INT QUIT; stty -g > {before}; "
            "sh -c 'echo $$ > {pid}; exec \"$@\"' sh {program}; "
            "s=$?; stty -g > {after}; echo $s > {statustmp}; mv {statustmp} {status}; "
            "exec sleep 3600"
        ).format(before=paths["before"], after=paths["after"], pid=paths["pid"],
                 program=program, statustmp=paths["status.tmp"], status=paths["status"])
        extra_env = []
        for key, value in dict({"LANG": "C.UTF-8"}, **(env or {})).items():
            extra_env += ["-e", "%s=%s" % (key, value)]
        self._tmux("new-session", "-d", "-s", self._name, "-x", str(columns), "-y", str(rows),
                   "-c", cwd, *extra_env, "sh", "-c", script)
        self._tmux("set-option", "-s", "escape-time", "0")
        self._target = self._name + ":0.0"
        self._wait_file("before")
        with open(os.path.join(self._state, "before")) as f:
            self.stty_before = f.read().strip()
        self._wait_file("pid")
        with open(os.path.join(self._state, "pid")) as f:
            self._pid = int(f.read().strip())

    # -- plumbing -----------------------------------------------------------------------------

    def _tmux(self, *args):
        result = subprocess.run(["tmux", "-u", "-L", self._name, "-f", "/dev/null", *args],
                                env=self._tmux_env, capture_output=True, text=True,
                                encoding="utf-8", errors="replace")
        if result.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (args[0], result.stderr.strip()))
        return result.stdout

    def _wait_file(self, name, timeout=5.0):
        path = os.path.join(self._state, name)
        deadline = time.monotonic() + timeout
        while not os.path.exists(path) or os.path.getsize(path) == 0:
            if time.monotonic() > deadline:
                raise TimeoutError("no %s from the pane wrapper" % name)
            time.sleep(POLL_SECONDS)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self._state is None:
            return
        try:
            self._tmux("kill-server")
        except RuntimeError:
            pass
        shutil.rmtree(self._state, ignore_errors=True)
        self._state = None

    # -- looking ------------------------------------------------------------------------------

    def screen(self):
        lines = self._tmux("capture-pane", "-p", "-t", self._target).split("\n")
        lines = [line.rstrip() for line in lines[:self.rows]]
        return lines + [""] * (self.rows - len(lines))

    def text(self):
        return "\n".join(self.screen())

    def cursor(self):
        x, y = self._tmux("display-message", "-p", "-t", self._target,
                          "#{cursor_x} #{cursor_y}").split()
        return int(x) + 1, int(y) + 1

    def modes(self):
        names = ("alternate_on", "cursor_flag", "keypad_cursor_flag", "keypad_flag")
        values = self._tmux("display-message", "-p", "-t", self._target,
                            " ".join("#{%s}" % n for n in names)).split()
        return {n: int(v or 0) for n, v in zip(names, values)}

    def _state_now(self):
        return self.screen(), self.cursor()

    def wait_stable(self, timeout=5.0):
        return self._settle(self._state_now(), time.monotonic() + timeout)[0]

    def wait_change(self, before, timeout=5.0):
        """Waits until the screen differs from `before` (a screen() list, or a (screen, cursor)
        pair), then until it settles."""
        deadline = time.monotonic() + timeout
        while True:
            now = self._state_now()
            if (now != before) if isinstance(before, tuple) else (now[0] != before):
                return self._settle(now, deadline)[0]
            if time.monotonic() > deadline:
                raise TimeoutError("screen did not change:\n" + "\n".join(now[0]))
            time.sleep(POLL_SECONDS)

    def wait_for(self, predicate, timeout=5.0):
        deadline = time.monotonic() + timeout
        while True:
            lines = self.screen()
            if predicate(lines):
                return self._settle((lines, self.cursor()), deadline)[0]
            if time.monotonic() > deadline:
                raise TimeoutError("screen never matched:\n" + "\n".join(lines))
            time.sleep(POLL_SECONDS)

    def _settle(self, last, deadline):
        since = time.monotonic()
        while time.monotonic() - since < SETTLE_SECONDS:
            time.sleep(POLL_SECONDS)
            now = self._state_now()
            if now != last:
                last, since = now, time.monotonic()
            if time.monotonic() > deadline:
                raise TimeoutError("screen never settled:\n" + "\n".join(now[0]))
        return last

    # -- typing -------------------------------------------------------------------------------

    def send_text(self, text):
        self._tmux("send-keys", "-t", self._target, "-l", "--", text)

    def send_key(self, name):
        if name == "Escape":
            time.sleep(ESCAPE_PAUSE)
            self._tmux("send-keys", "-t", self._target, "Escape")
            time.sleep(ESCAPE_PAUSE)
        else:
            self._tmux("send-keys", "-t", self._target, name)

    def press(self, keys, settle=True):
        """Sends keys one by one; a key in quotes ('s') is literal text. With settle, waits
        after each key for the screen or cursor to change and settle. Returns the screen."""
        for key in keys:
            before = self._state_now()
            if len(key) >= 2 and key[0] == key[-1] == "'":
                self.send_text(key[1:-1])
            else:
                self.send_key(key)
            if settle:
                self.wait_change(before)
        return self.screen()

    # -- the process --------------------------------------------------------------------------

    def signal(self, sig=signal_module.SIGTERM):
        os.kill(self._pid, sig)

    def resize(self, columns, rows):
        self._tmux("resize-window", "-t", self._name + ":0", "-x", str(columns),
                   "-y", str(rows))
        self.columns, self.rows = columns, rows

    def wait_exit(self, timeout=5.0):
        if self._status is None:
            try:
                self._wait_file("status", timeout)
            except TimeoutError:
                raise TimeoutError("program still running:\n" + self.text()) from None
            with open(os.path.join(self._state, "status")) as f:
                self._status = int(f.read().strip())
            with open(os.path.join(self._state, "after")) as f:
                self._stty_after = f.read().strip()
        return self._status

    @property
    def stty_after(self):
        self.wait_exit()
        return self._stty_after
