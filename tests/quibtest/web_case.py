"""A test case for the web edition beside the terminal editor: one browser for the whole
run (quibtest.page.shared_browser) and one local server of the built page per test class, a fresh page and a fresh folder per test, and the
checks every such test ends with (no console error, nothing asked of any place but the local
server, file:// or the page's own blob: and data: URLs).

    class MyTest(WebCase):               WebCase.page_folder: the built page's folder, set by the
        def test_x(self):                suite's main from its command line
            self.open_site()             index.html over HTTP (or over="file")
            self.open_file("camp.chl", data)    picked in #campaign-file; waits for the menu
            term = self.start_terminal("camp.chl")   quibtask in tmux on the same file
            self.type_both(term, keys)   each key into both, screens and cursors compared

    The browser is of the engine QUIB_BROWSER names (quibtest.page): a step the engine's
    driver cannot do is guarded by self.able(capability) (False, after a skipped subtest
    that names the engine and what its driver cannot do), and the rest of the test runs;
    the end's checks look at what the driver can see (no console or request events in
    WebKit: the errors after each load and the resource timing instead).

    main()   a page suite's entry point: its command line is QUIBTASK QUIBCHL QUIBPATCH PAGE
             then suite.main's options (--shard I/N); exits 77 (skipped) where no browser is
             (of the engine QUIB_BROWSER names)
"""

import os
import subprocess
import sys
import time

from . import page as pages, suite
from .folder import FolderCase
from .page import StaticServer, file_url
from .system import RUNNER


def menu_shown(screen):
    return (len(screen) > 23 and screen[22].startswith("    Enter Option :")
            and "Current Mission" in screen[23])


def _quoted(key):
    return len(key) >= 2 and key[0] == key[-1] == "'"


def _keys(keys):
    """Each literal text split into one item per character, as the page is typed."""
    out = []
    for key in keys:
        out += ["'%s'" % c for c in key[1:-1]] if _quoted(key) else [key]
    return out


def side_by_side(terminal, page):
    (t_rows, t_cursor), (p_rows, p_cursor) = terminal, page
    lines = ["terminal cursor %s, page cursor %s" % (t_cursor, p_cursor)]
    for n, (a, b) in enumerate(zip(t_rows + [""] * 25, p_rows + [""] * 25), 1):
        if n > 25:
            break
        lines.append("%s %2d t|%s\n      p|%s" % ("!" if a != b else " ", n, a, b)
                     if a != b else "  %2d  |%s" % (n, a))
    return "\n".join(lines)


class WebCase(FolderCase):
    page_folder = None            # the built page's folder (build-web/page)
    programs = {}          # "quibtask", "quibchl", "quibpatch": their paths
    folder_prefix = "quib-web-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.browser = pages.shared_browser()
        cls.server = StaticServer(cls.page_folder)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.page = self.browser.page()

    def tearDown(self):
        self.assert_clean()
        super().tearDown()

    def able(self, capability):
        """Whether the engine's driver can do capability; where not, a skipped subtest says
        why and the test goes on (quibtest.page.able)."""
        return pages.able(self, capability)

    def assert_clean(self):
        """The page logged no console error and asked nothing of any other place."""
        self.assertEqual(self.page.console_errors(), [], "console errors")
        self.assertEqual(self.page.foreign_requests(self.server.origin), [],
                         "requests off the local server and file://")

    def new_page(self):
        """The page so far checked as at the end of a test, and a fresh one in its place."""
        self.assert_clean()
        self.page = self.browser.page()

    # -- the page -----------------------------------------------------------------------------

    def open_site(self, over="http"):
        url = (self.server.url("index.html") if over == "http"
               else file_url(self.page_folder, "index.html"))
        self.page.open(url)
        self.page.wait_view("start")

    def open_file(self, name, data):
        """name (holding data) written to the folder and picked in #campaign-file; waits for
        the editor's main menu."""
        self.put(name, data)
        self.page.upload("campaign-file", self.path(name))
        self.page.wait_view("editor")
        return self.page.wait_for(menu_shown)

    def page_state(self):
        return self.page.state()

    # -- the terminal editor and the toolbox ----------------------------------------------------

    def start_terminal(self, name):
        term = self.terminal([self.programs["quibtask"], name])
        term.wait_for(menu_shown)
        return term

    def run_merged(self, program, *args):
        """(exit status, standard output and error in the order written) of a program run in
        the folder."""
        try:
            result = subprocess.run([*RUNNER, self.programs[program], *args], cwd=self.dir,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=self.timeout)
        except subprocess.TimeoutExpired:
            self.fail("%s %r hung" % (program, args))
        return result.returncode, result.stdout.decode("utf-8", "replace")

    # -- both ----------------------------------------------------------------------------------

    def assert_same(self, term, what, timeout=5.0):
        """Waits for the terminal to show what the page shows (screen and cursor)."""
        want = self.page_state()
        deadline = time.monotonic() + timeout
        while True:
            have = (term.screen(), term.cursor())
            if have == want:
                return want
            if time.monotonic() > deadline:
                self.fail("%s: the terminal and the page differ\n%s"
                          % (what, side_by_side(have, want)))
            time.sleep(0.01)

    def type_both(self, term, keys, what=""):
        """Types each key into the terminal editor and the page, and compares screen and
        cursor cell for cell after each; at the end once more, the terminal settled."""
        self.assert_same(term, what + " at the start")
        done = []
        for key in _keys(keys):
            if _quoted(key):
                term.send_text(key[1:-1])
            else:
                term.send_key(key)
            done.append(key)
            try:
                self.page.press([key])
            except TimeoutError as e:
                self.fail("%s: the page drew no frame after %s\n%s"
                          % (what, " ".join(done[-12:]), e))
            self.assert_same(term, "%s after %s" % (what, " ".join(done[-12:])))
        term.wait_stable()
        self.assert_same(term, what + " at the end", timeout=0.5)

    def save_both(self, term, name):
        """A walk's end: on the main menu, S in the terminal editor and in the page; the page's
        one download is name, byte for byte the file quibtask saved."""
        self.assertTrue(menu_shown(self.page.screen()), "the walk ends on the main menu")
        term.send_text("S")
        self.assertEqual(term.wait_exit(), 0)
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")
        [(saved_name, saved)] = self.page.downloads(1)
        self.assertEqual(saved_name, name)
        self.assertEqual(saved, self.get(name), "the download is not the file quibtask saved")
        return saved


def main():
    WebCase.programs = dict(zip(("quibtask", "quibchl", "quibpatch"),
                                map(os.path.abspath, sys.argv[1:4])))
    WebCase.page_folder = os.path.abspath(sys.argv[4])
    del sys.argv[1:5]
    why = pages.missing()
    if why:
        print("skipped: " + why)
        sys.exit(77)
    suite.main()
