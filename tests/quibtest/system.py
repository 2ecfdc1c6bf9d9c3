"""The system the programs under test run on, and what differs there.

The same suites test the POSIX build and the Windows build (under Wine); only the command that
starts a program differs. The Windows build's CTest sets QUIBTEST_RUNNER to the command that runs
a Windows program (its wine-run) and QUIBTEST_SYSTEM=windows; for a POSIX build both are unset.

    RUNNER               the words put before every program's command line (empty on POSIX)
    WINDOWS              True when the programs are Windows programs
    reason(posix, win)   the reason text of a file error, as each system words it
    quoted(name)         a file's name as the programs' lines name it there (str or bytes)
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


# What cmd.exe takes as its own in a word: a name holding one of these is double-quoted.
_CMD_SPECIALS = " \t&|<>^()%!\",;="


def quoted(name):
    """name as the programs' lines name a file: 'name' on POSIX; on Windows, where a user
    pastes it into cmd.exe, "name" when it is empty or holds a blank or one of cmd.exe's own
    characters, else name bare. A bytes name gives bytes."""
    if isinstance(name, bytes):
        return quoted(name.decode("utf-8", "surrogateescape")).encode("utf-8", "surrogateescape")
    if not WINDOWS:
        return "'%s'" % name
    if name == "" or any(c in _CMD_SPECIALS for c in name):
        return '"%s"' % name
    return name
