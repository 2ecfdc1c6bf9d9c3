#!/usr/bin/env python3
"""quibchl in a real git repository made by each test: git-setup, then git's own merge, rebase,
diff and log -p running quibchl merge and quibchl show as its drivers.

Usage: quibchl_git_test.py QUIBCHL

git runs with a configuration of the test's own (no system or user file, a HOME in the folder)
and finds quibchl on the PATH, as a user's git does.
"""

import os
import shutil
import subprocess
import sys

from quibtest.campaign import default_campaign
from quibtest.folder import FolderCase
from quibtest.layout import CHL_SIZE, get_slot, password, set_slot
from quibtest import suite

QUIBCHL = None
ATTRIBUTES = b"*.chl -text diff=quibchl merge=quibchl\n"


class GitCase(FolderCase):
    folder_prefix = "quibchl-git-"

    def setUp(self):
        super().setUp()
        if shutil.which("git") is None:
            self.skipTest("no git")
        home = self.path("home")
        os.mkdir(home)
        self.env = dict(os.environ, HOME=home, GIT_CONFIG_NOSYSTEM="1",
                        GIT_CONFIG_GLOBAL=os.path.join(home, "gitconfig"),
                        GIT_AUTHOR_NAME="A", GIT_AUTHOR_EMAIL="a@example.org",
                        GIT_COMMITTER_NAME="A", GIT_COMMITTER_EMAIL="a@example.org",
                        PATH=os.path.dirname(QUIBCHL) + os.pathsep + os.environ["PATH"])
        self.env.pop("GIT_DIR", None)
        self.repo = self.path("repo")
        os.mkdir(self.repo)
        self.git("init", "-q", "-b", "main")

    def run_in_repo(self, *argv):
        result = subprocess.run(argv, cwd=self.repo, env=self.env, capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=60)
        return result.returncode, result.stdout, result.stderr

    def git(self, *args, status=0):
        code, out, err = self.run_in_repo("git", *args)
        self.assertEqual(code, status, (args, out, err))
        return out, err

    def chl(self, *args):
        return self.run_in_repo(QUIBCHL, *args)

    def campaign(self):
        with open(os.path.join(self.repo, "camp.chl"), "rb") as f:
            return f.read()

    def commit(self, image, message):
        with open(os.path.join(self.repo, "camp.chl"), "wb") as f:
            f.write(bytes(image))
        self.git("add", "-A")
        self.git("commit", "-q", "-m", message)

    def set_up_with_base(self):
        """git-setup, then a first commit of the default campaign and .gitattributes."""
        self.assertEqual(self.chl("git-setup")[0], 0)
        self.commit(default_campaign(), "base")


