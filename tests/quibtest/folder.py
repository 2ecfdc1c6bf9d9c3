"""A test case that runs the programs in a fresh temporary folder of its own, as processes or in
a tmux terminal.

FolderCase gives each test a folder (removed afterwards), file helpers inside it, a runner that
captures exit status and both streams, a Terminal started in the folder, and the prefix that
makes file modes apply when the tests run as root.

Names are relative to the folder, str or bytes (bytes for names that are no UTF-8). The file
helpers open them relative to the folder, so a name may be as long as the system takes even
where the folder's own path added to it would pass PATH_MAX.
"""

import os
import random
import shutil
import subprocess
import tempfile
import unittest

from .system import RUNNER
from .terminal import Terminal

NOBODY = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")


def random_bytes(n, seed):
    return random.Random(seed).randbytes(n)


class FolderCase(unittest.TestCase):
    folder_prefix = "quib-"
    timeout = 60  # seconds a run_program may take; longer counts as a hang

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix=self.folder_prefix)
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        """The full path of name, of name's type."""
        if isinstance(name, bytes):
            return os.path.join(os.fsencode(self.dir), name)
        return os.path.join(self.dir, name)

    def _opener(self, name, flags):
        folder = os.open(self.dir, os.O_RDONLY | os.O_DIRECTORY)
        try:
            return os.open(name, flags, 0o644, dir_fd=folder)
        finally:
            os.close(folder)

    def put(self, name, data, mode=0o644):
        """Writes a new file name holding data, with exactly mode (a file there is replaced)."""
        try:
            self.remove(name)
        except FileNotFoundError:
            pass
        with open(name, "wb", opener=self._opener) as f:
            f.write(data)
            os.fchmod(f.fileno(), mode)

    def get(self, name):
        with open(name, "rb", opener=self._opener) as f:
            return f.read()

    def remove(self, name):
        folder = os.open(self.dir, os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.remove(name, dir_fd=folder)
        finally:
            os.close(folder)

    def listdir(self, folder=""):
        """The entries of a folder inside the test's folder (the test's folder itself by
        default), sorted."""
        top = os.open(self.dir, os.O_RDONLY | os.O_DIRECTORY)
        try:
            inner = os.open(folder or ".", os.O_RDONLY | os.O_DIRECTORY, dir_fd=top)
        finally:
            os.close(top)
        try:
            return sorted(os.listdir(inner))
        finally:
            os.close(inner)

    def assert_file(self, name, expected):
        """The file holds exactly expected; a mismatch names the size or the differing
        offsets."""
        data = self.get(name)
        self.assertEqual(len(data), len(expected), "%r: not the size expected" % (name,))
        differences = [i for i in range(len(data)) if data[i] != expected[i]]
        self.assertEqual(differences, [], "%r differs at these offsets" % (name,))

    def run_program(self, program, *args, prefix=()):
        """(exit status, stdout, stderr) of program run in the folder with no input (through
        quibtest.system.RUNNER); a run past self.timeout fails the test as a hang."""
        try:
            result = subprocess.run([*prefix, *RUNNER, program, *args], cwd=self.dir,
                                    capture_output=True, stdin=subprocess.DEVNULL,
                                    timeout=self.timeout)
        except subprocess.TimeoutExpired:
            result = None
        if result is None:
            self.fail("%s %r hung" % (os.path.basename(program), args))
        return result.returncode, result.stdout, result.stderr

    def terminal(self, argv, **options):
        """A Terminal (quibtest.terminal) running argv in the folder (through
        quibtest.system.RUNNER), closed when the test ends; options as for Terminal."""
        term = Terminal([*RUNNER, *argv], cwd=self.dir, **options)
        self.addCleanup(term.close)
        return term

    def as_unprivileged(self):
        """The command prefix under which file modes apply: none for a normal user, setpriv to
        nobody for root (the folder is opened to everyone for that)."""
        if os.geteuid() != 0:
            return ()
        if shutil.which("setpriv") is None:
            self.skipTest("running as root and setpriv is not installed: file modes cannot be "
                          "tested")
        # Under a runner (Wine) nobody must be able to read it and the build it lives in.
        for path in [p for p in RUNNER if os.path.isabs(p)]:
            if subprocess.run([*NOBODY, "test", "-r", path]).returncode != 0:
                self.skipTest("running as root, and nobody cannot reach %s" % path)
        os.chmod(self.dir, 0o777)
        return NOBODY
