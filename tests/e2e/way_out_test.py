"""The ways out of quibtask the user does not choose, with real signals on real processes (tmux
at 80x25 and 80x24, a pseudo-terminal): the unsaved edits kept in camp.chl.save beside the
file and named on standard error, the terminal given back, the file untouched; the next
start's note; a signal during a save and while the kept edits are written (the save slowed with
strace); a folder that takes no kept edits; their name taken by a link or a folder; a file-size
limit; a terminal set to non-blocking; ESCDELAY; 80x24 and the too-small message.

Usage: way_out_test.py QUIBTASK [--shard I/N]
"""

import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest.campaign import default_campaign  # noqa: E402
from quibtest.folder import FolderCase  # noqa: E402
from quibtest.layout import password, set_slot  # noqa: E402
from quibtest import key_scripts as keys, pseudo_terminal, suite  # noqa: E402

QUIBTASK = None
CAMP = "camp.chl"
COPY = "camp.chl.save"
KEPT_LINE = "quibtask: the unsaved edits are in 'camp.chl.save'"


def menu_shown(screen):
    return screen[22].startswith("    Enter Option :") and "Current Mission" in screen[23]


def unwrapped(term):
    """The pane's text without its blanks and line ends: a line on standard error longer than
    the pane wraps."""
    return re.sub(r"\s", "", term.text())


def has_line(term, line):
    return re.sub(r"\s", "", line) in unwrapped(term)


def points_edited(points):
    """The default campaign with mission 1's points (slot 49, 750 by default) at points."""
    image = default_campaign()
    set_slot(image, 1, 49, points)
    return image


# Mission 1's points stepped up once (750 + 250), not ended; and ended, back at the main menu.
STEP_POINTS, EDIT_POINTS = keys.STEP_POINTS, keys.EDIT_POINTS


class WayOutCase(FolderCase):
    folder_prefix = "quibwayout-"

    def start(self, argv=None, **options):
        term = self.terminal(argv or [QUIBTASK, CAMP], **options)
        term.wait_for(menu_shown)
        return term

    def assert_given_back(self, term):
        self.assertEqual(term.stty_after, term.stty_before)
        self.assertEqual(term.modes()["alternate_on"], 0)
        self.assertEqual(term.modes()["cursor_flag"], 1)

    def copies(self):
        return [n for n in self.listdir() if n.startswith(COPY) or n.startswith(".quibtask")]

    def empty_folder(self):
        for name in self.listdir():
            path = self.path(name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)

    def wait_for_file(self, predicate, timeout=5.0):
        deadline = time.monotonic() + timeout
        while not predicate(self.listdir()):
            if time.monotonic() > deadline:
                self.fail("never there: %r" % self.listdir())
            time.sleep(0.02)


# Every signal that ends the editor, by the keyboard (a key) or by kill (None): one test case
# each, so that the suite's shards share them out.
ENDING_SIGNALS = [("C-c", signal.SIGINT), ("C-\\", signal.SIGQUIT)] + [
    (None, getattr(signal, name)) for name in (
        "SIGTERM", "SIGHUP", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGXCPU", "SIGVTALRM",
        "SIGPROF", "SIGPWR", "SIGTRAP", "SIGSYS", "SIGSTKFLT", "SIGPIPE", "SIGIO",
        "SIGSEGV", "SIGABRT", "SIGBUS", "SIGFPE", "SIGILL")
    if hasattr(signal, name)] + [(None, signal.SIGRTMIN + 2)]


