#!/usr/bin/env python3
"""What the safe replace promises against other processes, checked on real processes: a file
put in the place of the one being saved during its flush is never replaced, a temporary left by
a killed run is removed by the next run that writes beside it (and nothing else is), a rewrite
in place is never seen part way by a reader that takes the shared lock and waits for readers,
and the editor's loaded file cannot pass for a new file given its inode number (ext4).

Usage: save_safety_test.py QUIBCHL QUIBTASK
"""

import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from quibtest.folder import FolderCase, random_bytes
from quibtest.layout import CHL_SIZE

QUIBCHL = None
QUIBTASK = None

ELSEWHERE = (b"quibchl: 'camp.chl' now leads to another file; nothing written (move that away "
             b"first)\n")


def menu_shown(screen):
    return screen[22].startswith("    Enter Option :") and "Current Mission" in screen[23]


class SaveSafetyTest(FolderCase):
    folder_prefix = "quibsave-"

    def chl(self, *args, prefix=()):
        return self.run_program(QUIBCHL, *args, prefix=prefix)

    def start(self, *argv):
        env = dict(os.environ)
        if argv[0] == "strace":  # a sanitizer build's leak check cannot run traced
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                         "detect_leaks=0"]))
        process = subprocess.Popen(argv, cwd=self.dir, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        def end():
            if process.poll() is None:
                process.kill()
            process.communicate()
        self.addCleanup(end)
        return process

    def wait_for_temporary(self, prefix, size, timeout=10.0):
        """The name of the first file of the folder named prefix... holding size bytes."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for name in self.listdir():
                if name.startswith(prefix) and os.path.getsize(self.path(name)) == size:
                    return name
            time.sleep(0.01)
        self.fail("no temporary %s* of %d bytes appeared" % (prefix, size))

    def slow_flush(self, seconds):
        if shutil.which("strace") is None:
            self.skipTest("strace is not installed: a flush cannot be slowed")
        return ("strace", "-f", "-qq", "-o", "/dev/null",
                "-e", "inject=fsync:delay_enter=%d:when=1" % int(seconds * 1e6))

    def test_a_file_put_in_place_during_the_flush_is_never_replaced(self):
        old = random_bytes(CHL_SIZE, 1)
        theirs = random_bytes(CHL_SIZE, 2)
        self.put("camp.chl", old)
        run = self.start(*self.slow_flush(1.5), QUIBCHL, "new", "--force", "camp.chl")
        self.wait_for_temporary(".quibchl-save.", CHL_SIZE)
        time.sleep(0.3)  # in the flush now
        os.rename(self.path("camp.chl"), self.path("camp.old"))
        self.put("camp.chl", theirs)
        out, err = run.communicate(timeout=30)
        self.assertEqual((run.returncode, out, err), (1, b"", ELSEWHERE))
        self.assertEqual(self.get("camp.chl"), theirs)
        self.assertEqual(self.get("camp.old"), old)
        self.assertEqual(self.listdir(), ["camp.chl", "camp.old"])

    def test_a_killed_save_leaves_a_temporary_that_the_next_run_removes(self):
        old = random_bytes(CHL_SIZE, 3)
        self.put("camp.chl", old)
        run = self.start(*self.slow_flush(5), QUIBCHL, "new", "--force", "camp.chl")
        left = self.wait_for_temporary(".quibchl-save.", CHL_SIZE)
        time.sleep(0.3)
        # strace's tracee, the program itself, killed in its flush.
        children = subprocess.run(["pgrep", "-P", str(run.pid)], capture_output=True,
                                  text=True).stdout.split()
        for pid in children:
            os.kill(int(pid), signal.SIGKILL)
        run.kill()
        run.wait(timeout=10)
        self.assertEqual(self.get("camp.chl"), old)
        self.assertIn(left, self.listdir())
        # The next write beside it removes it, and only it.
        self.put(".quibchl-save.keepme.txt", b"not ours")
        self.put(".quibtask-save.Zz9Yy8", b"another program's, left")
        # Letters and digits, but not the six the save's names have: never one it made.
        for name in (".quibchl-save.AB", ".quibchl-save.Ab12C", ".quibchl-save.Ab12Cd3",
                     ".quibchl-save.toolongname"):
            self.put(name, b"not made by a save")
        self.assertEqual(self.chl("new", "--force", "camp.chl"), (0, b"", b""))
        self.assertEqual(self.listdir(), [".quibchl-save.AB", ".quibchl-save.Ab12C",
                                          ".quibchl-save.Ab12Cd3", ".quibchl-save.keepme.txt",
                                          ".quibchl-save.toolongname", ".quibtask-save.Zz9Yy8",
                                          "camp.chl"])

    def test_a_temporary_still_held_by_a_running_program_is_never_removed(self):
        self.put(".quibchl-save.Ab12Cd", random_bytes(CHL_SIZE, 4))  # abandoned
        self.put(".quibchl-save.Ef34Gh", random_bytes(CHL_SIZE, 5))  # held, as a save under way
        held = os.open(self.path(".quibchl-save.Ef34Gh"), os.O_RDONLY)
        self.addCleanup(os.close, held)
        fcntl.flock(held, fcntl.LOCK_EX)
        os.mkfifo(self.path(".quibchl-save.Ij56Kl"))  # no regular file: never opened
        os.symlink("camp.chl", self.path(".quibchl-save.Mn78Op"))
        self.assertEqual(self.chl("new", "camp.chl"), (0, b"", b""))
        self.assertEqual(self.listdir(), [".quibchl-save.Ef34Gh", ".quibchl-save.Ij56Kl",
                                          ".quibchl-save.Mn78Op", "camp.chl"])

    def hard_linked_campaign(self):
        """camp.chl with a second name, so that a write rewrites it in place."""
        self.assertEqual(self.chl("new", "camp.chl")[0], 0)
        os.link(self.path("camp.chl"), self.path("game.chl"))
        return self.get("camp.chl")

    def test_readers_wait_for_a_rewrite_in_place_and_it_waits_for_readers(self):
        default = self.hard_linked_campaign()
        shown = self.chl("show", "camp.chl")
        self.assertEqual(shown[0], 0)
        locked = os.open(self.path("camp.chl"), os.O_RDONLY)
        self.addCleanup(os.close, locked)
        for kind, argv in ((fcntl.LOCK_EX, ("show", "camp.chl")),
                           (fcntl.LOCK_SH, ("new", "--force", "camp.chl"))):
            with self.subTest(argv=argv):
                fcntl.flock(locked, kind)
                began = time.monotonic()
                run = self.start(QUIBCHL, *argv)
                time.sleep(1)
                self.assertIsNone(run.poll(), "did not wait for the lock")
                fcntl.flock(locked, fcntl.LOCK_UN)
                out, err = run.communicate(timeout=30)
                self.assertGreaterEqual(time.monotonic() - began, 1)
                self.assertEqual((run.returncode, err), (0, b""))
                if argv[0] == "show":
                    self.assertEqual(out, shown[1])
        self.assertEqual(self.get("camp.chl"), default)
        # A lock held past the patience: the reader says so and reads nothing.
        fcntl.flock(locked, fcntl.LOCK_EX)
        self.assertEqual(self.chl("show", "camp.chl"),
                         (1, b"", b"quibchl: 'camp.chl' is locked by another program that is "
                                  b"writing it; nothing read (try again when it has finished)\n"))
        fcntl.flock(locked, fcntl.LOCK_UN)

    def test_a_reader_that_takes_the_shared_lock_never_sees_a_rewrite_part_way(self):
        default = self.hard_linked_campaign()
        exported = self.chl("export", "camp.chl")[1]
        self.put("other.json", exported.replace(b'"QUIBS 01"', b'"OTHER 01"', 1))
        writes = [("new", "--force", "camp.chl"), ("import", "--force", "other.json", "camp.chl")]
        seen = set()
        torn = []
        stop = threading.Event()

        def read():  # as our readers do: a shared lock around the whole read
            while not stop.is_set():
                with open(self.path("game.chl"), "rb") as f:
                    fcntl.flock(f.fileno(), fcntl.LOCK_SH)
                    data = f.read()
                seen.add(data)
                if len(data) != CHL_SIZE:
                    torn.append(len(data))

        reader = threading.Thread(target=read)
        reader.start()
        try:
            for i in range(60):
                status, _, err = self.chl(*writes[i % 2])
                self.assertEqual(status, 0, err)
        finally:
            stop.set()
            reader.join()
        self.assertEqual(torn, [])
        other = self.get("camp.chl")
        self.assertTrue(other != default, "the two campaigns are the same")
        self.assertTrue(seen <= {default, other}, "a read saw neither campaign whole")


class LoadedFileTest(FolderCase):
    """On ext4, which gives a freed inode number to the next new file: the editor keeps the
    file it loaded open, so that number stays taken. The test mounts an image of its own in a
    mount namespace of its own; the host's mounts never change."""

    folder_prefix = "quibext4-"

    def test_a_new_file_at_the_loaded_name_never_passes_for_it(self):
        if os.geteuid() != 0:
            self.skipTest("mounting an image needs root")
        for tool in ("unshare", "mkfs.ext4", "tmux"):
            if shutil.which(tool) is None:
                self.skipTest("%s is not installed" % tool)
        image = self.path("fs.img")
        with open(image, "wb") as f:
            f.truncate(16 << 20)
        if subprocess.run(["mkfs.ext4", "-q", "-F", image], capture_output=True).returncode:
            self.skipTest("mkfs.ext4 failed")
        old = random_bytes(CHL_SIZE, 7)
        self.put("camp.chl", old)
        os.mkdir(self.path("mnt"))
        script = ('mount -o loop fs.img mnt || exit 99; cp camp.chl mnt/camp.chl; cd mnt; '
                  'echo $$ > ../pid; exec "$0" camp.chl')
        if subprocess.run(["unshare", "-m", "sh", "-c", "mount -o loop fs.img mnt && umount mnt"],
                          cwd=self.dir, capture_output=True).returncode:
            self.skipTest("a loop device cannot be mounted here")
        term = self.terminal(["unshare", "-m", "--propagation", "private", "sh", "-c", script,
                              QUIBTASK])
        term.wait_for(menu_shown)
        with open(self.path("pid")) as f:
            inside = "/proc/%d/root%s/mnt/" % (int(f.read()), self.dir)
        loaded = os.stat(inside + "camp.chl").st_ino
        # This file system gives a freed number to the next new file...
        with open(inside + "probe1", "wb"):
            pass
        probe = os.stat(inside + "probe1").st_ino
        os.remove(inside + "probe1")
        with open(inside + "probe2", "wb"):
            pass
        if os.stat(inside + "probe2").st_ino != probe:
            self.skipTest("this ext4 did not give a freed inode number again")
        os.remove(inside + "probe2")
        # ... but the loaded file's stays taken while the editor runs.
        theirs = random_bytes(CHL_SIZE, 8)
        os.remove(inside + "camp.chl")
        with open(inside + "camp.chl", "wb") as f:
            f.write(theirs)
        self.assertNotEqual(os.stat(inside + "camp.chl").st_ino, loaded)
        screen = term.press(["'S'"])
        self.assertEqual(screen[21], "    'camp.chl' now leads to another file; nothing written "
                                     "(move that away first)")
        with open(inside + "camp.chl", "rb") as f:
            self.assertEqual(f.read(), theirs)
        term.press(["'Q'"], settle=False)
        term.wait_exit()


if __name__ == "__main__":
    QUIBCHL = os.path.abspath(sys.argv.pop(1))
    QUIBTASK = os.path.abspath(sys.argv.pop(1))
    unittest.main()
