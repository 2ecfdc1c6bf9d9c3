"""A test case that runs the programs as processes in a fresh temporary folder of its own.

FolderCase gives each test a folder (removed afterwards), file helpers inside it, a runner that
captures exit status and both streams, and the prefix that makes file modes apply when the tests
run as root.
"""

import os
import random
import shutil
import subprocess
import tempfile
import unittest

NOBODY = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")


def random_bytes(n, seed):
    return random.Random(seed).randbytes(n)


class FolderCase(unittest.TestCase):
    folder_prefix = "quib-"
    timeout = 60

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix=self.folder_prefix)
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def put(self, name, data, mode=0o644):
        if os.path.exists(self.path(name)):
            os.remove(self.path(name))
        with open(self.path(name), "wb") as f:
            f.write(data)
        os.chmod(self.path(name), mode)

    def get(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_program(self, program, *args, prefix=()):
        """(exit status, stdout, stderr) of program run in the folder with no input."""
        result = subprocess.run([*prefix, program, *args], cwd=self.dir, capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=self.timeout)
        return result.returncode, result.stdout, result.stderr

    def as_unprivileged(self):
        """The command prefix under which file modes apply: none for a normal user, setpriv to
        nobody for root (the folder is opened to everyone for that)."""
        if os.geteuid() != 0:
            return ()
        if shutil.which("setpriv") is None:
            self.skipTest("running as root and setpriv is not installed: file modes cannot be "
                          "tested")
        os.chmod(self.dir, 0o777)
        return NOBODY
