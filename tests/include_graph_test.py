#!/usr/bin/env python3
"""The include graph of the product folders, read from the sources (no program runs): no
#include "..." runs up a layer or across to a folder beside its own, only tests include
testing/, and no files include each other in a circle (a .cc and its .h are one file here).
Each finding is one line naming the file and its include.

Usage: include_graph_test.py [SOURCE_FOLDER]   (by default the folder above tests/)
"""

import os
import re
import sys
import unittest

# The layers, lowest first. A file includes its own folder's files and those of lower layers;
# the folders of one layer stand beside each other and never include each other. testing/ (the
# doubles) stands on every product folder but web/: the doubles of the programs' own seams
# include those programs (the toolbox's standard input, quibpatch's streams, the editor's
# invariants). Only tests (*_test.cc) and testing/ itself include testing/.
LAYERS = (
    ("base",),
    ("challenge",),
    ("install", "console"),
    ("editor", "builder", "toolbox"),
    ("testing",),
    ("web",),
)
TESTING = "testing"
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}

# Crossings a test makes on purpose, each with its reason (none today).
ALLOWED = {}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_tree(root):
    """{"folder/name": [each #include "..." it makes]} for every .cc and .h of the folders."""
    files = {}
    for folder in RANK:
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if name.endswith((".cc", ".h")):
                with open(os.path.join(root, folder, name), encoding="utf-8") as source:
                    files[folder + "/" + name] = INCLUDE.findall(source.read())
    return files


def node(path):
    """A file's node in the graph of files: its path without .cc or .h."""
    return re.sub(r"\.(cc|h)$", "", path)


def layer_findings(files, allowed=ALLOWED):
    findings = []
    for path, includes in sorted(files.items()):
        folder = path.split("/")[0]
        is_test = path.endswith("_test.cc") or folder == TESTING
        for include in includes:
            target = include.split("/")[0]
            where = '%s: #include "%s"' % (path, include)
            if (path, include) in allowed or target == folder:
                continue
            if target not in RANK:
                findings.append(where + " names a folder of no layer")
            elif target == TESTING:
                if not is_test:
                    findings.append(where + ": only tests include testing/")
            elif RANK[target] > RANK[folder]:
                findings.append(where + " runs up a layer (%s is under %s)" % (folder, target))
            elif RANK[target] == RANK[folder]:
                findings.append(where + " crosses to %s/, beside %s/" % (target, folder))
    return findings


def circle_findings(files):
    """One line per circle of files, each hop by the file and its include; the circles are
    the graph's strongly connected components of two nodes or more (Tarjan)."""
    edges = {}  # node -> {included node: (the file, its include)}
    for path, includes in files.items():
        for include in includes:
            if node(include) != node(path):
                edges.setdefault(node(path), {}).setdefault(node(include), (path, include))
    index, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(at):
        index[at] = low[at] = len(index)
        stack.append(at)
        on_stack.add(at)
        for to in edges.get(at, {}):
            if to not in index:
                visit(to)
                low[at] = min(low[at], low[to])
            elif to in on_stack:
                low[at] = min(low[at], index[to])
        if low[at] == index[at]:
            component = []
            while not component or component[-1] != at:
                component.append(stack.pop())
                on_stack.discard(component[-1])
            if len(component) > 1:
                components.append(set(component))

    for start in sorted(edges):
        if start not in index:
            visit(start)
    findings = []
    for component in components:
        start = min(component)
        parent, queue = {start: None}, [start]
        for at in queue:  # breadth first: a shortest circle through start
            if start in edges[at]:
                break
            for to in sorted(edges[at]):
                if to in component and to not in parent:
                    parent[to] = at
                    queue.append(to)
        path = []
        while at is not None:
            path.insert(0, at)
            at = parent[at]
        hops = ['%s includes "%s"' % edges[a][b] for a, b in zip(path, path[1:] + [start])]
        findings.append("a circle: " + ", ".join(hops))
    return sorted(findings)


class IncludeGraphTest(unittest.TestCase):
    def test_the_sources_keep_their_layers_and_form_no_circle(self):
        files = read_tree(ROOT)
        read = {path.split("/")[0] for path, includes in files.items() if includes}
        self.assertEqual(read, set(RANK), "every folder's includes read")
        findings = layer_findings(files) + circle_findings(files)
        findings += ['%s: #include "%s" is in ALLOWED but made no more' % (path, include)
                     for path, include in ALLOWED if include not in files.get(path, [])]
        if findings:
            self.fail("\n" + "\n".join(findings))


class CheckerTest(unittest.TestCase):
    """The checks on small planted trees: each fault found, and what is allowed let pass."""

    CASES = (  # (files, the findings: a part of each line, in order)
        ({"challenge/a.cc": ["console/b.h"]}, ['"console/b.h" runs up a layer']),
        ({"console/a.cc": ["install/install.h"]}, ["crosses to install/, beside console/"]),
        ({"builder/a.cc": ["toolbox/b.h"]}, ["crosses to toolbox/, beside builder/"]),
        ({"editor/a.cc": ["testing/b.h"]}, ["editor/a.cc: #include \"testing/b.h\": only tests"]),
        ({"web/a.cc": ["testing/b.h"]}, ["only tests include testing/"]),
        ({"testing/a.h": ["web/b.h"]}, ["runs up a layer (testing is under web)"]),
        ({"base/a.cc": ["tools/b.h"]}, ["names a folder of no layer"]),
        ({"base/a.cc": ["base/b.h"], "base/b.cc": ["base/a.h"]},
         ['a circle: base/a.cc includes "base/b.h", base/b.cc includes "base/a.h"']),
        ({"base/a.h": ["base/b.h"], "base/b.h": ["base/c.h"], "base/c.cc": ["base/a.h"],
          "base/d.cc": ["base/a.h"]},
         ['a circle: base/a.h includes "base/b.h", base/b.h includes "base/c.h", '
          'base/c.cc includes "base/a.h"']),
        ({"base/a.h": ["base/b.h"], "base/b.h": ["base/c.h", "base/d.h"], "base/c.h": ["base/b.h"],
          "base/d.h": ["base/a.h"]},  # one component, two circles: the shorter one through a
         ['a circle: base/a.h includes "base/b.h", base/b.h includes "base/d.h", '
          'base/d.h includes "base/a.h"']),
        ({"base/a.cc": ["base/a.h", "base/b.h"], "base/a.h": ["base/b.h"],
          "console/a_test.cc": ["testing/b.h", "console/a.h"],
          "testing/b.h": ["toolbox/c.h", "testing/c.h"], "web/a.cc": ["toolbox/b.h"],
          "toolbox/toolbox_test.cc": ["builder/quibpatch_run.h"]},
         []),
    )

    PLANTED_ALLOWED = {("toolbox/toolbox_test.cc", "builder/quibpatch_run.h"): "a crossing let through"}

    def test_planted_trees(self):
        for files, expected in self.CASES:
            with self.subTest(files=files):
                found = layer_findings(files, self.PLANTED_ALLOWED) + circle_findings(files)
                self.assertEqual(len(found), len(expected), found)
                for line, part in zip(found, expected):
                    self.assertIn(part, line)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ROOT = sys.argv.pop(1)
    unittest.main()
