"""The kept edits under the usual stop sequence, SIGTERM then SIGKILL, on real processes in tmux:
a kill while the copy is written leaves no kept-edits name on an empty or partial file, the
next start names only a whole campaign and removes the temporary the killed run held; a fault
signal just after a save's rename keeps no needless copy.

Usage: kept_edits_kill_test.py QUIBTASK [--shard I/N]
"""

import fcntl
import os
import shlex
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import way_out_test as way_out  # noqa: E402
from way_out_test import CAMP, COPY, EDIT_POINTS, WayOutCase, strace_works  # noqa: E402
from quibtest import suite  # noqa: E402
from quibtest.campaign import default_campaign  # noqa: E402

@unittest.skipUnless(strace_works(), "strace, which slows the kept edits' writing, cannot trace here")
class KilledWhileKeepingTest(WayOutCase):
    """The usual stop sequence, SIGTERM then SIGKILL, arriving while the kept edits are being
    written (strace delays one step of the writing by 2 s): the kill leaves no kept-edits name
    on an empty or partial file, the next start names none, and it removes the temporary the
    killed run held."""

    def test_a_kill_during_the_copy_leaves_no_name_and_the_next_start_names_none(self):
        note_line = 21
        for step in ("fchmod", "fsync"):
            with self.subTest(delayed=step):
                self.empty_folder()
                self.put(CAMP, default_campaign())
                term = self.start(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + step,
                                   "-e", "inject=%s:delay_enter=2000000" % step, way_out.QUIBTASK, CAMP])
                with open("/proc/%d/task/%d/children" % (term._pid, term._pid)) as f:
                    editor = int(f.read().split()[0])
                term.press(EDIT_POINTS)
                os.kill(editor, signal.SIGTERM)
                self.wait_for_file(lambda names: any(n.startswith(".quibtask-kept.")
                                                     for n in names))
                time.sleep(0.3)  # inside the delayed step
                os.kill(editor, signal.SIGKILL)
                term.wait_exit(timeout=10)
                term.close()
                names = self.listdir()
                self.assertNotIn(COPY, names)
                temporaries = [n for n in names if n.startswith(".quibtask-kept.")]
                self.assertEqual(len(temporaries), 1, names)
                self.assert_file(CAMP, default_campaign())

                term = self.start()
                self.assertNotIn("Unsaved edits", term.screen()[note_line])
                self.assertEqual(self.listdir(), [CAMP])  # the abandoned temporary removed
                term.send_text("q")
                self.assertEqual(term.wait_exit(), 0)
                term.close()

    def test_a_start_beside_the_writing_never_takes_its_temporary(self):
        # Every flock slowed by 2 s: the writer has made its temporary and waits to lock it
        # when another editor starts in the folder and cleans up abandoned temporaries. The
        # temporary it takes is not the writer's any more: the writer makes another and keeps
        # the edits all the same.
        self.put(CAMP, default_campaign())
        term = self.start(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=flock",
                           "-e", "inject=flock:delay_enter=2000000", way_out.QUIBTASK, CAMP])
        with open("/proc/%d/task/%d/children" % (term._pid, term._pid)) as f:
            editor = int(f.read().split()[0])
        term.press(EDIT_POINTS)
        os.kill(editor, signal.SIGTERM)
        self.wait_for_file(lambda names: any(n.startswith(".quibtask-kept.") for n in names))
        other = self.start([way_out.QUIBTASK, "other.chl"])
        self.assertEqual([n for n in self.listdir() if n.startswith(".quibtask-kept.")], [],
                         "the other start left the unheld temporary")
        other.send_text("q")
        self.assertEqual(other.wait_exit(), 0)
        self.assertEqual(term.wait_exit(timeout=15), 128 + signal.SIGTERM)
        self.assertTrue(way_out.has_line(term, way_out.KEPT_LINE), term.text())
        self.assert_file(COPY, way_out.points_edited(1000))
        self.assertEqual(self.listdir(), [CAMP, COPY])

    def test_a_fault_just_after_the_saves_rename_keeps_nothing(self):
        # Every fsync slowed: the save's rename is done while its folder is being flushed; a
        # fault signal then finds the file holding the edits and keeps no copy.
        self.put(CAMP, default_campaign())
        term = self.start(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync",
                           "-e", "inject=fsync:delay_enter=1500000", way_out.QUIBTASK, CAMP])
        with open("/proc/%d/task/%d/children" % (term._pid, term._pid)) as f:
            editor = int(f.read().split()[0])
        term.press(EDIT_POINTS)
        term.send_text("S")
        edited = way_out.points_edited(1000)

        def renamed(names):
            return names == [CAMP] and self.get(CAMP) == edited
        self.wait_for_file(renamed)
        os.kill(editor, signal.SIGABRT)  # acts at once, as a fault would
        self.assertEqual(term.wait_exit(timeout=10), 128 + signal.SIGABRT)
        self.assertNotIn("unsaved edits", term.screen())
        term.close()
        self.assertEqual([n for n in self.listdir() if not n.startswith("core")], [CAMP])
        self.assert_file(CAMP, edited)


