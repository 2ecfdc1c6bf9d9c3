#!/usr/bin/env python3
"""quibpatch run as a process in a temporary folder: refusals and what they say, the game found
without regard to case, read-only files, standard output that fails, a file-size limit, kills
at any moment and installs at the same time.

Usage: quibpatch_test.py QUIBPATCH
"""

import fcntl
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time

from quibtest.folder import FolderCase, random_bytes
from quibtest.layout import CHL_SIZE, EXE_SIZE, patched
from quibtest.system import RUNNER, WINDOWS, posix_only, quoted, reason
from quibtest import suite

QUIBPATCH = None

BANNER = b"Challenge Mode Builder \r\nVarnick - February 1997\r\n"
CLOSING = b"\r\nAll Done!\r\n"
USAGE = b"Usage : quibpatch [filename]\r\n"
RECORD = "qbst.exe.undo"
BROKEN_PIPE = 109 if WINDOWS else 32  # EPIPE; the DOS number on Windows


def note(text):
    return b"quibpatch: " + text.encode() + b"\n"


class QuibpatchTest(FolderCase):
    folder_prefix = "quibpatch-"
    timeout = 30

    def run_patch(self, *args, prefix=()):
        return self.run_program(QUIBPATCH, *args, prefix=prefix)

    def game(self, seed=2, campaign_seed=1):
        """A campaign and a game of the right sizes in the folder; returns their bytes."""
        chl = random_bytes(CHL_SIZE, campaign_seed)
        exe = random_bytes(EXE_SIZE, seed)
        self.put("camp.chl", chl)
        self.put("qbst.exe", exe)
        return chl, exe

    def test_refusals_print_one_line_and_say_why_on_standard_error(self):
        words = "quibpatch takes one: the challenge file's name"
        none = "no file name given; " + words
        cases = [
            # what, args, challenge size (None: no file), qbst.exe size, stdout, stderr
            ("no word", [], CHL_SIZE, EXE_SIZE, USAGE, none),
            ("two words", ["camp.chl", "camp.chl"], CHL_SIZE, EXE_SIZE, USAGE,
             "2 words given; " + words),
            # One argument is one word, blanks inside and all.
            ("a name with a blank, not there", ["camp.chl x"], CHL_SIZE, EXE_SIZE,
             b"file camp.chl x not found\r\n",
             quoted("camp.chl x") + ": no such file; a challenge file (15105 bytes, as quibtask "
             "saves it) "
             "was expected"),
            ("an empty argument", [""], CHL_SIZE, EXE_SIZE, USAGE, none),
            ("missing challenge file", ["Other.CHL"], CHL_SIZE, EXE_SIZE,
             b"file Other.CHL not found\r\n",
             quoted("Other.CHL") + ": no such file; a challenge file (15105 bytes, as quibtask "
             "saves it) "
             "was expected"),
            ("challenge file of 15104 bytes", ["camp.chl"], CHL_SIZE - 1, EXE_SIZE,
             b"Invalid .chl file\r\n", quoted("camp.chl") +
             " holds 15104 bytes; a challenge file holds 15105"),
            ("challenge file of 15106 bytes", ["camp.chl"], CHL_SIZE + 1, EXE_SIZE,
             b"Invalid .chl file\r\n", quoted("camp.chl") +
             " holds 15106 bytes; a challenge file holds 15105"),
            ("empty challenge file", ["camp.chl"], 0, EXE_SIZE, b"Invalid .chl file\r\n",
             quoted("camp.chl") + " holds 0 bytes; a challenge file holds 15105"),
            ("no qbst.exe", ["camp.chl"], CHL_SIZE, None, b"qbst.exe not found\r\n",
             "no qbst.exe in the current folder; quibpatch runs in the game's folder"),
            ("qbst.exe of 491804 bytes", ["camp.chl"], CHL_SIZE, EXE_SIZE - 1,
             b"Invalid qbst.exe\r\n", quoted("qbst.exe") +
             " holds 491804 bytes; the game's qbst.exe holds "
             "491805"),
            ("qbst.exe of 491806 bytes", ["camp.chl"], CHL_SIZE, EXE_SIZE + 1,
             b"Invalid qbst.exe\r\n", quoted("qbst.exe") +
             " holds 491806 bytes; the game's qbst.exe holds "
             "491805"),
        ]
        for what, args, chl_size, exe_size, line, why in cases:
            with self.subTest(what):
                for name in self.listdir():
                    self.remove(name)
                chl = random_bytes(chl_size, 1)
                self.put("camp.chl", chl)
                exe = None
                if exe_size is not None:
                    exe = random_bytes(exe_size, 2)
                    self.put("qbst.exe", exe)
                status, out, err = self.run_patch(*args)
                self.assertEqual((status, out, err), (1, line, note(why)))
                self.assertEqual(self.get("camp.chl"), chl)
                if exe is not None:
                    self.assertEqual(self.get("qbst.exe"), exe)
                expected_files = ["camp.chl"] + (["qbst.exe"] if exe is not None else [])
                self.assertEqual(self.listdir(), expected_files)

    def test_installs_by_the_map_and_leaves_the_rest(self):
        chl, exe = self.game(4, 3)
        status, out, err = self.run_patch("camp.chl")
        self.assertEqual((status, out, err), (0, BANNER + CLOSING, b""))
        after = self.get("qbst.exe")
        self.assertEqual(len(after), EXE_SIZE)
        # The spots that pin the map, then the whole file.
        for b, at in [(0, 415688), (7425, 483224), (9875, 483164), (9935, 483322),
                      (15104, 412190)]:
            self.assertEqual(after[at], chl[b], f"byte {b} at {at}")
        self.assertEqual(after[:411861], exe[:411861])
        self.assertEqual(after[412191:415688], exe[412191:415688])
        self.assertEqual(after[423113:483164], exe[423113:483164])
        self.assertEqual(after[490514:], exe[490514:])
        self.assert_file("qbst.exe", patched(exe, chl))
        self.assertEqual(self.get("camp.chl"), chl)
        self.assertEqual(self.listdir(), ["camp.chl", "qbst.exe"])

    def test_second_run_is_idempotent_and_another_campaign_replaces_all(self):
        first = random_bytes(CHL_SIZE, 5)
        second = bytes(CHL_SIZE)  # all zero: accepted like any content
        exe = random_bytes(EXE_SIZE, 6)
        self.put("first.chl", first)
        self.put("second.chl", second)
        self.put("qbst.exe", exe)
        self.assertEqual(self.run_patch("first.chl")[0], 0)
        once = self.get("qbst.exe")
        self.assertEqual(self.run_patch("first.chl")[0], 0)
        self.assertEqual(self.get("qbst.exe"), once)
        self.assertEqual(self.run_patch(" second.chl ")[0], 0)
        self.assert_file("qbst.exe", patched(exe, second))

    def test_the_game_is_found_without_regard_to_case_when_qbst_exe_is_absent(self):
        chl = random_bytes(CHL_SIZE, 12)
        exe = random_bytes(EXE_SIZE, 13)
        self.put("camp.chl", chl)
        self.put("QBST.EXE", exe)
        # Windows itself opens qbst.exe as QBST.EXE: there is nothing to say.
        self.assertEqual(self.run_patch("camp.chl"),
                         (0, BANNER + CLOSING,
                          reason(note("no qbst.exe in the current folder; using " +
                                      quoted("QBST.EXE")), b"")))
        self.assert_file("QBST.EXE", patched(exe, chl))
        if WINDOWS:
            return  # names that differ only in case cannot stand side by side there
        self.put("Qbst.exe", exe)
        self.assertEqual(self.run_patch("camp.chl"),
                         (1, b"qbst.exe not found\r\n",
                          note("no qbst.exe in the current folder, and 2 names match it without "
                               "regard to case: " + quoted("QBST.EXE") + ", " +
                               quoted("Qbst.exe") + "; rename the one to use to "
                               "qbst.exe")))
        self.assertEqual(self.get("Qbst.exe"), exe)
        # qbst.exe itself wins over any other spelling.
        self.put("qbst.exe", exe)
        self.assertEqual(self.run_patch("camp.chl")[0], 0)
        self.assert_file("qbst.exe", patched(exe, chl))
        self.assertEqual(self.get("Qbst.exe"), exe)

    def test_a_folder_that_does_not_exist_is_the_not_open_stop(self):
        self.put("qbst.exe", random_bytes(EXE_SIZE, 7))
        status, out, err = self.run_patch("nodir/camp.chl")
        self.assertEqual((status, out), (103, b""))
        missing = reason("No such file or directory", "Path not found")
        self.assertEqual(err, b"quibpatch: cannot open " + quoted(b"nodir/camp.chl") +
                              b" for reading:"
                              b" %s (error 103)\n" % missing.encode())

    @posix_only("sealed in-memory files")
    def test_a_write_refused_with_error_1_still_says_so(self):
        # A sealed in-memory file opens for writing, but every write fails with EPERM, whose
        # number is the refusals' status 1: the error line must not be taken for one of them.
        # The folder takes the undo record; the game refuses its first write.
        if not hasattr(os, "memfd_create") or not hasattr(fcntl, "F_ADD_SEALS"):
            self.skipTest("no sealed in-memory files here")
        fd = os.memfd_create("qbst", os.MFD_ALLOW_SEALING)
        self.addCleanup(os.close, fd)
        os.write(fd, random_bytes(EXE_SIZE, 10))
        fcntl.fcntl(fd, fcntl.F_ADD_SEALS,
                    fcntl.F_SEAL_WRITE | fcntl.F_SEAL_SHRINK | fcntl.F_SEAL_GROW)
        os.symlink(f"/proc/self/fd/{fd}", self.path("qbst.exe"))
        self.put("camp.chl", random_bytes(CHL_SIZE, 11))
        result = subprocess.run([QUIBPATCH, "camp.chl"], cwd=self.dir, capture_output=True,
                                stdin=subprocess.DEVNULL, pass_fds=(fd,), timeout=self.timeout)
        self.assertEqual((result.returncode, result.stdout), (1, BANNER))
        self.assertTrue(result.stderr.startswith(b"quibpatch: cannot write " +
                                                 quoted(b"qbst.exe") + b" at offset "
                                                 b"411861: Operation not permitted (error 1)"),
                        result.stderr)

    def test_read_only_files(self):
        chl = random_bytes(CHL_SIZE, 8)
        exe = random_bytes(EXE_SIZE, 9)
        denied = reason("Permission denied", "Access denied")
        refused = (103, b"", b"quibpatch: cannot open " + quoted(b"qbst.exe") +
                        b" for reading and writing: "
                             b"%s (error 103)\n" % denied.encode())
        # As this user (root too, who the system would let write) and, as root, as nobody.
        prefixes = [("as this user", ())]
        if os.geteuid() == 0 and shutil.which("setpriv"):
            prefixes.append(("as nobody", self.as_unprivileged()))
        for who, prefix in prefixes:
            with self.subTest(who):
                self.put("camp.chl", chl, 0o644)
                self.put("qbst.exe", exe, 0o444)
                self.assertEqual(self.run_patch("camp.chl", prefix=prefix), refused)
                self.assertEqual(self.get("qbst.exe"), exe)
                # A read-only campaign is only read: it installs.
                self.put("camp.chl", chl, 0o444)
                self.put("qbst.exe", exe, 0o666)
                self.assertEqual(self.run_patch("camp.chl", prefix=prefix),
                                 (0, BANNER + CLOSING, b""))
                self.assert_file("qbst.exe", patched(exe, chl))
                self.assertEqual(self.listdir(), ["camp.chl", "qbst.exe"])

    @posix_only("/dev/full, a closed descriptor and a pipe without a reader")
    def test_a_standard_output_that_fails_stops_before_the_game_changes(self):
        chl, exe = self.game(14, 15)
        read_end, write_end = os.pipe()
        os.close(read_end)  # nobody reads: a write fails with EPIPE, and no signal ends it
        self.addCleanup(os.close, write_end)
        full = open("/dev/full", "wb")
        self.addCleanup(full.close)
        cases = [
            ("a full disk", {"stdout": full}, 28, "No space left on device"),
            ("a closed standard output", {"stdout": subprocess.DEVNULL, "closed": True}, 9,
             "Bad file descriptor"),
            # A pipe whose reader has gone ends the run as SIGPIPE would, but by its number.
            ("a pipe nobody reads", {"stdout": write_end}, 32, None),
        ]
        for what, how, error, reason in cases:
            with self.subTest(what):
                argv = [QUIBPATCH, "camp.chl"]
                if how.get("closed"):
                    argv = ["sh", "-c", 'exec "$0" "$@" >&-', *argv]
                result = subprocess.run(argv, cwd=self.dir, stdout=how["stdout"],
                                        stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                        timeout=self.timeout)
                self.assertEqual(result.returncode, error)
                self.assertEqual(result.stderr,
                                 b"" if reason is None else
                                 note(f"cannot write the banner to standard output: {reason} "
                                      f"(error {error}); qbst.exe was not changed"))
                self.assertEqual(self.get("qbst.exe"), exe)
                self.assertEqual(self.listdir(), ["camp.chl", "qbst.exe"])

    def test_a_closed_pipe_ends_the_run_with_its_number_and_no_line(self):
        # The reader closes its end before quibpatch starts: the banner fails and the game is
        # left alone. A refusal's line fails the same way.
        broken = BROKEN_PIPE
        for what, args, chl in [("the banner", ["camp.chl"], CHL_SIZE),
                                ("a refusal", ["camp.chl"], CHL_SIZE - 1)]:
            with self.subTest(what):
                _, exe = self.game(18, 19)
                self.put("camp.chl", random_bytes(chl, 19))
                self.assertEqual(self.into_closed_pipe(*args), (broken, b""))
                self.assertEqual(self.get("qbst.exe"), exe)
                self.assertEqual(self.listdir(), ["camp.chl", "qbst.exe"])

    def test_all_done_into_a_closed_pipe_after_the_install(self):
        # The pipe has room for the banner and no more: "All Done!" waits until the reader
        # goes, which it does once the banner is in. The campaign is installed, and the run
        # ends with the broken pipe's number and no line.
        if not hasattr(fcntl, "F_SETPIPE_SZ"):
            self.skipTest("no pipe sizes here")
        chl, exe = self.game(20, 21)
        read_end, write_end = os.pipe()
        size = fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
        os.write(write_end, b"x" * (size - len(BANNER)))
        run = subprocess.Popen([*RUNNER, QUIBPATCH, "camp.chl"], cwd=self.dir, stdout=write_end,
                               stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        os.close(write_end)
        waited = 0.0
        while self.bytes_in(read_end) < size and waited < self.timeout:
            time.sleep(0.01)
            waited += 0.01
        self.assertEqual(self.bytes_in(read_end), size)
        os.close(read_end)
        err = run.communicate(timeout=self.timeout)[1]
        self.assertEqual((run.returncode, err), (BROKEN_PIPE, b""))
        self.assert_file("qbst.exe", patched(exe, chl))
        self.assertEqual(self.listdir(), ["camp.chl", "qbst.exe"])

    @staticmethod
    def bytes_in(fd):
        """How many bytes the pipe's reading end fd holds unread."""
        return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]

    def into_closed_pipe(self, *args):
        """(exit status, stderr) of quibpatch writing into a pipe whose reader closed its end
        before quibpatch started."""
        script = '{ sleep 0.3; exec "$@"; } | (exec 0<&-; sleep 1); exit "${PIPESTATUS[0]}"'
        result = subprocess.run(["bash", "-c", script, "bash", *RUNNER, QUIBPATCH, *args],
                                cwd=self.dir, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                timeout=self.timeout)
        return result.returncode, result.stderr

    @posix_only("descriptors 0 to 2 closed at start")
    def test_closed_standard_descriptors_are_held_away_from_the_files(self):
        # With standard input and error closed, the campaign, the game and the undo record
        # would get descriptors 0 and 2, and a note meant for standard error would go into the
        # game: they are held on /dev/null instead, and a note is dropped.
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed (tools/setup --tests installs it)")
        for what, names in [("the install", ["qbst.exe"]), ("a note", ["QBST.EXE"])]:
            with self.subTest(what):
                for name in self.listdir():
                    self.remove(name)
                chl = random_bytes(CHL_SIZE, 22)
                exe = random_bytes(EXE_SIZE, 23)
                self.put("camp.chl", chl)
                self.put(names[0], exe)
                log = self.path("strace.log")
                # The leak checker of a sanitizer build cannot run under strace.
                env = dict(os.environ)
                env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
                result = subprocess.run(
                    ["strace", "-qq", "-e", "trace=open,openat", "-o", log, "sh", "-c",
                     'exec "$0" "$@" 0<&- 2>&-', QUIBPATCH, "camp.chl"], cwd=self.dir,
                    capture_output=True, env=env, timeout=self.timeout)
                if result.returncode != 0 and b"ptrace" in result.stderr:
                    self.skipTest("strace may not trace here")
                self.assertEqual((result.returncode, result.stdout), (0, BANNER + CLOSING))
                self.assert_file(names[0], patched(exe, chl))
                with open(log) as f:
                    opened = [line for line in f if "camp.chl" in line or "qbst.exe" in line
                              or "QBST.EXE" in line]
                os.remove(log)
                self.assertTrue(opened)
                for line in opened:
                    if "= -1" in line:
                        continue  # a name looked for and not there
                    fd = int(line.rsplit("=", 1)[1].split()[0])
                    self.assertGreaterEqual(fd, 3, line)

    @posix_only("ulimit -f: Windows has no file-size limit of a process")
    def test_a_file_size_limit_fails_the_write_and_the_undo_runs(self):
        # ulimit -f counts 512-byte blocks. The regions begin at 411861 (Congrats), 415688
        # (Texts) and 483164 (the mission blocks); the undo record holds 30226 bytes.
        cases = [
            # blocks, the line on standard error
            (900, ["cannot write " + quoted("qbst.exe") +
                   " at offset 483164: File too large (error 27); its "
                   "old contents were put back"]),
            (950, ["cannot write " + quoted("qbst.exe") +
                   " at offset 483164: File too large (error 27); its "
                   "old contents were put back"]),
            (20, ["cannot write the undo record " + quoted("qbst.exe.undo") +
                  ": File too large (error 27); "
                  "installing in place without it: a failed write is still undone, but a kill "
                  "or a power cut now could leave a mix",
                  "cannot write " + quoted("qbst.exe") +
                  " at offset 411861: File too large (error 27)"]),
        ]
        for blocks, lines in cases:
            with self.subTest(blocks=blocks):
                chl, exe = self.game(16, 17)
                status, out, err = self.run_program(
                    "sh", "-c", f'ulimit -f {blocks}; exec "$0" "$@"', QUIBPATCH, "camp.chl")
                self.assertEqual((status, out), (27, BANNER))
                self.assertEqual(err, b"".join(note(line) for line in lines))
                self.assertEqual(self.get("qbst.exe"), exe)
                self.assertEqual(self.listdir(), ["camp.chl", "qbst.exe"])
        # A limit above the game's size lets the install through.
        chl, exe = self.game(16, 17)
        status, out, err = self.run_program("sh", "-c", 'ulimit -f 961; exec "$0" "$@"',
                                            QUIBPATCH, "camp.chl")
        self.assertEqual((status, out, err), (0, BANNER + CLOSING, b""))
        self.assert_file("qbst.exe", patched(exe, chl))

    @posix_only("SIGKILL and SIGTERM")
    def test_a_kill_at_any_moment_leaves_old_or_new_or_the_next_run_puts_it_back(self):
        # Killed after a random delay over a run's whole length (its flushes make it last a
        # few milliseconds on a disk), many times over, by SIGKILL and by SIGTERM.
        exe = random_bytes(EXE_SIZE, 18)
        chl = random_bytes(CHL_SIZE, 19)
        self.put("camp.chl", chl)
        self.put("short.chl", bytes(10))
        new = patched(exe, chl)
        start = time.monotonic()
        self.put("qbst.exe", exe)
        self.assertEqual(self.run_patch("camp.chl")[0], 0)
        length = max(time.monotonic() - start, 0.002)
        rng = random.Random(20)
        seen = {"old": 0, "new": 0, "record": 0}
        for run in range(120):
            self.put("qbst.exe", exe)
            sig = signal.SIGKILL if run % 2 == 0 else signal.SIGTERM
            child = subprocess.Popen([QUIBPATCH, "camp.chl"], cwd=self.dir,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, 1.5 * length))
            child.send_signal(sig)
            child.wait(timeout=self.timeout)
            after = self.get("qbst.exe")
            names = self.listdir()
            if RECORD in names:
                seen["record"] += 1
            else:
                self.assertIn(after, (exe, new), f"run {run}: a mixed game and no undo record")
                seen["old" if after == exe else "new"] += 1
            # The next run, even one it refuses, first puts the game back or keeps the whole
            # new campaign, and says so.
            status, out, err = self.run_patch("short.chl")
            self.assertEqual((status, out), (1, b"Invalid .chl file\r\n"))
            if RECORD in names:
                self.assertIn(b"undo record", err.split(b"\n")[0] + err.split(b"\n")[1])
            recovered = self.get("qbst.exe")
            self.assertIn(recovered, (exe, new))
            if after not in (exe, new):
                self.assertEqual(recovered, exe)
            self.assertEqual(sorted(self.listdir()), ["camp.chl", "qbst.exe", "short.chl"])
        print(f"\n  kills: {seen}", file=sys.stderr)

    def two_campaigns(self):
        """The game and two campaigns in the folder; returns the game and the two results."""
        exe = random_bytes(EXE_SIZE, 21)
        campaigns = {"a.chl": random_bytes(CHL_SIZE, 22), "b.chl": random_bytes(CHL_SIZE, 23)}
        for name, chl in campaigns.items():
            self.put(name, chl)
        return exe, campaigns, [patched(exe, chl) for chl in campaigns.values()]

    @posix_only("the test holds the lock with flock, which Windows' locks do not see")
    def test_two_installs_wait_while_another_holds_the_lock(self):
        exe, campaigns, results = self.two_campaigns()
        self.put("qbst.exe", exe)
        with open(self.path("qbst.exe"), "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            children = [subprocess.Popen([QUIBPATCH, name], cwd=self.dir,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE)
                        for name in campaigns]
            for child in children:
                self.assertEqual(child.stderr.readline(),
                                 note("another program holds the lock on " + quoted("qbst.exe") +
                                      " (an "
                                      "install into it, or a program stuck in one); waiting "
                                      "for it to finish"))
            self.assertEqual(self.get("qbst.exe"), exe)
            self.assertEqual(self.listdir(), ["a.chl", "b.chl", "qbst.exe"])
        for child in children:
            out, err = child.communicate(timeout=self.timeout)
            self.assertEqual((child.returncode, out, err), (0, BANNER + CLOSING, b""))
        self.assertIn(self.get("qbst.exe"), results)

    def test_two_installs_started_together_are_serialised(self):
        exe, campaigns, results = self.two_campaigns()
        for _ in range(20):
            self.put("qbst.exe", exe)
            children = [subprocess.Popen([*RUNNER, QUIBPATCH, name], cwd=self.dir,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL)
                        for name in campaigns]
            for child in children:
                out, _ = child.communicate(timeout=self.timeout)
                self.assertEqual((child.returncode, out), (0, BANNER + CLOSING))
            self.assertIn(self.get("qbst.exe"), results)
            self.assertEqual(self.listdir(), ["a.chl", "b.chl", "qbst.exe"])

    @posix_only("strace counts the system calls of a Linux process")
    def test_read_and_write_calls_stay_within_sixteen(self):
        # Every read and write of the run, the loading of the program included: a build that
        # links quibpatch dynamically (the sanitizers') loads libraries and is not measured.
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed (tools/setup --tests installs it)")
        with open(QUIBPATCH, "rb") as f:
            if b"ld-linux" in f.read(4096):
                self.skipTest("quibpatch is linked dynamically here")
        chl, exe = self.game(24, 25)
        log = self.path("strace.log")
        calls = "read,write,pread64,pwrite64,readv,writev,preadv,pwritev,preadv2,pwritev2"
        result = subprocess.run(["strace", "-f", "-qq", "-e", "trace=" + calls, "-o", log,
                                 QUIBPATCH, "camp.chl"], cwd=self.dir, capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=self.timeout)
        if result.returncode != 0 and b"ptrace" in result.stderr:
            self.skipTest("strace may not trace here: " + result.stderr.decode(errors="replace"))
        self.assertEqual((result.returncode, result.stdout), (0, BANNER + CLOSING))
        with open(log) as f:
            lines = [line for line in f if "(" in line]
        os.remove(log)
        self.assertLessEqual(len(lines), 16, "".join(lines))
        self.assert_file("qbst.exe", patched(exe, chl))


if __name__ == "__main__":
    QUIBPATCH = os.path.abspath(sys.argv[1])
    suite.main(argv=[sys.argv[0], *sys.argv[2:]])