class SignalTest(WayOutCase):
    def check_signal_keeps_the_edits_first(self, key, sig):
        # Sent at a key wait in the middle of a step (an option's step is stored at once, so it
        # counts as shown), by the keyboard or by kill. The process ends by the signal.
        self.put(CAMP, default_campaign(), mode=0o640)
        term = self.start()
        term.press(STEP_POINTS)
        if key:
            term.send_key(key)
        else:
            term.signal(sig)
        self.assertEqual(term.wait_exit(), 128 + sig)
        self.assert_given_back(term)
        self.assertIn(KEPT_LINE, term.screen())
        self.assert_file(CAMP, default_campaign())
        self.assert_file(COPY, points_edited(1000))
        self.assertEqual(stat.S_IMODE(os.stat(self.path(COPY)).st_mode), 0o640)
        self.assertEqual(self.copies(), [COPY])

    def test_nothing_unsaved_writes_nothing(self):
        self.put(CAMP, default_campaign())
        term = self.start()
        term.press(keys.MISSION_2)  # the current mission is no edit
        term.press(["'3'", "'1'", "Up", "Down", "Enter"])  # stepped and stepped back
        term.signal(signal.SIGTERM)
        self.assertEqual(term.wait_exit(), 128 + signal.SIGTERM)
        self.assert_given_back(term)
        self.assertNotIn("quibtask", term.text())
        self.assertEqual(self.copies(), [])

    def test_a_text_field_mid_entry_counts_as_before_the_entry(self):
        self.put(CAMP, default_campaign())
        term = self.start()
        term.press(EDIT_POINTS)
        screen = term.press(["'1'", "'p'"] + ["BSpace"] * 8 + ["'AB'"])
        shown = [line for line in screen if "Password" in line]
        self.assertTrue(shown and shown[0].endswith(": AB"), screen)  # shown, not yet stored
        term.signal(signal.SIGHUP)
        self.assertEqual(term.wait_exit(), 128 + signal.SIGHUP)
        self.assert_given_back(term)
        copy = self.get(COPY)
        self.assert_file(COPY, points_edited(1000))
        self.assertEqual(copy[password(1):password(1) + 8], default_campaign()[
            password(1):password(1) + 8])

    def test_the_next_start_names_the_newest_copy_once_and_it_opens(self):
        note = "    Unsaved edits kept in %s: quibtask %s opens them"
        self.put(CAMP, default_campaign())
        term = self.start()
        term.press(EDIT_POINTS)
        term.signal(signal.SIGTERM)
        term.wait_exit()
        term.close()

        term = self.start()
        self.assertEqual(term.screen()[21], note % (COPY, COPY))
        term.press(["'6'", "Enter"])  # the menu drawn again: the note was said once
        self.assertEqual(term.screen()[21], "")
        term.press(["'3'", "'1'", "Up", "Up", "Enter", "'q'"])
        term.signal(signal.SIGTERM)
        term.wait_exit()
        term.close()
        self.assert_file(COPY, points_edited(1000))  # never overwritten
        self.assert_file(COPY + ".1", points_edited(1250))

        term = self.start()
        self.assertEqual(term.screen()[21], note % (COPY + ".1", COPY + ".1"))
        term.send_text("q")
        self.assertEqual(term.wait_exit(), 0)
        term.close()
        self.assert_file(CAMP, default_campaign())

        term = self.start([QUIBTASK, COPY + ".1"])
        screen = term.press(["'3'"])
        self.assertIn("Points................1 : 1250", screen[4])

    def test_a_new_file_says_so_and_its_edits_are_kept_too(self):
        term = self.start()
        self.assertEqual(term.screen()[21], "    camp.chl is a new file: S creates it")
        term.press(EDIT_POINTS)
        self.assertEqual(term.screen()[21], "")
        term.send_key("C-c")
        self.assertEqual(term.wait_exit(), 128 + signal.SIGINT)
        self.assertIn(KEPT_LINE, term.screen())
        term.close()
        self.assertEqual(self.copies(), [COPY])
        self.assertFalse(os.path.exists(self.path(CAMP)))
        self.assert_file(COPY, points_edited(1000))

        term = self.start()
        self.assertEqual(term.screen()[21], "    camp.chl is new (S creates it); unsaved edits: "
                                            "quibtask camp.chl.save")

    def test_a_copy_name_taken_by_a_link_or_a_folder_is_passed_over(self):
        for kind in ("link", "folder"):
            with self.subTest(kind=kind):
                self.empty_folder()
                self.put(CAMP, default_campaign())
                self.put("victim", b"not yours")
                if kind == "link":
                    os.symlink("victim", self.path(COPY))
                else:
                    os.mkdir(self.path(COPY))
                term = self.start()
                term.press(EDIT_POINTS)
                term.signal(signal.SIGTERM)
                self.assertEqual(term.wait_exit(), 128 + signal.SIGTERM)
                self.assertIn(KEPT_LINE[:-1] + ".1'", term.screen())
                term.close()
                self.assert_file(COPY + ".1", points_edited(1000))
                self.assertEqual(self.get("victim"), b"not yours")
                self.assertEqual(os.path.islink(self.path(COPY)), kind == "link")
                self.assertEqual(os.path.isdir(self.path(COPY)), kind == "folder")
                if kind == "folder":
                    self.assertEqual(self.listdir(COPY), [])
                self.assert_file(CAMP, default_campaign())

    def test_a_folder_that_takes_no_copy_says_so_and_gives_the_terminal_back(self):
        prefix = self.as_unprivileged()
        self.put(CAMP, default_campaign(), mode=0o666)
        os.chmod(self.dir, 0o555)
        self.addCleanup(os.chmod, self.dir, 0o755)
        term = self.start([*prefix, QUIBTASK, CAMP])
        term.press(EDIT_POINTS)
        term.signal(signal.SIGTERM)
        self.assertEqual(term.wait_exit(), 128 + signal.SIGTERM)
        self.assert_given_back(term)
        self.assertTrue(has_line(term, "quibtask: the unsaved edits could not be kept: cannot "
                                       "create 'camp.chl.save': Permission denied (error 13)"),
                        term.text())
        self.assertEqual(self.listdir(), [CAMP])
        self.assert_file(CAMP, default_campaign())

    def test_the_terminal_gone_keeps_the_edits(self):
        # The pseudo-terminal closed under the editor: its hang-up ends the editor by SIGHUP;
        # where SIGHUP is ignored (nohup), the end of its input ends it with status 1.
        for ignore_hangup in (False, True):
            with self.subTest(ignore_hangup=ignore_hangup):
                if os.path.exists(self.path(COPY)):
                    self.remove(COPY)
                self.put(CAMP, default_campaign())
                pid, fd = pseudo_terminal.start([QUIBTASK, CAMP], self.dir, ignore_hangup)
                shown = b""
                deadline = time.monotonic() + 5
                for keys, mark in [(b"", b"Current Mission : 1"), (b"3", b"Options Editor"),
                                   (b"1", b"Points"), (b"\x1b[A", b"1000"), (b"\r", None)]:
                    os.write(fd, keys)
                    if mark:
                        shown = pseudo_terminal.read_until(fd, mark, deadline, shown)
                time.sleep(0.2)
                os.close(fd)
                _, status = os.waitpid(pid, 0)
                if ignore_hangup:
                    self.assertEqual(os.waitstatus_to_exitcode(status), 1)
                else:
                    self.assertEqual(os.waitstatus_to_exitcode(status), -signal.SIGHUP)
                self.assert_file(COPY, points_edited(1000))
                self.assert_file(CAMP, default_campaign())


