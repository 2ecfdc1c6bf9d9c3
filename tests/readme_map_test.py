#!/usr/bin/env python3
"""The README's map and the helpers' index against the tree: every file the map names exists,
every per-system file follows the one naming rule, and tests/quibtest/__init__.py lists every
module of the package. Reads files only; runs no program."""
import os
import re
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ("base", "challenge", "install", "console", "editor", "builder", "toolbox", "testing",
           "web", "tests", "bench", "tools", "packaging", "man", "docs", "cmake")
SYSTEMS = ("posix", "win32", "web")


def readme():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        return f.read()


def named_paths(text):
    """Every `folder/name.ext` the text names in backticks, folder one of the tree's own."""
    names = set()
    for quoted in re.findall(r"`([^`\s]+)`", text):
        if re.fullmatch(r"(%s)/[\w./-]+\.\w+" % "|".join(FOLDERS), quoted):
            names.add(quoted)
    return names


def map_names(text):
    """The bare file names the map's folder lines name (`status.h` under `- `base/`: ...`)."""
    found = []
    for folder, body in re.findall(r"^- `(\w+)/`[^:]*:(.*?)(?=^- `|\Z)", text, re.M | re.S):
        for name in re.findall(r"`([\w]+\.(?:h|cc|py))`", body):
            found.append((folder, name))
    return found


class ReadmeMapTest(unittest.TestCase):
    def test_every_path_the_readme_names_exists(self):
        missing = sorted(p for p in named_paths(readme())
                         if not os.path.exists(os.path.join(ROOT, p)) and "*" not in p
                         and "NAME" not in p)
        self.assertEqual(missing, [])

    def test_every_file_the_map_names_in_a_folder_is_there(self):
        text = readme()
        section = text[text.index("## Map of the code"):]
        missing = []
        for folder, name in map_names(section):
            base = os.path.join(ROOT, folder)
            here = [os.path.join(dirpath, name) for dirpath, _, files in os.walk(base)
                    if name in files]
            if not here:
                missing.append("%s/ names %s" % (folder, name))
        self.assertEqual(missing, [])

    def test_per_system_files_are_named_one_way(self):
        # A system's part of a seam is SYSTEM_NAME.cc: never NAME_SYSTEM.cc.
        wrong = []
        for folder in ("base", "challenge", "install", "console", "editor", "builder", "toolbox",
                       "testing", "web"):
            for name in os.listdir(os.path.join(ROOT, folder)):
                stem = name.rsplit(".", 1)[0].removesuffix("_test")
                if any(stem.endswith("_" + system) for system in SYSTEMS):
                    wrong.append(folder + "/" + name)
        self.assertEqual(wrong, [])

    def test_the_helpers_index_lists_every_module(self):
        package = os.path.join(ROOT, "tests", "quibtest")
        with open(os.path.join(package, "__init__.py"), encoding="utf-8") as f:
            index = f.read()
        modules = sorted(n[:-3] for n in os.listdir(package)
                         if n.endswith(".py") and n != "__init__.py")
        unlisted = [m for m in modules if "quibtest.%s " % m not in index]
        self.assertEqual(unlisted, [])

    def test_the_finders_catch_what_they_look_for(self):
        # Planted text: a named path, a map line's names, a per-system name.
        self.assertEqual(named_paths("see `base/nope.h` and `NAME.h` and `x/y.h`"),
                         {"base/nope.h"})
        self.assertEqual(map_names("- `base/`: the seam (`a.h`), (`b.cc`).\n- `tests/`: (`c.py`)"),
                         [("base", "a.h"), ("base", "b.cc"), ("tests", "c.py")])


if __name__ == "__main__":
    unittest.main()
