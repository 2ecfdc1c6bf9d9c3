"""The system the programs under test run on, and what differs there.

The same suites test the POSIX build and the Windows build (under Wine); only the command that
starts a program differs. The Windows build's CTest sets QUIBTEST_RUNNER to the command that runs
a Windows program (its wine-run) and QUIBTEST_SYSTEM=windows; for a POSIX build both are unset.

    RUNNER               the words put before every program's command line (empty on POSIX)
    WINDOWS              True when the programs are Windows programs
    reason(posix, win)   the reason text of a file error, as each system words it
    posix_only(why)      a unittest decorator: the test is skipped for the Windows build
"""

import os
import shlex
import unittest

RUNNER = tuple(shlex.split(os.environ.get("QUIBTEST_RUNNER", "")))
WINDOWS = os.environ.get("QUIBTEST_SYSTEM") == "windows"


def reason(posix, windows):
    return windows if WINDOWS else posix


def posix_only(why):
    return unittest.skipIf(WINDOWS, "POSIX only: " + why)