class GitSetupTest(GitCase):
    def test_setup_writes_the_attributes_and_the_drivers_once(self):
        status, out, err = self.chl("git-setup", "--dry-run")
        self.assertEqual((status, err), (0, b""))
        self.assertIn(b"would set merge.quibchl.driver", out)
        self.assertFalse(os.path.exists(os.path.join(self.repo, ".gitattributes")))
        self.assertEqual(self.git("config", "--local", "--get-regexp", "quibchl", status=1)[0],
                         b"")

        self.assertEqual(self.chl("git-setup")[0], 0)
        with open(os.path.join(self.repo, ".gitattributes"), "rb") as f:
            self.assertEqual(f.read(), ATTRIBUTES)
        config = self.git("config", "--local", "--get-regexp", "quibchl")[0]
        self.assertEqual(config,
                         b"diff.quibchl.textconv quibchl show\n"
                         b"merge.quibchl.name quibchl merge: campaigns merged field by field\n"
                         b"merge.quibchl.driver quibchl merge %O %A %B -o %A\n")
        with open(os.path.join(self.repo, ".git", "config"), "rb") as f:
            before = f.read()

        # From a folder below the top, a second time: nothing changes.
        os.mkdir(os.path.join(self.repo, "sub"))
        result = subprocess.run([QUIBCHL, "git-setup"], cwd=os.path.join(self.repo, "sub"),
                                env=self.env, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn(b"set ", result.stdout)
        with open(os.path.join(self.repo, ".gitattributes"), "rb") as f:
            self.assertEqual(f.read(), ATTRIBUTES)
        with open(os.path.join(self.repo, ".git", "config"), "rb") as f:
            self.assertEqual(f.read(), before)

    def test_outside_a_repository_it_refuses(self):
        outside = self.path("outside")
        os.mkdir(outside)
        env = dict(self.env, GIT_CEILING_DIRECTORIES=self.dir)
        result = subprocess.run([QUIBCHL, "git-setup"], cwd=outside, env=env,
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stderr.endswith(
            b"quibchl: git rev-parse --show-toplevel failed (exit status 128): git-setup is run "
            b"in a git repository\n"), result.stderr)
        self.assertEqual(os.listdir(outside), [])


class GitMergeTest(GitCase):
    def test_branches_that_edit_different_missions_merge_cleanly(self):
        self.set_up_with_base()
        self.git("checkout", "-q", "-b", "theirs")
        theirs = default_campaign()
        set_slot(theirs, 3, 12, 40)                             # mission 3, Move Time 40
        theirs[password(3):password(3) + 8] = b"RIVER   "
        self.commit(theirs, "theirs")
        self.git("checkout", "-q", "main")
        ours = default_campaign()
        set_slot(ours, 9, 38, -1)                               # mission 9, Sheep On
        set_slot(ours, 3, 49, 2000)                             # mission 3, Points, beside
        self.commit(ours, "ours")
        self.git("merge", "-q", "-m", "merged", "theirs")
        expected = default_campaign()
        set_slot(expected, 3, 12, 40)
        expected[password(3):password(3) + 8] = b"RIVER   "
        set_slot(expected, 9, 38, -1)
        set_slot(expected, 3, 49, 2000)
        self.assertEqual(self.campaign(), bytes(expected))

    def test_both_editing_one_field_is_a_conflict_that_leaves_a_whole_campaign(self):
        self.set_up_with_base()
        self.git("checkout", "-q", "-b", "theirs")
        theirs = default_campaign()
        set_slot(theirs, 3, 12, 50)
        set_slot(theirs, 4, 46, 20)                             # no conflict here
        self.commit(theirs, "theirs")
        self.git("checkout", "-q", "main")
        ours = default_campaign()
        set_slot(ours, 3, 12, 60)
        self.commit(ours, "ours")
        out, err = self.git("merge", "-m", "merged", "theirs", status=1)
        self.assertIn(b"quibchl: conflict: mission 3: Move Time.............I : base INFINITE, "
                      b"ours 60, theirs 50\n", err)
        self.assertIn(b"quibchl: 1 conflict: the merged campaign holds ours there\n", err)
        self.assertIn(b"CONFLICT (content): Merge conflict in camp.chl", out)
        self.assertEqual(self.git("status", "--porcelain")[0], b"UU camp.chl\n")
        merged = self.campaign()
        self.assertEqual(len(merged), CHL_SIZE)
        self.assertEqual((get_slot(merged, 3, 12), get_slot(merged, 4, 46)), (60, 20))
        self.assertEqual(self.chl("check", "camp.chl")[:2], (0, b"no problems\n"))

    def test_a_rebase_merges_through_the_driver(self):
        self.set_up_with_base()
        self.git("checkout", "-q", "-b", "topic")
        topic = default_campaign()
        set_slot(topic, 2, 16, 300)                             # mission 2, CPU Energy
        self.commit(topic, "topic")
        self.git("checkout", "-q", "main")
        main = default_campaign()
        set_slot(main, 7, 17, 200)                              # mission 7, Human Energy
        self.commit(main, "main")
        self.git("checkout", "-q", "topic")
        self.git("rebase", "-q", "main")
        expected = default_campaign()
        set_slot(expected, 2, 16, 300)
        set_slot(expected, 7, 17, 200)
        self.assertEqual(self.campaign(), bytes(expected))
        self.assertEqual(self.git("log", "--format=%s")[0], b"topic\nmain\nbase\n")


class GitDiffTest(GitCase):
    def test_diff_and_log_show_the_fields_that_changed(self):
        self.set_up_with_base()
        changed = default_campaign()
        set_slot(changed, 5, 38, -1)
        changed[password(5):password(5) + 8] = b"SECRET  "
        with open(os.path.join(self.repo, "camp.chl"), "wb") as f:
            f.write(bytes(changed))
        diff = self.git("diff")[0]
        for line in (b"-    Password.......... P : QUIBS 05\n",
                     b"+    Password.......... P : SECRET\n",
                     b"-    Sheep........... H : 5\n", b"+    Sheep........... H : On\n"):
            self.assertIn(line, diff)
        self.assertNotIn(b"Binary files", diff)
        self.git("commit", "-q", "-am", "mission 5")
        log = self.git("log", "-p", "-1")[0]
        self.assertIn(b"+    Password.......... P : SECRET\n", log)
        self.assertIn(b"+    Sheep........... H : On\n", log)
        self.assertEqual(sum(line.startswith(b"+ ") for line in log.splitlines()), 2)


if __name__ == "__main__":
    QUIBCHL = os.path.abspath(sys.argv[1])
    suite.main(argv=[sys.argv[0], *sys.argv[2:]])
