"""quibchl report as a process: the page parses as HTML5 without an error (html5lib, strict),
loads nothing and holds no script, and every table cell, chart point, grid cell and screen
line is what the oracle (tests/report_oracle.py) works out from the campaign's bytes; with
--against, exactly the cells that differ are marked and the changes are diff's lines.

    report_page_test.py QUIBCHL

html5lib is Debian's python3-html5lib: run this with the system's /usr/bin/python3. Without
html5lib the suite is skipped (exit status 77), saying why.
"""

import os
import random
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

try:
    import html5lib
except ImportError:
    print("skipped: html5lib is not installed for %s (python3-html5lib)" % sys.executable)
    sys.exit(77)

from quibtest import layout  # noqa: E402
from quibtest.campaign import varied_campaign  # noqa: E402
from report_oracle import CHARTED, EDITOR_NUMBERS, WEAPONS, Oracle  # noqa: E402

QUIBCHL = None
SVG = "{http://www.w3.org/2000/svg}"


def classes(element):
    return (element.get("class") or "").split()


def text_of(element):
    """The element's text without its "was" parts."""
    parts = [element.text or ""]
    for child in element:
        if "was" not in classes(child):
            parts.append(text_of(child))
        parts.append(child.tail or "")
    return "".join(parts)


def was_of(element):
    was = [child for child in element if "was" in classes(child)]
    return "".join(was[0].itertext()) if was else None


def put(image, at, text):
    image[at:at + len(text)] = text


def hostile_campaign():
    """Random bytes, then texts with markup, quotes and control bytes, terminators that are no
    NUL, and values far outside the editor's ranges."""
    rng = random.Random(99)
    image = bytearray(rng.randrange(256) for _ in range(layout.CHL_SIZE))
    put(image, layout.mission_line(1, 1), b"</script><script>alert(1)</script>")
    put(image, layout.password(2), b"<&\"'>\x01\x1b\x00Z")
    put(image, layout.landscape(3), b"</style>")
    put(image, layout.team_field(4, "TeamName"), b"<!--]]>&amp;\"")
    put(image, layout.team_field(5, "Captain"), b"\x00\x07\x08\x0a\x0d\x1b[2J\x7f\xff")
    put(image, layout.congrats_line(2), b"<svg onload=alert(2)> ' \" & </pre>")
    for m, k, value in [(1, 49, 20000), (2, 49, -1), (3, 18, 65543), (4, 12, 65556),
                        (5, 12, 70 + 65536), (6, 29, -65536), (7, 31, 0x1FFFF), (8, 32, 26),
                        (9, 33, -5), (10, 34, 65536), (11, 46, 2 ** 31 - 1),
                        (12, 13, -2 ** 31)]:
        layout.set_slot(image, m, k, value)
    return image