class NextStartTest(WayOutCase):
    """What the next start names, and which temporaries it removes."""

    def test_a_copy_of_any_other_size_is_never_named(self):
        # An empty FILE.save (as an earlier version's kill left one) and one cut short.
        for size in (0, 100, len(default_campaign()) - 1):
            with self.subTest(size=size):
                self.empty_folder()
                self.put(CAMP, default_campaign())
                self.put(COPY, default_campaign()[:size])
                term = self.start()
                self.assertNotIn("Unsaved edits", term.screen()[21])
                term.send_text("q")
                self.assertEqual(term.wait_exit(), 0)
                term.close()
                self.assertEqual(self.listdir(), [CAMP, COPY])  # left alone

    def test_a_long_names_edits_are_kept_under_its_name_cut_to_fit(self):
        # 252 bytes and ".save" pass the 255 a name may have: the edits go to the name cut to
        # 245 bytes and marked, the line names it, and the next start names it too.
        camp = "c" * 248 + ".chl"
        kept = "c" * 245 + "~.save"
        self.put(camp, default_campaign())
        term = self.start([way_out.QUIBTASK, camp])
        term.press(EDIT_POINTS)
        term.signal(signal.SIGTERM)
        self.assertEqual(term.wait_exit(), 128 + signal.SIGTERM)
        self.assertTrue(way_out.has_line(term, "quibtask: the unsaved edits are in '%s'" % kept),
                        term.text())
        term.close()
        self.assert_file(kept, way_out.points_edited(1000))
        self.assertEqual(self.listdir(), [camp, kept])

        term = self.start([way_out.QUIBTASK, camp])
        note = term.screen()[21]
        # The command is too long for the row: the row says where it is, and the end prints it
        # whole, the cut name with its mark.
        self.assertEqual(note.strip(),
                         "Unsaved edits kept: quibtask prints the command that opens them as it ends")
        term.send_text("q")
        self.assertEqual(term.wait_exit(), 0)
        self.assertTrue(way_out.has_line(term, "quibtask: quibtask '%s' opens the unsaved edits "
                                               "kept earlier" % kept), term.text())

    def test_the_next_start_leaves_a_temporary_another_editor_holds(self):
        # Held by flock, as a running editor holds the temporary it writes.
        self.put(CAMP, default_campaign())
        self.put(".quibtask-kept.held00", b"")
        self.put(".quibtask-kept.gone00", b"")
        held = os.open(self.path(".quibtask-kept.held00"), os.O_RDONLY)
        self.addCleanup(os.close, held)
        fcntl.flock(held, fcntl.LOCK_EX)
        term = self.start()
        term.send_text("q")
        self.assertEqual(term.wait_exit(), 0)
        term.close()
        self.assertEqual(self.listdir(), [".quibtask-kept.held00", CAMP])

    def test_the_note_shows_a_command_that_opens_the_kept_edits_when_typed(self):
        # The command shown is typed as it is (into sh, quibtask standing for the program):
        # on the row where it fits whole, else whole on standard error as the editor ends, by
        # Q or by a way out.
        long_name = "campaign-" + "x" * 50 + ".chl"  # "quibtask NAME.save" takes 73 columns
        printed = "    Unsaved edits kept: quibtask prints the command that opens them as it ends"
        cases = [
            ("My Campaign.chl", "quibtask 'My Campaign.chl.save'",
             "    Unsaved edits kept: quibtask 'My Campaign.chl.save' opens them", None),
            (long_name, "quibtask %s.save" % long_name, printed, "q"),
            (long_name, "quibtask %s.save" % long_name, printed, "C-c"),
        ]
        for name, command, row, end in cases:
            with self.subTest(name=name, end=end):
                self.empty_folder()
                self.put(name, default_campaign())
                term = self.start([way_out.QUIBTASK, name])
                term.press(EDIT_POINTS)
                term.signal(signal.SIGTERM)
                term.wait_exit()
                term.close()

                term = self.start([way_out.QUIBTASK, name])
                self.assertEqual(term.screen()[21], row)
                if end is not None:
                    if end == "q":
                        term.send_text("q")
                        self.assertEqual(term.wait_exit(), 0)
                    else:
                        term.press(EDIT_POINTS)
                        term.send_key(end)
                        self.assertEqual(term.wait_exit(), 128 + signal.SIGINT)
                        self.assertTrue(way_out.has_line(
                            term, "quibtask: the unsaved edits are in '%s.save.1'" % name))
                    self.assertTrue(way_out.has_line(
                        term, "quibtask: %s opens the unsaved edits kept earlier" % command),
                        term.text())
                term.close()

                typed = command.replace("quibtask", shlex.quote(way_out.QUIBTASK), 1)
                term = self.start(["sh", "-c", typed])
                self.assertNotIn("new", term.screen()[21])  # an existing file was opened
                screen = term.press(["'3'"])
                self.assertIn("Points................1 : 1000", screen[4])

if __name__ == "__main__":
    way_out.QUIBTASK = os.path.abspath(sys.argv.pop(1))
    suite.main()