for _key, _sig in ENDING_SIGNALS:
    _name = _sig.name if hasattr(_sig, "name") else "SIGRTMIN_PLUS_%d" % (_sig - signal.SIGRTMIN)
    setattr(SignalTest, "test_%s_ends_the_editor_keeping_the_edits_first" % _name,
            lambda self, key=_key, sig=_sig: self.check_signal_keeps_the_edits_first(key, sig))


def strace_works():
    if shutil.which("strace") is None:
        return False
    return subprocess.run(["strace", "-qq", "-o", "/dev/null", "true"],
                          stdin=subprocess.DEVNULL, capture_output=True).returncode == 0


@unittest.skipUnless(strace_works(), "strace, which slows the flush to disk, cannot trace here")
class SlowFlushTest(WayOutCase):
    """Every fsync of the editor takes 1.5 s (strace delays it), so that a signal can be sent
    in the middle of a save or of writing the kept edits."""

    def wait_for_flush_of_save(self):
        """Until the save's temporary holds the whole campaign: it is being flushed."""
        def size(name):
            try:
                return os.path.getsize(self.path(name))
            except FileNotFoundError:
                return 0

        def written(names):
            return any(n.startswith(".quibtask-save") and size(n) == len(default_campaign())
                       for n in names)
        self.wait_for_file(written)

    def start_slowed(self):
        term = self.start(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync",
                           "-e", "inject=fsync:delay_enter=1500000", QUIBTASK, CAMP])
        with open("/proc/%d/task/%d/children" % (term._pid, term._pid)) as f:
            editor = int(f.read().split()[0])
        return term, editor

    def test_a_signal_from_outside_during_a_save_acts_once_the_save_is_done(self):
        self.put(CAMP, default_campaign())
        term, editor = self.start_slowed()
        term.press(EDIT_POINTS)
        term.send_text("S")
        self.wait_for_flush_of_save()
        os.kill(editor, signal.SIGTERM)
        self.assertEqual(term.wait_exit(timeout=10), 128 + signal.SIGTERM)
        self.assert_given_back(term)
        self.assert_file(CAMP, points_edited(1000))
        self.assertEqual(self.listdir(), [CAMP])  # no temporary, nothing unsaved to keep

    def test_a_fault_during_a_save_removes_its_temporary_and_keeps_the_edits(self):
        self.put(CAMP, default_campaign())
        term, editor = self.start_slowed()
        term.press(EDIT_POINTS)
        term.send_text("S")
        self.wait_for_flush_of_save()
        os.kill(editor, signal.SIGABRT)  # acts at once, as a fault would
        self.assertEqual(term.wait_exit(timeout=10), 128 + signal.SIGABRT)
        self.assert_given_back(term)
        self.assertIn(KEPT_LINE, term.screen())
        self.assert_file(CAMP, default_campaign())
        self.assert_file(COPY, points_edited(1000))
        self.assertEqual([n for n in self.listdir() if not n.startswith("core")], [CAMP, COPY])

    def test_a_second_signal_during_the_copy_makes_no_second_copy(self):
        self.put(CAMP, default_campaign())
        term, editor = self.start_slowed()
        term.press(EDIT_POINTS)
        os.kill(editor, signal.SIGTERM)
        self.wait_for_file(lambda names: COPY in names)  # named, its folder being flushed
        os.kill(editor, signal.SIGINT)
        os.kill(editor, signal.SIGHUP)
        self.assertEqual(term.wait_exit(timeout=10), 128 + signal.SIGTERM)
        self.assert_given_back(term)
        self.assertEqual(self.listdir(), [CAMP, COPY])
        self.assert_file(COPY, points_edited(1000))
        self.assert_file(CAMP, default_campaign())


