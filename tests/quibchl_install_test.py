#!/usr/bin/env python3
"""quibchl install and restore run as processes beside the real quibpatch: the backup kept once,
restore byte for byte, a dry run that writes nothing, a read-only game refused for root too, and
an install interrupted by a kill finished by the next quibchl install.

Usage: quibchl_install_test.py QUIBCHL QUIBPATCH
"""

import fcntl
import os
import random
import shutil
import signal
import stat
import subprocess
import sys
import time
import unittest

from quibtest.campaign import default_campaign
from quibtest.folder import FolderCase, random_bytes
from quibtest.layout import CHL_SIZE, EXE_SIZE, patched
from quibtest.system import RUNNER, posix_only, quoted, reason

QUIBCHL = None
QUIBPATCH = None


class QuibchlInstallTest(FolderCase):
    folder_prefix = "quibchl-install-"
    timeout = 30

    def setUp(self):
        super().setUp()
        # A game whose campaign regions hold a campaign, every terminator in place.
        self.exe = patched(random_bytes(EXE_SIZE, 1), bytes(default_campaign()))
        campaign = default_campaign()
        campaign[0:7] = b"CHANGED"  # mission 1's first line
        self.chl = bytes(campaign)
        self.put("qbst.exe", self.exe)
        self.put("camp.chl", self.chl)

    def quibchl(self, *args):
        return self.run_program(QUIBCHL, *args)

    def test_install_keeps_the_game_once_and_restore_puts_it_back(self):
        self.assertEqual(self.quibchl("install", "--dry-run", "camp.chl")[0], 0)
        self.assertEqual(self.listdir(), ["camp.chl", "qbst.exe"])
        self.assertEqual(self.get("qbst.exe"), self.exe)

        status, out, err = self.quibchl("install", "camp.chl")
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(out, b"kept the game as it was in " + quoted(b"qbst.exe.original") + b"\n"
                              b"installed " + quoted(b"camp.chl") + b" into " +
                              quoted(b"qbst.exe") + b": mission 1 changed\n")
        self.assert_file("qbst.exe", patched(self.exe, self.chl))
        self.assertEqual(self.get("qbst.exe.original"), self.exe)
        # quibpatch installs the same way; the backup is never overwritten.
        other = bytearray(self.chl)
        other[297:304] = b"AGAIN.."
        self.put("other.chl", bytes(other))
        self.assertEqual(self.run_program(QUIBPATCH, "other.chl")[0], 0)
        self.assertEqual(self.quibchl("install", "camp.chl")[0], 0)
        self.assertEqual(self.get("qbst.exe.original"), self.exe)

        self.assertEqual(self.quibchl("restore"),
                         (0, b"restored " + quoted(b"qbst.exe") + b" from " +
                             quoted(b"qbst.exe.original") + b": mission 1 changed "
                             b"back\n", b""))
        self.assertEqual(self.get("qbst.exe"), self.exe)
        self.assertEqual(sorted(self.listdir()),
                         ["camp.chl", "other.chl", "qbst.exe", "qbst.exe.original"])

    def test_a_dash_is_standard_input_for_the_campaign_and_never_the_game(self):
        def run(*args):
            with open(self.path("camp.chl"), "rb") as campaign:
                result = subprocess.run([*RUNNER, QUIBCHL, *args], cwd=self.dir, stdin=campaign,
                                        capture_output=True, timeout=self.timeout)
            return result.returncode, result.stdout, result.stderr
        never = (b"quibchl: the game executable cannot be standard input: install and restore "
                 b"change it in place; give a file named - as ./-\n")
        for args in (["install", "-", "-"], ["install", "camp.chl", "-"], ["restore", "-"]):
            with self.subTest(args=args):
                self.assertEqual(run(*args), (1, b"", never))
                self.assertEqual(self.listdir(), ["camp.chl", "qbst.exe"])
                self.assertEqual(self.get("qbst.exe"), self.exe)
        self.assertEqual(run("install", "-"),
                         (0, b"kept the game as it was in " + quoted(b"qbst.exe.original") + b"\n"
                             b"installed standard input into " + quoted(b"qbst.exe") +
                             b": mission 1 changed\n",
                          b""))
        self.assert_file("qbst.exe", patched(self.exe, self.chl))
        # A file named - is reached as ./-.
        self.assertEqual(run("restore")[0], 0)
        self.put("-", self.chl)
        self.assertEqual(run("install", "./-"),
                         (0, b"installed " + quoted(b"./-") + b" into " + quoted(b"qbst.exe") +
                             b": mission 1 changed\n", b""))
        self.assert_file("qbst.exe", patched(self.exe, self.chl))

    def test_a_read_only_game_is_refused_for_root_too(self):
        self.put("qbst.exe", self.exe, 0o444)
        status, out, err = self.quibchl("install", "camp.chl")
        self.assertEqual((status, out), (103, b""))
        denied = reason("Permission denied", "Access denied")
        self.assertEqual(err, b"quibchl: cannot open " + quoted(b"qbst.exe") +
                              b" for reading and writing: "
                              b"%s (error 103)\n" % denied.encode())
        self.assertEqual(self.listdir(), ["camp.chl", "qbst.exe"])

    @posix_only("SIGKILL")
    def test_an_install_killed_part_way_is_finished_by_the_next_quibchl_install(self):
        # quibpatch killed after random delays until one leaves its undo record.
        other = bytearray(self.chl)
        other[7425:7432] = b"NEWTEAM"
        self.put("other.chl", bytes(other))
        rng = random.Random(2)
        for _ in range(300):
            self.put("qbst.exe", self.exe)
            child = subprocess.Popen([QUIBPATCH, "other.chl"], cwd=self.dir,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     stdin=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, 0.01))
            child.send_signal(signal.SIGKILL)
            child.wait(timeout=self.timeout)
            if "qbst.exe.undo" in self.listdir():
                break
        else:
            self.skipTest("no kill fell inside an install on this machine")
        status, out, err = self.quibchl("install", "camp.chl")
        self.assertEqual(status, 0, err)
        self.assertRegex(err, rb"^quibchl: an install into " + quoted(rb"qbst\.exe") +
                         rb" (was interrupted|stopped)")
        self.assertNotIn("qbst.exe.undo", self.listdir())
        # The backup is the game as it was before the interrupted install, not a mix.
        self.assertIn(self.get("qbst.exe.original"), (self.exe, patched(self.exe, bytes(other))))
        self.assert_file("qbst.exe", patched(self.exe, self.chl))


    # --- The undo record, the backup and the lock under attack: each ends with every file old
    # or whole new, nothing deleted that the programs did not write, and a clear line.

    def strace_or_skip(self):
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed (tools/setup --tests installs it)")

    def traced(self, inject, program, *args):
        """(status, stdout, stderr) of program run under strace with one injection."""
        env = dict(os.environ)
        # The leak checker of a sanitizer build cannot run under strace.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        result = subprocess.run(["strace", "-qq", "-o", os.devnull, "-e", "inject=" + inject,
                                 program, *args], cwd=self.dir, capture_output=True, env=env,
                                stdin=subprocess.DEVNULL, timeout=self.timeout)
        if result.returncode != 0 and b"ptrace" in result.stderr:
            self.skipTest("strace may not trace here")
        return result.returncode, result.stdout, result.stderr

    def killed_part_way(self, chl_name, game="qbst.exe"):
        """quibpatch CHL killed as it is about to write the last region: the record whole,
        the regions new, new, old. Returns the mixed game."""
        # The writes: the record, then Congrats, Texts, the mission blocks.
        status, _, _ = self.traced("pwrite64:error=EIO:signal=SIGKILL:when=4", QUIBPATCH,
                                   chl_name)
        self.assertEqual(status, -signal.SIGKILL)
        self.assertIn("qbst.exe.undo", self.listdir())
        mixed = self.get(game)
        new = patched(self.exe, self.get(chl_name))
        self.assertEqual(mixed[411861:423113], new[411861:423113])
        self.assertEqual(mixed[483164:490514], self.exe[483164:490514])
        self.assertNotIn(mixed, (self.exe, new))
        return mixed

    def other_campaign(self, name, text):
        campaign = bytearray(self.chl)
        campaign[297:297 + len(text)] = text  # mission 2's text: the second region
        campaign[7425:7425 + len(text)] = text  # mission 1's team: the last region
        self.put(name, bytes(campaign))
        return bytes(campaign)

    @posix_only("strace stops quibpatch part way")
    def test_a_record_is_applied_only_to_the_game_it_was_made_for(self):
        self.strace_or_skip()
        self.assertEqual(self.quibchl("install", "camp.chl")[0], 0)
        self.assertEqual(self.quibchl("restore")[0], 0)
        self.other_campaign("b.chl", b"BBBBBBB")
        self.killed_part_way("b.chl")
        record = self.get("qbst.exe.undo")
        # Another build of the game (other bytes outside the campaign) holding campaign C is
        # copied over it (into the same file), or the same build holding C.
        c = bytes(self.other_campaign("c.chl", b"CCCCCCC"))
        other_build = patched(random_bytes(EXE_SIZE, 9), c)
        same_build = patched(self.exe, c)
        replaced = (b"quibchl: " + quoted(b"qbst.exe.undo") +
                    b" is the undo record of an interrupted install "
                    b"into another executable: " + quoted(b"qbst.exe") +
                    b" differs from that one outside the "
                    b"campaign, so it was replaced since; nothing written; if " +
                    quoted(b"qbst.exe") + b" is "
                    b"as it should be, move " + quoted(b"qbst.exe.undo") + b" away\n")
        changed = (b"quibchl: " + quoted(b"qbst.exe") +
                   b" holds a campaign that is neither the one its undo "
                   b"record " + quoted(b"qbst.exe.undo") +
                   b" puts back, nor the one it installs, nor a mix of "
                   b"the two that an interrupted install leaves: it was changed since; nothing "
                   b"written; if " + quoted(b"qbst.exe") + b" is as it should be, move " +
                   quoted(b"qbst.exe.undo") + b" away\n")
        for game, line in [(other_build, replaced), (same_build, changed)]:
            with open(self.path("qbst.exe"), "r+b") as f:
                f.write(game)
            for argv in [("restore",), ("install", "camp.chl"), ("install", "--force", "c.chl")]:
                with self.subTest(argv=argv, line=line[:60]):
                    self.assertEqual(self.quibchl(*argv), (1, b"", line))
                    self.assert_file("qbst.exe", game)
                    self.assertEqual(self.get("qbst.exe.undo"), record)
                    self.assertEqual(self.get("qbst.exe.original"), self.exe)
            status, out, err = self.run_program(QUIBPATCH, "camp.chl")
            self.assertEqual((status, out), (1, b""))
            self.assertEqual(err, line.replace(b"quibchl:", b"quibpatch:"))
            self.assert_file("qbst.exe", game)
        self.assertEqual(sorted(self.listdir()), ["b.chl", "c.chl", "camp.chl", "qbst.exe",
                                                  "qbst.exe.original", "qbst.exe.undo"])

    @posix_only("a FIFO and a device")
    def test_only_a_regular_file_at_the_record_name_is_read_or_removed(self):
        in_the_way = (quoted(b"qbst.exe.undo") + b" is in the way: it is no undo record of an "
                      b"install into " + quoted(b"qbst.exe") + b"; move it away\n")
        kinds = [("a FIFO", lambda path: os.mkfifo(path))]
        if os.geteuid() == 0:
            kinds.append(("a device", lambda path: os.mknod(path, 0o644 | stat.S_IFCHR,
                                                            os.makedev(1, 5))))
        for what, make in kinds:
            with self.subTest(what):
                make(self.path("qbst.exe.undo"))
                kind = os.lstat(self.path("qbst.exe.undo")).st_mode
                for program, argv in [(QUIBPATCH, ("camp.chl",)),
                                      (QUIBCHL, ("install", "camp.chl")),
                                      (QUIBCHL, ("restore",))]:
                    status, out, err = self.run_program(program, *argv)
                    self.assertEqual((status, out), (1, b""), err)
                    name = os.path.basename(program).encode()
                    self.assertIn(err, [name + b": " + in_the_way,
                                        # restore looks for its backup first
                                        b"quibchl: no backup of " + quoted(b"qbst.exe") + b": " +
                                        quoted(b"qbst.exe.original") + b" "
                                        b"is missing (quibchl install keeps one before its first "
                                        b"change)\n"])
                    self.assertEqual(os.lstat(self.path("qbst.exe.undo")).st_mode, kind)
                    self.assert_file("qbst.exe", self.exe)
                self.assertEqual(self.quibchl("extract", "qbst.exe", "out.chl"),
                                 (1, b"", b"quibchl: " + in_the_way[:-1] + b"; the next install "
                                  b"or restore refuses it; nothing written (--as-is extracts the "
                                  b"campaign it holds as it stands)\n"))
                self.assertEqual(os.lstat(self.path("qbst.exe.undo")).st_mode, kind)
                self.assertEqual(sorted(self.listdir()), ["camp.chl", "qbst.exe",
                                                          "qbst.exe.undo"])
                os.remove(self.path("qbst.exe.undo"))

    @posix_only("links made on the host")
    def test_a_backup_that_is_the_game_itself_is_refused(self):
        for what, make in [("a hard link", os.link),
                           ("a symbolic link", lambda game, backup: os.symlink("qbst.exe",
                                                                               backup))]:
            with self.subTest(what):
                make(self.path("qbst.exe"), self.path("qbst.exe.original"))
                line = (b"quibchl: " + quoted(b"qbst.exe.original") + b" is the same file as " +
                        quoted(b"qbst.exe") + b" (a hard "
                        b"link or a symbolic link to it), not a backup of it; nothing written; "
                        b"put a copy of the game as it was there, or remove it\n")
                for argv in [("install", "camp.chl"), ("install", "--dry-run", "camp.chl"),
                             ("restore",), ("restore", "--dry-run")]:
                    self.assertEqual(self.quibchl(*argv), (1, b"", line), argv)
                    self.assert_file("qbst.exe", self.exe)
                self.assertEqual(sorted(self.listdir()),
                                 ["camp.chl", "qbst.exe", "qbst.exe.original"])
                os.remove(self.path("qbst.exe.original"))

    @posix_only("strace stops quibpatch part way")
    def test_no_install_starts_on_a_game_mixed_through_another_name(self):
        self.strace_or_skip()
        self.other_campaign("b.chl", b"BBBBBBB")
        mixed = self.killed_part_way("b.chl")
        record = self.get("qbst.exe.undo")
        os.link(self.path("qbst.exe"), self.path("other.exe"))
        line = (quoted(b"other.exe") + b" has 2 names (hard links): an install interrupted "
                       b"through one of "
                b"them could not be finished through another, so none is made; nothing "
                b"written; give it a file of its own (cp other.exe other.exe.new, then mv "
                b"other.exe.new other.exe)\n")
        for argv in [("install", "camp.chl", "other.exe"),
                     ("install", "--dry-run", "camp.chl", "other.exe"),
                     ("restore", "other.exe")]:
            status, out, err = self.quibchl(*argv)
            self.assertEqual((status, out), (1, b""), argv)
            self.assertIn(err, [b"quibchl: " + line,
                                b"quibchl: no backup of " + quoted(b"other.exe") + b": " +
                                quoted(b"other.exe.original") + b" is "
                                b"missing (quibchl install keeps one before its first change)\n"])
            self.assert_file("qbst.exe", mixed)
        self.assertEqual(self.get("qbst.exe.undo"), record)
        # quibpatch, which has no options: through the record's own name the record is
        # finished first, then the install is refused as well.
        os.rename(self.path("qbst.exe"), self.path("game.exe"))
        os.rename(self.path("other.exe"), self.path("qbst.exe"))
        status, out, err = self.run_program(QUIBPATCH, "camp.chl")
        self.assertEqual((status, out), (1, b""))
        self.assertEqual(err, b"quibpatch: an install into " + quoted(b"qbst.exe") +
                              b" was interrupted part way: "
                              b"put back the campaign it held before, from its undo record " +
                              quoted(b"qbst.exe.undo") + b"\nquibpatch: " +
                         line.replace(b"other.exe", b"qbst.exe"))
        self.assert_file("qbst.exe", self.exe)
        os.remove(self.path("game.exe"))
        self.assertEqual(sorted(self.listdir()), ["b.chl", "camp.chl", "qbst.exe"])

    @posix_only("strace stops quibpatch part way")
    def test_extract_and_check_tell_of_a_pending_record(self):
        self.strace_or_skip()
        self.other_campaign("b.chl", b"BBBBBBB")
        mixed = self.killed_part_way("b.chl")
        pending = (b"an install into " + quoted(b"qbst.exe") +
                   b" was interrupted part way: it holds a mix of two "
                   b"campaigns; the next install or restore puts back the one it held before, "
                   b"from its undo record " + quoted(b"qbst.exe.undo"))
        self.assertEqual(self.quibchl("extract", "qbst.exe", "out.chl"),
                         (1, b"", b"quibchl: " + pending + b"; nothing written (--as-is "
                                                           b"extracts the campaign it holds as "
                                                           b"it stands)\n"))
        self.assertNotIn("out.chl", self.listdir())
        self.assertEqual(self.quibchl("extract", "--as-is", "qbst.exe", "out.chl"),
                         (0, b"", b"quibchl: " + pending + b"\n"))
        self.assertEqual(self.run_program(QUIBCHL, "extract", "--as-is", "-", "-",
                                          )[0], 1)  # standard input is empty here
        status, out, err = self.quibchl("check", "camp.chl", "qbst.exe")
        self.assertEqual((status, err), (2, b""))
        self.assertIn(quoted(b"qbst.exe") + b": " + pending + b"\n", out)
        self.assert_file("qbst.exe", mixed)

    @posix_only("strace fails the game's flush")
    def test_a_record_goes_only_after_this_run_flushed_the_game(self):
        self.strace_or_skip()
        b = self.other_campaign("b.chl", b"BBBBBBB")
        self.put("short.chl", b"x")
        # The flushes: the record, its folder, the game.
        status, out, err = self.traced("fsync:error=EIO:when=3", QUIBPATCH, "b.chl")
        self.assertEqual(status, 5, err)
        self.assertIn(b"the undo record " + quoted(b"qbst.exe.undo") +
                      b" is kept for the next install", err)
        record = self.get("qbst.exe.undo")
        # The next run finds the new bytes (in memory) and must flush them itself.
        status, out, err = self.traced("fsync:error=EIO:when=1", QUIBPATCH, "short.chl")
        self.assertEqual(status, 5, err)
        self.assertIn(b"kept in " + quoted(b"qbst.exe.undo"), err)
        self.assertEqual(self.get("qbst.exe.undo"), record)
        status, out, err = self.run_program(QUIBPATCH, "short.chl")
        self.assertEqual(status, 1)
        self.assertEqual(err.split(b"\n")[0],
                         b"quibpatch: an install into " + quoted(b"qbst.exe") +
                         b" was interrupted after it had "
                         b"written the whole new campaign; removed its undo record " +
                         quoted(b"qbst.exe.undo"))
        self.assert_file("qbst.exe", patched(self.exe, b))
        self.assertNotIn("qbst.exe.undo", self.listdir())

    @posix_only("the test holds the lock with flock and sends SIGINT")
    def test_a_lock_wait_says_so_now_and_then_and_ctrl_c_writes_nothing(self):
        waiting = (b"another program holds the lock on " + quoted(b"qbst.exe") +
                   b" (an install into it, or a "
                   b"program stuck in one); waiting for it to finish\n")
        with open(self.path("qbst.exe"), "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            for program, argv in [(QUIBPATCH, ["camp.chl"]), (QUIBCHL, ["install", "camp.chl"])]:
                name = os.path.basename(program).encode()
                child = subprocess.Popen([program, *argv], cwd=self.dir,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE)
                start = time.monotonic()
                self.assertEqual(child.stderr.readline(), name + b": " + waiting)
                if program == QUIBPATCH:  # once is enough for the repeated line
                    self.assertEqual(child.stderr.readline(), name + b": still " + waiting)
                    self.assertGreaterEqual(time.monotonic() - start, 4.5)
                child.send_signal(signal.SIGINT)
                out, err = child.communicate(timeout=self.timeout)
                self.assertEqual(child.returncode, -signal.SIGINT)
                self.assertEqual(err, name + b": stopped while waiting for the lock on " +
                                             quoted(b"qbst.exe") + b"; nothing was written\n")
                self.assertIn(out, [b"", b"Challenge Mode Builder \r\nVarnick - February "
                                         b"1997\r\n"][:1])
                self.assert_file("qbst.exe", self.exe)
                self.assertEqual(self.listdir(), ["camp.chl", "qbst.exe"])


if __name__ == "__main__":
    QUIBCHL, QUIBPATCH = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