class ReportPage:
    """One report, parsed: the tree and the campaign's oracles."""

    def __init__(self, folder, image, old=None, extra=b""):
        self.name = os.path.join(folder, "camp.chl")
        with open(self.name, "wb") as f:
            f.write(bytes(image) + extra)
        args = [QUIBCHL, "report", "--force", self.name]
        self.old_name = None
        if old is not None:
            self.old_name = os.path.join(folder, "old.chl")
            with open(self.old_name, "wb") as f:
                f.write(bytes(old))
            args[2:2] = ["--against", self.old_name]
        out = os.path.join(folder, "camp.html")
        run = subprocess.run(args + [out], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        assert run.returncode == 0, run.stderr
        with open(out, "rb") as f:
            self.data = f.read()
        parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
        self.tree = parser.parse(self.data)  # raises on the first parse error
        self.oracle = Oracle(image)
        self.old = Oracle(old) if old is not None else None

    def find_all(self, path):
        return self.tree.findall(path)

    def by_id(self, tag, id_):
        found = [e for e in self.tree.iter(tag) if e.get("id") == id_]
        assert len(found) == 1, id_
        return found[0]

    def rows(self, table_id):
        table = self.by_id("table", table_id)
        return table.findall("./tbody/tr")


class ReportTestCase(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory()
        self.folder = self._folder.name

    def tearDown(self):
        self._folder.cleanup()

    def report(self, image, old=None, extra=b""):
        return ReportPage(self.folder, image, old, extra)

    # -- what every page must be ----------------------------------------------------------

    def check_nothing_loaded_or_run(self, page):
        for element in page.tree.iter():
            if not isinstance(element.tag, str):
                continue
            tag = element.tag.replace(SVG, "")
            self.assertNotIn(tag, ("script", "iframe", "img", "object", "embed", "link",
                                   "base", "form", "foreignObject", "image", "use"))
            for attribute, value in element.attrib.items():
                name = attribute.split("}")[-1]
                self.assertFalse(name.lower().startswith("on"), (tag, attribute))
                self.assertNotIn(name, ("src", "srcset", "action", "formaction", "xlink:href"))
                if name == "href":
                    self.assertTrue(value.startswith("#"), value)
            if tag == "meta" and element.get("http-equiv", "").lower() == "refresh":
                self.fail("a refresh")
        styles = page.find_all(".//style")
        self.assertEqual(len(styles), 1)
        css = styles[0].text
        self.assertNotIn("@import", css)
        self.assertEqual(css.count("url("), css.count("url(#"))

    def check_tables(self, page):
        rows = page.rows("overview")
        self.assertEqual(len(rows), 25)
        for m, row in enumerate(rows, 1):
            heads = row.findall("./th")
            self.assertEqual([text_of(h) for h in heads], [str(m), str(m)])
            cells = {classes(td)[1]: text_of(td) for td in row.findall("./td")}
            self.assertEqual(cells, page.oracle.overview(m), "mission %d" % m)
        rows = page.rows("weapons-table")
        self.assertEqual(len(rows), 25)
        for m, row in enumerate(rows, 1):
            cells = {classes(td)[1]: text_of(td) for td in row.findall("./td")}
            self.assertEqual(cells, page.oracle.weapons(m), "mission %d" % m)

    def check_charts(self, page):
        charts = [svg for svg in page.tree.iter(SVG + "svg") if "chart" in classes(svg)]
        self.assertEqual([svg.get("id") for svg in charts], ["chart-" + n for n in CHARTED])
        for svg in charts:
            name = svg.get("id")[len("chart-"):]
            lowest, highest = int(svg.get("data-lowest")), int(svg.get("data-highest"))
            top, bottom = float(svg.get("data-top")), float(svg.get("data-bottom"))
            word_y = float(svg.get("data-word-y"))
            self.assertLess(word_y, top)
            self.assertLess(lowest, highest)
            least, most = EDITOR_NUMBERS[name]
            self.assertLessEqual(lowest, least)
            self.assertGreaterEqual(highest, most)
            for series, oracle in (("new", page.oracle), ("old", page.old)):
                points = [c for c in svg.iter(SVG + "circle") if "pt" in classes(c)
                          and ("old" in classes(c)) == (series == "old")]
                if oracle is None:
                    self.assertEqual(points, [])
                    continue
                got = [(int(c.get("data-mission")), c.get("data-value")) for c in points]
                expected = [(m, str(v)) for m, v in oracle.chart(name)]
                self.assertEqual(got, expected, (name, series))
                x_of = {}
                for circle, (m, value) in zip(points, oracle.chart(name)):
                    y = float(circle.get("cy"))
                    x_of[m] = float(circle.get("cx"))
                    if isinstance(value, str):
                        self.assertEqual(y, word_y, (name, m))
                        self.assertIn("word", classes(circle))
                    else:
                        self.assertTrue(lowest <= value <= highest, (name, m, value))
                        want = bottom - (value - lowest) / (highest - lowest) * (bottom - top)
                        self.assertAlmostEqual(y, want, delta=0.06, msg=(name, m, value))
                # The missions evenly along the axis, 1 at the left.
                steps = [x_of[m + 1] - x_of[m] for m in range(1, 25)]
                self.assertLess(max(steps) - min(steps), 0.15, steps)  # to a tenth
                self.assertGreater(min(steps), 0)

    def check_grid(self, page):
        grid = page.by_id(SVG + "svg", "weapon-grid")
        rows = grid.findall("./" + SVG + "g")
        self.assertEqual(len(rows), 16)
        for (weapon, _), row in zip(WEAPONS, rows):
            cells = row.findall("./" + SVG + "rect")
            self.assertEqual([int(c.get("data-mission")) for c in cells], list(range(1, 26)))
            for m, cell in enumerate(cells, 1):
                value = page.oracle.amount(m, weapon)
                self.assertEqual(cell.get("data-value"), value, (weapon, m))
                kind = classes(cell)[1]
                if value == "On":
                    self.assertEqual(kind, "on")
                elif value == "Off":
                    self.assertEqual(kind, "off")
                elif 1 <= int(value) <= 25:
                    self.assertEqual(kind, "a" + value)
                else:
                    self.assertEqual(kind, "out")

    def check_screens(self, page):
        for m in range(1, 26):
            section = page.by_id("section", "mission-%d" % m)
            fields = [text_of(s) for s in section.iter("span") if "field" in classes(s)]
            self.assertEqual(fields, page.oracle.screen_fields(m), "mission %d" % m)
        section = page.by_id("section", "congratulations")
        fields = [text_of(s) for s in section.iter("span") if "field" in classes(s)]
        self.assertEqual(fields, page.oracle.congrats_fields())

    def check_head(self, page):
        check = subprocess.run([QUIBCHL, "check", page.name], stdout=subprocess.PIPE)
        lines = check.stdout.decode("ascii").splitlines()
        result = [p for p in page.find_all(".//p") if "check-result" in classes(p)]
        self.assertEqual(text_of(result[0]), "quibchl check: " + lines[-1])
        problems = [text_of(li) for li in page.find_all(".//ul[@class='problems']/li")]
        # The first hundred problems, then one line counting the rest.
        shown = lines[:-1][:100]
        if len(lines) - 1 > 100:
            shown.append("and %d more: quibchl check '%s' lists them all"
                         % (len(lines) - 101, page.name))
        self.assertEqual(problems, shown)
        version = subprocess.run([QUIBCHL, "--version"], stdout=subprocess.PIPE).stdout
        self.assertIn(version.decode().strip(), text_of(page.find_all(".//header")[0]))
        self.assertIn(os.path.basename(page.name), text_of(page.find_all(".//h1")[0]))

    def check_page(self, page):
        self.check_nothing_loaded_or_run(page)
        self.check_head(page)
        self.check_tables(page)
        self.check_charts(page)
        self.check_grid(page)
        self.check_screens(page)


class PageTest(ReportTestCase):
    def test_the_default_campaign(self):
        image = subprocess.run([QUIBCHL, "new", "-"], stdout=subprocess.PIPE, check=True).stdout
        page = self.report(image)
        self.check_page(page)
        self.assertEqual(page.find_all(".//section[@id='changes']"), [])
        self.assertEqual([td for td in page.tree.iter("td") if "changed" in classes(td)], [])

    def test_a_designers_campaign(self):
        for seed in (1, 2):
            with self.subTest(seed=seed):
                self.check_page(self.report(varied_campaign(seed)))

    def test_hostile_bytes_still_report_and_inject_nothing(self):
        page = self.report(hostile_campaign())
        self.check_page(page)
        self.assertNotIn(b"<script", page.data.lower())
        self.assertNotIn(b"</script", page.data.lower())
        self.assertIn(b"&lt;svg onload=alert(2)&gt;", page.data)
        # html5lib decodes the page as UTF-8: no byte of it was anything else.
        page.data.decode("utf-8")

    def test_a_longer_file_reports_its_first_15105_bytes(self):
        page = self.report(varied_campaign(3), extra=b"tail" * 10)
        self.check_page(page)


class AgainstTest(ReportTestCase):
    def test_exactly_what_differs_is_marked(self):
        old = varied_campaign(4)
        new = bytearray(old)
        layout.set_slot(new, 3, 49, 10000 if layout.get_slot(old, 3, 49) != 10000 else 500)
        layout.set_slot(new, 5, 12, 70 if layout.get_slot(old, 5, 12) != 70 else 20)
        layout.set_slot(new, 6, 18, (layout.get_slot(old, 6, 18) + 1) % 3)
        layout.set_slot(new, 7, 38, 0 if layout.get_slot(old, 7, 38) != 0 else -1)
        put(new, layout.password(8), b"SECRET<&")
        put(new, layout.team_field(9, "Captain"), b"NEW CAPTAIN")
        put(new, layout.congrats_line(3), b"WELL DONE")
        put(new, layout.mission_line(10, 4), b"A NEW LINE")
        layout.set_slot(new, 11, 25, 7)  # a slot no screen shows: in diff's list alone
        page = self.report(new, old)
        self.check_page(page)

        for table_id, cells_of in (("overview", "overview"), ("weapons-table", "weapons")):
            for m, row in enumerate(page.rows(table_id), 1):
                now = getattr(page.oracle, cells_of)(m)
                before = getattr(page.old, cells_of)(m)
                for td in row.findall("./td"):
                    name = classes(td)[1]
                    changed = now[name] != before[name]
                    self.assertEqual("changed" in classes(td), changed, (table_id, m, name))
                    self.assertEqual(was_of(td), " (was %s)" % before[name] if changed else None)

        diff = subprocess.run([QUIBCHL, "diff", page.old_name, page.name], stdout=subprocess.PIPE)
        self.assertEqual(diff.returncode, 2)
        items = page.find_all(".//ol[@class='changes']/li")
        self.assertEqual([text_of(li) for li in items], diff.stdout.decode().splitlines())
        self.assertEqual(len(items), 9, diff.stdout)  # the eight fields above, mission 11's slot

        marked = [c for c in page.tree.iter(SVG + "circle") if "changed" in classes(c)]
        self.assertEqual(sorted(int(c.get("data-mission")) for c in marked), [3, 5])
        grid = [r for r in page.tree.iter(SVG + "rect") if "changed" in classes(r)]
        self.assertEqual([(r.get("data-mission")) for r in grid], ["7"])
        fields = [s for s in page.tree.iter("span") if "field" in classes(s)
                  and "changed" in classes(s)]
        self.assertEqual(len(fields), 4)  # password, captain, congratulations, mission line

    def test_the_same_campaign_marks_nothing(self):
        image = varied_campaign(5)
        page = self.report(image, image)
        self.check_page(page)
        self.assertEqual(text_of(page.find_all(".//p[@class='change-count']")[0]),
                         "no differences")
        self.assertEqual([e for e in page.tree.iter() if "changed" in classes(e)], [])


if __name__ == "__main__":
    QUIBCHL = os.path.abspath(sys.argv.pop(1))
    unittest.main()
