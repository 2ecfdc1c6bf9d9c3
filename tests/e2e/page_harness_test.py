"""The browser harness on its own stand-in page (tests/web/stub), over HTTP and from
file://: every key name reaching the page as the key the page's contract decodes, waits by
frame count that end and never hang, uploads, clicks, downloads with their bytes, a reload
answered by beforeunload and the kept edits offered again, a second tab on the same storage and
its closing, the viewport's size, the logs, eval, screenshots and PDFs in both paper sizes, and
the server's types. The stand-in shows the codes it decoded on its
third row, so the keys' expected codes are the console's PC codes, written out by hand.

Usage: page_harness_test.py   (skips, status 77, when node, chromium or the driver is missing)
"""

import os
import re
import sys
import tempfile
import time
import unittest
import urllib.request
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest import page as pages  # noqa: E402
from quibtest import suite  # noqa: E402

STUB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "stub")
SIZE = 15105

# tmux key name -> the codes the editor is given (0 and a PC scan code for a special key).
KEY_CODES = [
    ("Up", "0,72"), ("Down", "0,80"), ("Left", "0,75"), ("Right", "0,77"),
    ("PageUp", "0,73"), ("PageDown", "0,81"), ("Home", "0,71"), ("End", "0,79"),
    ("IC", "0,82"), ("DC", "0,83"), ("BSpace", "8"), ("Enter", "13"),
    ("F1", "0,59"), ("F5", "0,63"), ("F10", "0,68"),
    ("M-n", "0,49"), ("M-m", "0,50"), ("M-b", "0,48"), ("M-p", "0,25"), ("M-a", "0,30"),
    ("'p'", "112"), ("'P'", "80"), ("'1'", "49"), ("' '", "32"), ("','", "44"),
]


def inflated(pdf):
    """The PDF's bytes followed by each of its Flate streams inflated: where a writer packs its
    objects into object streams (Firefox's), their text is found there."""
    out = [pdf]
    for m in re.finditer(rb"/FlateDecode.*?stream\r?\n", pdf, re.S):
        try:
            out.append(zlib.decompressobj().decompress(pdf[m.end():]))
        except zlib.error:
            pass
    return b"\n".join(out)


class StubCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = pages.shared_browser()
        cls.server = pages.StaticServer(STUB)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def setUp(self):
        self.page = self.browser.page()
        self.dir = tempfile.TemporaryDirectory(prefix="quib-web-")
        self.addCleanup(self.dir.cleanup)

    def tearDown(self):
        self.assert_clean()

    def assert_clean(self):
        # Every page: no console error, nothing asked of any other place.
        self.assertEqual(self.page.console_errors(), [])
        self.assertEqual(self.page.foreign_requests(self.server.origin), [])

    def open(self, over="http"):
        self.page.open(self.server.url("index.html") if over == "http"
                       else pages.file_url(STUB, "index.html"))
        self.assertEqual(self.page.view(), "start")

    def new(self):
        self.page.click("new")
        return self.page.wait_view("editor")

    def put(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path


class KeysTest(StubCase):
    def test_each_key_name_reaches_the_page_as_its_code(self):
        self.open()
        self.new()
        for key, codes in KEY_CODES:
            with self.subTest(key=key):
                before = self.page.draws()
                screen = self.page.press([key])
                self.assertGreater(self.page.draws(), before)
                self.assertTrue(screen[2].endswith(" " + codes) or screen[2] == codes,
                                screen[2])

    def test_text_is_one_key_per_character_each_waited_for(self):
        self.open()
        self.new()
        before = self.page.draws()
        screen = self.page.press(["'ab'", "'c'"])
        self.assertEqual(screen[2], "97 98 99")
        self.assertEqual(self.page.draws(), before + 3)
        self.assertEqual(self.page.cursor(), (9, 3))

    def test_escape_leaves_and_a_key_nobody_draws_for_times_out(self):
        self.open()
        self.new()
        self.page.press(["Escape"])
        self.assertEqual(self.page.view(), "start")
        # On the start view keys draw nothing: the wait ends by its timeout, not a hang.
        started = time.monotonic()
        self.page.key_timeout = 0.3
        with self.assertRaises(TimeoutError):
            self.page.press(["'x'"])
        with self.assertRaises(TimeoutError):
            self.page.wait_for(lambda s: "never" in s[0], timeout=0.3)
        self.assertLess(time.monotonic() - started, 5)
        self.assertEqual(self.page.wait_stable(), [""] * 25)

    def test_wait_change_and_wait_for_follow_draws(self):
        self.open()
        self.new()
        before = self.page.screen()
        self.page.send_key("Up")
        self.assertEqual(self.page.wait_change(before)[2], "0,72")
        self.page.send_text("zz")
        self.assertEqual(self.page.wait_for(lambda s: s[2].endswith("122 122"))[2],
                         "0,72 122 122")


class FilesTest(StubCase):
    def test_upload_and_save_download_the_same_bytes(self):
        data = bytes(range(256)) * 59 + bytes(SIZE - 256 * 59)
        for over in ("http", "file"):
            with self.subTest(over=over):
                self.assert_clean()
                self.page = self.browser.page()
                self.open(over)
                self.page.upload("campaign-file", self.put("mine.chl", data))
                self.page.wait_view("editor")
                self.assertEqual(self.page.text_of("current"), "mine.chl")
                self.page.press(["'S'"])
                self.assertEqual(self.page.downloads(1), [("mine.chl", data)])

    def test_wrong_size_refused_on_message(self):
        self.open()
        self.page.upload("campaign-file", self.put("short.chl", b"x" * 100))
        found = self.page.wait_element(selector="#message:not(:empty)")
        self.assertEqual(found["text"], "short.chl: 100 bytes")
        self.assertEqual(self.page.view(), "start")

    def test_two_downloads_in_order(self):
        self.open()
        for name in ("a.chl", "b.chl"):
            # Typed into the name box, as a user would, over what it holds.
            self.page.click("new-name")
            self.page.eval("document.getElementById('new-name').select()")
            self.page.send_text(name)
            self.assertEqual(self.page.element("new-name")["value"], name)
            self.new()
            self.page.press(["'S'"])
        self.assertEqual([n for n, _ in self.page.downloads(2)], ["a.chl", "b.chl"])


class ReloadTest(StubCase):
    def test_reload_with_edits_asks_and_offers_them_again(self):
        self.open()
        self.new()
        self.page.press(["'k'"])
        self.page.reload()
        if pages.able(self, "leave_dialog"):   # its text is the browser's own, never the page's
            self.assertEqual(self.page.log()["dialogs"],
                             [{"type": "beforeunload", "message": self.browser.leave_text}])
        kept = self.page.element(selector=".open-kept")
        self.assertEqual(kept["attributes"]["data-name"], "camp.chl")
        self.assertEqual(kept["text"], "Unsaved edits of camp.chl kept: open them")
        self.page.click(selector=".open-kept")
        self.page.wait_view("editor")

    def test_storage_is_not_shared_between_pages(self):
        self.open()
        self.new()
        self.page.press(["'k'", "Escape"])
        self.assertTrue(self.page.element(selector=".open-kept")["exists"])
        self.page = self.browser.page()
        self.open()
        self.assertFalse(self.page.element(selector=".open-kept")["exists"])


class TabsTest(StubCase):
    def test_a_tab_shares_the_storage_and_each_page_names_its_own(self):
        self.open()
        self.new()
        self.page.press(["'k'"])
        first = self.page
        tab = self.browser.tab()
        tab.open(self.server.url("index.html"))
        self.assertEqual(tab.view(), "start")
        self.assertTrue(tab.element(selector=".open-kept")["exists"], "the storage not shared")
        self.assertEqual(first.view(), "editor", "a command on the first page went to the tab")
        first.close()   # its leave prompt answered
        if pages.able(self, "leave_dialog"):
            self.assertEqual([d["type"] for d in tab.log()["dialogs"]], ["beforeunload"])
        with self.assertRaises(pages.PageError):
            first.view()
        self.page = tab
        self.assertEqual(tab.view(), "start")

    def test_viewport(self):
        self.open()
        for width, height in ((800, 600), (1600, 1000)):
            self.page.viewport(width, height)
            self.assertEqual(self.page.eval("[innerWidth, innerHeight]"), [width, height])


class PageVerbsTest(StubCase):
    def test_run_waits_for_output(self):
        self.open()
        self.assertEqual(self.page.run("check"), (0, "stub check of null\n"))
        self.assertEqual(self.page.output_runs(), 1)
        self.assertEqual(self.page.output(), (0, "stub check of null\n"))

    def test_eval_screenshot_and_pdf(self):
        self.open()
        self.assertEqual(self.page.eval("Promise.resolve(6 * 7)"), 42)
        with self.subTest(step="screenshot"):
            shot = os.path.join(self.dir.name, "page.png")
            self.page.screenshot(shot)
            with open(shot, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        # A4 is 595 x 842 points, Letter 612 x 792.
        for paper, box in (("A4", (595, 842)), ("Letter", (612, 792))):
            with self.subTest(paper=paper):
                out = os.path.join(self.dir.name, paper + ".pdf")
                self.page.pdf(out, paper)
                with open(out, "rb") as f:
                    pdf = f.read()
                self.assertTrue(pdf.startswith(b"%PDF-"))
                pdf = inflated(pdf)
                sizes = {tuple(round(float(v)) for v in m.groups()) for m in re.finditer(
                    rb"/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]", pdf)}
                self.assertEqual(len(sizes), 1, sizes)
                for got, want in zip(sizes.pop(), box):   # within a point of rounding
                    self.assertAlmostEqual(got, want, delta=1)

    def test_driver_errors_are_answers(self):
        self.open()
        with self.assertRaises(pages.PageError):
            self.page.click("no-such-element")
        with self.assertRaises(pages.PageError):
            self.page.send_key("NoSuchKey")
        self.assertEqual(self.page.view(), "start")  # the driver goes on


class ServerTest(unittest.TestCase):
    def test_types_and_local_address(self):
        with tempfile.TemporaryDirectory() as folder:
            for name in ("m.wasm", "m.js", "index.html"):
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(b"\0asm")
            with pages.StaticServer(folder) as server:
                self.assertTrue(server.origin.startswith("http://127.0.0.1:"))
                for name, kind in (("m.wasm", "application/wasm"), ("m.js", "text/javascript"),
                                   ("index.html", "text/html")):
                    with urllib.request.urlopen(server.url(name)) as reply:
                        self.assertEqual(reply.headers.get_content_type(), kind)
                        self.assertEqual(reply.read(), b"\0asm")
            self.assertEqual(pages.file_url(folder, "index.html"),
                             "file://" + os.path.abspath(folder) + "/index.html")


if __name__ == "__main__":
    why = pages.missing()
    if why:
        print("skipped: " + why)
        sys.exit(77)
    suite.main()
