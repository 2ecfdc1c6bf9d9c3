"""quibchl report's page in a real browser (the engine QUIB_BROWSER names, headless Chromium
by default, through the browser driver, quibtest.page): it loads from file:// with no console
error and no request but its own, shows the 25 missions' rows, every chart with its points and
the weapon grid, and the marks of --against; a screenshot of the whole page is kept and looked at (not blank, the charts' and
the grid's boxes drawn in); printed to PDF on A4 and on Letter, the pages hold every row of
both tables whole, from the first column to the last.

Usage: report_browser_test.py QUIBCHL ARTIFACTS
       (ARTIFACTS: the folder the screenshot report.png, report-ENGINE.png of another engine,
       is kept in; skips, status 77, when node, the engine or the driver is missing; a step
       the engine's driver cannot do is a skipped subtest saying so)
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest import layout  # noqa: E402
from quibtest import page as pages  # noqa: E402
from quibtest.campaign import varied_campaign  # noqa: E402
from quibtest.png import Png  # noqa: E402

QUIBCHL = None
ARTIFACTS = None

# Paper sizes in PDF points (1/72 inch).
PAPER = {"A4": (595.92, 841.92), "Letter": (612.0, 792.0)}


def changed_campaigns():
    """A campaign and the one it was made from, differing in exactly four fields: mission 3's
    Points, mission 5's Move Time (to INFINITE), mission 7's Sheep, mission 8's Password."""
    old = varied_campaign(21)
    new = bytearray(old)
    layout.set_slot(new, 3, 49, 10000 if layout.get_slot(old, 3, 49) != 10000 else 500)
    layout.set_slot(old, 5, 12, 40)
    layout.set_slot(new, 5, 12, 70)
    layout.set_slot(new, 7, 38, 0 if layout.get_slot(old, 7, 38) != 0 else 12)
    new[layout.password(8):layout.password(8) + 8] = b"SECRET 8"
    return old, new


def pdf_objects(data):
    return {int(m.group(1)): m.group(2)
            for m in re.finditer(rb"(\d+) 0 obj\s*(.*?)\s*endobj", data, re.S)}


def pdf_links(path):
    """[(page number from 1, page width, page height, destination, rect)] of the PDF's
    links to a place in the page, page by page, in each page's order. Chromium writes
    uncompressed page and annotation objects; only content streams are compressed."""
    with open(path, "rb") as f:
        data = f.read()
    objects = pdf_objects(data)
    # The pages in document order: the page tree's /Kids, depth first.
    catalog = next(o for o in objects.values() if re.search(rb"/Type\s*/Catalog", o))
    root = int(re.search(rb"/Pages\s+(\d+) 0 R", catalog).group(1))
    order = []

    def walk(number):
        node = objects[number]
        if re.search(rb"/Type\s*/Pages", node):
            kids = re.search(rb"/Kids\s*\[([^\]]*)\]", node).group(1)
            for kid in re.findall(rb"(\d+) 0 R", kids):
                walk(int(kid))
        else:
            order.append(number)
    walk(root)
    links = []
    for index, number in enumerate(order, 1):
        node = objects[number]
        box = [float(v) for v in re.search(rb"/MediaBox\s*\[([^\]]*)\]", node).group(1).split()]
        annots = re.search(rb"/Annots\s*\[([^\]]*)\]", node)
        for ref in re.findall(rb"(\d+) 0 R", annots.group(1) if annots else b""):
            annot = objects[int(ref)]
            dest = re.search(rb"/Dest\s*/([\w.-]+)", annot)
            if not dest:
                continue
            rect = [float(v) for v in re.search(rb"/Rect\s*\[([^\]]*)\]", annot).group(1).split()]
            links.append((index, box[2], box[3], dest.group(1).decode(), rect))
    return order, links


class ReportInBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._folder = tempfile.TemporaryDirectory()
        cls.folder = cls._folder.name
        old, new = changed_campaigns()
        for name, image in (("old.chl", old), ("camp.chl", new)):
            with open(os.path.join(cls.folder, name), "wb") as f:
                f.write(image)
        cls.html = os.path.join(cls.folder, "camp.html")
        subprocess.run([QUIBCHL, "report", "--against", os.path.join(cls.folder, "old.chl"),
                        os.path.join(cls.folder, "camp.chl"), cls.html], check=True)
        cls.browser = pages.Browser()
        cls.page = cls.browser.page()
        cls.url = pages.file_url(cls.folder, "camp.html")
        cls.page.open(cls.url)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls._folder.cleanup()

    def count(self, selector):
        return self.page.eval("document.querySelectorAll(%r).length" % selector)

    def test_loads_with_no_error_and_no_request_but_its_own(self):
        log = self.page.log()
        self.assertEqual(log["console_errors"], [])
        self.assertEqual(log["failed"], [])
        if pages.able(self, "file_requests"):
            self.assertEqual(log["requests"], [self.url])
        self.assertEqual(self.page.eval("document.scripts.length"), 0)

    def test_shows_every_row_chart_and_cell(self):
        # Each drawn with a size: none hidden or collapsed.
        drawn = ("Array.from(document.querySelectorAll(%r)).filter(e => {"
                 " const r = e.getBoundingClientRect(); return r.width > 0 && r.height > 0; })"
                 ".length")
        self.assertEqual(self.page.eval(drawn % "#overview tbody tr"), 25)
        self.assertEqual(self.page.eval(drawn % "#weapons-table tbody tr"), 25)
        self.assertEqual(self.page.eval(drawn % "svg.chart"), 7)
        self.assertEqual(self.page.eval(drawn % "svg.chart circle.pt:not(.old)"), 7 * 25)
        self.assertGreaterEqual(self.page.eval(drawn % "svg.chart polyline.line:not(.old)"), 7)
        self.assertEqual(self.page.eval(drawn % "#weapon-grid rect[data-mission]"), 16 * 25)
        self.assertEqual(self.page.eval(drawn % "#texts pre.screen"), 2 * 25 + 1)
        # Every point inside its chart's box.
        outside = self.page.eval(
            "Array.from(document.querySelectorAll('svg.chart')).flatMap(svg => {"
            " const b = svg.getBoundingClientRect();"
            " return Array.from(svg.querySelectorAll('circle.pt')).filter(c => {"
            "  const r = c.getBoundingClientRect();"
            "  return r.left < b.left || r.right > b.right || r.top < b.top || r.bottom > b.bottom;"
            " }).map(c => svg.id + ' ' + c.dataset.mission); })")
        self.assertEqual(outside, [])

    def test_the_marks_of_against(self):
        self.assertEqual(self.count("#changes ol.changes li"), 4)
        changed = self.page.eval(
            "Array.from(document.querySelectorAll('td.changed')).map(td =>"
            " td.closest('table').id + ' ' + td.parentElement.rowIndex + ' ' + td.classList[1])")
        self.assertEqual(sorted(changed),
                         ["overview 3 points", "overview 5 move-time", "overview 8 password",
                          "weapons-table 7 sheep"])
        # A mark shows as more than a colour: a frame, and what the value was.
        style = self.page.eval(
            "(() => { const s = getComputedStyle(document.querySelector('td.changed'));"
            " return [s.outlineStyle, s.backgroundColor]; })()")
        self.assertEqual(style[0], "solid")
        self.assertNotEqual(style[1], "rgba(0, 0, 0, 0)")
        self.assertEqual(self.count("td.changed .was"), 4)
        self.assertEqual(self.count("svg.chart circle.pt.old"), 7 * 25)
        self.assertGreaterEqual(self.count("svg.chart polyline.line.old"), 7)  # INFINITE splits
        self.assertEqual(self.count("svg.chart circle.pt.changed"), 2)
        self.assertEqual(self.count("#weapon-grid rect.changed"), 1)
        self.assertEqual(self.count("#texts span.field.changed"), 1)

    def test_a_screenshot_kept_and_looked_at(self):
        os.makedirs(ARTIFACTS, exist_ok=True)
        engine = self.browser.engine
        shot = os.path.join(ARTIFACTS, "report.png" if engine == "chromium"
                            else "report-%s.png" % engine)
        self.page.screenshot(shot)
        image = Png(shot)
        boxes = self.page.eval(
            "['#charts .charts', '#weapon-grid'].map(s => {"
            " const r = document.querySelector(s).getBoundingClientRect();"
            " return [r.left + scrollX, r.top + scrollY, r.right + scrollX, r.bottom + scrollY];"
            "})")
        height = self.page.eval("document.documentElement.scrollHeight")
        self.assertEqual(image.height, height)

        def ink(r, g, b):
            return r + g + b < 3 * 235   # clearly darker than the white page

        # Not blank: the head, the tables and more drawn across the top of the page.
        top = image.count((0, 0, image.width, min(image.height, 900)), ink)
        self.assertGreater(top, image.width * 900 * 0.02)
        for box in boxes:
            area = (box[2] - box[0]) * (box[3] - box[1])
            self.assertGreater(area, 100 * 100, box)
            drawn = image.count(box, ink)
            self.assertGreater(drawn, area * 0.03, (box, drawn))

    def test_prints_every_row_whole_on_a4_and_letter(self):
        self.browser.need("pdf_named_links")   # the rows are found by their links' names
        for paper, (width, height) in PAPER.items():
            with self.subTest(paper=paper):
                path = os.path.join(self.folder, "camp-%s.pdf" % paper)
                self.page.pdf(path, format=paper)
                order, links = pdf_links(path)
                self.assertGreater(len(order), 1)
                # Both tables link each row's mission at its first and its last column.
                rows = [link for link in links if link[3].startswith("mission-")]
                expected = ["mission-%d" % m for t in range(2) for m in range(1, 26) for _ in (0, 1)]
                self.assertEqual([link[3] for link in rows], expected)
                for (page_a, w, h, dest, left), (page_b, _, _, _, right) in zip(rows[::2], rows[1::2]):
                    self.assertAlmostEqual(w, width, delta=1)
                    self.assertAlmostEqual(h, height, delta=1)
                    self.assertEqual(page_a, page_b, dest)  # a row never split across pages
                    self.assertAlmostEqual(left[1], right[1], delta=1, msg=dest)  # one line
                    for rect in (left, right):
                        self.assertGreaterEqual(rect[0], 0, (dest, rect))
                        self.assertLessEqual(rect[2], width, (dest, rect))
                        self.assertGreaterEqual(rect[1], 0, (dest, rect))
                        self.assertLessEqual(rect[3], height, (dest, rect))
                    self.assertLess(left[2], right[0], dest)


if __name__ == "__main__":
    reason = pages.missing()
    if reason:
        print("skipped: " + reason)
        sys.exit(77)
    QUIBCHL = os.path.abspath(sys.argv.pop(1))
    ARTIFACTS = os.path.abspath(sys.argv.pop(1))
    unittest.main()