class ProcessEdgesTest(WayOutCase):
    def test_start_up_refusals_keep_their_lines(self):
        # No terminal: the one line as before, nothing kept (nothing was edited).
        self.assertEqual(self.run_program(QUIBTASK, CAMP), (
            1, b"", b"quibtask: the editor needs a terminal on its standard input and output\n"))
        # The wrong size: the exact line on standard output, what was found on standard error.
        self.put(CAMP, bytes(15104))
        self.assertEqual(self.run_program(QUIBTASK, CAMP), (
            1, b"Invalid challenge mode\n",
            b"quibtask: 'camp.chl' holds 15104 bytes; a challenge file holds 15105 bytes "
            b"(quibchl new FILE.chl makes a new campaign)\n"))
        self.assertEqual(self.listdir(), [CAMP])

    def test_a_file_size_limit_fails_the_save_and_the_editor_stays(self):
        # 10 blocks is less than a campaign: every write past it fails with EFBIG, never a kill.
        self.put(CAMP, default_campaign())
        term = self.start(["sh", "-c", 'ulimit -f 10 && exec "$0" camp.chl', QUIBTASK])
        term.press(EDIT_POINTS)
        screen = term.press(["'S'"])
        self.assertTrue(menu_shown(screen))
        self.assertTrue(screen[21].endswith("File too large (error 27)"), screen[21])
        self.assertEqual(self.listdir(), [CAMP])
        self.assert_file(CAMP, default_campaign())
        term.send_key("C-c")
        self.assertEqual(term.wait_exit(), 128 + signal.SIGINT)
        self.assert_given_back(term)
        self.assertTrue(has_line(term, "quibtask: the unsaved edits could not be kept: cannot "
                                       "write 'camp.chl.save': File too large (error 27)"),
                        term.text())
        self.assertEqual(self.listdir(), [CAMP])

    def test_a_non_blocking_terminal_is_waited_on(self):
        set_flag = ("import fcntl, os; fcntl.fcntl(0, fcntl.F_SETFL, "
                    "fcntl.fcntl(0, fcntl.F_GETFL) | os.O_NONBLOCK); open('flag', 'w')")
        starts = {
            "at start": 'python3 -c "$1" && exec "$0" camp.chl',
            "by another program": '(sleep 0.5; python3 -c "$1") <&2 & exec "$0" camp.chl',
        }
        for when, script in starts.items():
            with self.subTest(when=when):
                term = self.start(["sh", "-c", script, QUIBTASK, set_flag])
                self.wait_for_file(lambda names: "flag" in names)
                time.sleep(0.2)
                screen = term.press(keys.MISSION_2)
                self.assertIn("Current Mission : 2", screen[23])
                term.send_text("q")
                self.assertEqual(term.wait_exit(), 0)
                term.close()
                self.remove("flag")

    def test_escdelay_decides_a_split_arrow_key(self):
        # ESC, then "[A" 100 ms later, as a slow link delivers an arrow key: with the short
        # default wait an Esc and two keys (no change), with ESCDELAY=400 an Up.
        for env, mission in [({}, "1"), ({"ESCDELAY": "400"}, "2")]:
            with self.subTest(env=env):
                term = self.start(env=env)
                term.press(["'6'"])
                term.send_text("\x1b")
                time.sleep(0.1)
                term.send_text("[A")
                time.sleep(0.5)
                screen = term.press(["Enter"])
                self.assertEqual(screen[23], " " * 30 + "Current Mission : " + mission)
                term.send_text("q")
                self.assertEqual(term.wait_exit(), 0)
                term.close()

    def test_80x24_is_enough_and_smaller_says_how_to_leave(self):
        term = self.start(columns=80, rows=24)
        screen = term.screen()
        self.assertEqual(screen[0], " " * 29 + "Quibstrike")
        self.assertEqual(screen[21], "    camp.chl is a new file: S creates it")
        self.assertEqual(screen[22], "    Enter Option :")
        self.assertEqual(screen[23], " " * 30 + "Current Mission : 1")
        screen = term.press(["'5'"])
        self.assertIn("Q: Quit Text Editor", screen[19])
        term.press(["'q'"] + EDIT_POINTS)
        term.resize(80, 23)
        screen = term.wait_for(lambda s: s[0].startswith("Needs"))
        self.assertEqual(screen[:2], ["Needs at least 80x24; the terminal is 80x23. Ctrl+C "
                                      "leaves; unsaved edits are", "kept beside the file."])
        term.send_key("C-c")
        self.assertEqual(term.wait_exit(), 128 + signal.SIGINT)
        self.assert_given_back(term)
        self.assertIn(KEPT_LINE, term.screen())
        self.assert_file(COPY, points_edited(1000))

    def test_80x24_saves(self):
        term = self.start(columns=80, rows=24)
        term.press(EDIT_POINTS)
        term.send_text("S")
        self.assertEqual(term.wait_exit(), 0)
        self.assert_given_back(term)
        self.assert_file(CAMP, points_edited(1000))
        self.assertEqual(self.listdir(), [CAMP])


if __name__ == "__main__":
    QUIBTASK = os.path.abspath(sys.argv.pop(1))
    suite.main()
