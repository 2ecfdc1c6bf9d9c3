"""The web edition's page as an installable offline app, and for a screen reader and the
keyboard alone, in headless Chromium.

The app (over HTTP, from a copy of the page on a server of the test's own): the manifest
parses, its icons load, Chromium finds it installable; after the first visit the page reloads,
edits, runs the toolbox and saves with the server gone and the network off; a new version
while a campaign is open is offered, never taken under the editor, and taken once it has
ended; from file:// there is no worker and no manifest; lasting storage is asked for once, a
refusal said.

Access: axe-core (pinned in tests/web) finds no violation on any view of the page nor on
the report; after a key the live region says the rows that changed and the cursor's row; the
leave key (F12) reaches no screen on any screen of the shared key scripts and takes the focus to
the controls and back; every control is reached with Tab and used with Enter; zoom keys are
left to the browser; AZERTY and QWERTZ keydowns (the key and code pairs those layouts send,
with and without Chromium's layout map) type what the terminal editor gets from the same
letters; edits stay kept when a browser key leaves the page.

Usage: page_access_test.py QUIBTASK QUIBCHL QUIBPATCH PAGE
"""

import json
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest.campaign import default_campaign  # noqa: E402
from quibtest.key_scripts import EDIT_POINTS, MISSION_3, NEW_PASSWORD_3, SCRIPTS  # noqa: E402
from quibtest.layout import set_slot  # noqa: E402
from quibtest import page as pages, web_case  # noqa: E402
from quibtest.page import StaticServer  # noqa: E402
from quibtest.web_case import WebCase, menu_shown  # noqa: E402
from text_screens_test import loaded_file  # noqa: E402

CAMP = "camp.chl"
AXE = os.path.join(pages.WEB_FOLDER, "node_modules", "axe-core", "axe.min.js")
# What the page says when the browser will not promise to keep its storage (web/app.js).
PERSIST_REFUSED = ("This browser keeps no promise to hold the page's storage: when it runs "
                   "short of space it may clear the kept edits. Save with S to keep a campaign.")
CONTROLLED = ("new Promise((resolve) => { const check = () => navigator.serviceWorker.controller"
              " ? resolve(true) : setTimeout(check, 20); check(); })")


def quoted_keys(keys):
    """Each literal text split into one item per character, as the page is typed."""
    out = []
    for key in keys:
        if len(key) >= 2 and key[0] == key[-1] == "'":
            out += ["'%s'" % c for c in key[1:-1]]
        else:
            out.append(key)
    return out


class AccessCase(WebCase):
    def assert_no_violation(self, what):
        """axe-core over the document as it stands (the report's frame is checked as a document
        of its own: sandboxed, it runs no script)."""
        if not self.page.eval("typeof axe !== 'undefined'"):
            with open(AXE, encoding="utf-8") as f:
                self.page.eval(f.read() + "\n;true", timeout=20)
        found = self.page.eval(
            "axe.run(document, { iframes: false }).then((r) => r.violations.map((v) => "
            "v.id + ': ' + v.help + ' at ' + v.nodes.map((n) => n.target.join(' ')).join(', ')))",
            timeout=20)
        self.assertEqual(found, [], "axe-core on %s" % what)

    def focused(self):
        return self.page.eval("document.activeElement.id || document.activeElement.className || "
                              "document.activeElement.tagName")

    def saved_and_ended(self, term):
        """The terminal editor saved and ended, so that nothing it writes outlives the test."""
        term.send_text("S")
        self.assertEqual(term.wait_exit(), 0)

    def edit_points(self):
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(EDIT_POINTS)


class AxeTest(AccessCase):
    def test_every_view_has_no_violation(self):
        # Lasting storage refused: its note shows too.
        self.page = self.browser.page(init="navigator.storage.persist = async () => false;"
                                           "navigator.storage.persisted = async () => false;")
        self.open_site()
        self.assert_no_violation("the start view")
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.wait_element(selector="#persist-note:not([hidden])")
        self.assert_no_violation("the editor view, the note on storage shown")
        self.page.press(["'2'"])
        self.assertEqual(self.page.run("check")[0], 0)
        self.assert_no_violation("the team screen with the toolbox's output")
        self.assertEqual(self.page.run("report")[0], 0)
        self.page.wait_element(selector="#report-view:not([hidden])")
        self.assert_no_violation("the editor with the report shown")
        self.page.press(["F12"], settle=False)
        self.assert_no_violation("the controls with the focus")
        self.page.press(["F12"], settle=False)
        self.page.press(["'q'"] + EDIT_POINTS)
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")
        self.page.wait_element(selector="#kept > li")
        self.assert_no_violation("the start view after a save, its copy kept")
        self.open_file("other.chl", bytes(default_campaign()))
        self.page.press(EDIT_POINTS)
        self.page.reload()
        self.page.wait_view("start")
        self.page.wait_element(selector="#kept > li:nth-child(2)")
        self.assert_no_violation("the start view with unsaved edits and a saved copy kept")
        # The report itself, as its own document.
        report = [data for name, data in self.page.downloads(2) if name.endswith(".html")]
        self.assertEqual(len(report), 1)
        self.put("camp.html", report[0])
        self.new_page()
        self.page.open(web_case.file_url(self.dir, "camp.html"))
        self.assert_no_violation("the report")

    def test_storage_refused_view_has_no_violation(self):
        self.page = self.browser.page(init="Object.defineProperty(window, 'localStorage', "
                                           "{ get() { throw new DOMException('no', "
                                           "'SecurityError'); } });")
        self.open_site()
        self.page.wait_element(selector="#storage-note:not([hidden])")
        self.assert_no_violation("the start view, storage refused")
        self.open_file(CAMP, bytes(default_campaign()))
        self.assert_no_violation("the editor view, storage refused")


class AnnounceTest(AccessCase):
    def spoken(self):
        return self.page.text_of("spoken").rstrip("\u00a0")

    def test_a_key_announces_the_rows_it_changed_and_the_cursor(self):
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        # Each key, and what is said after it: the rows it changed (their box lines and blanks
        # left out), then the cursor's place and, when it was not among them, its row.
        cases = [
            ("'6'", "Enter Option : 6\nCursor on row 24, column 50: Current Mission : 1"),
            ("Up", "Current Mission : 2\nCursor on row 24, column 50."),
            ("Enter", "Enter Option :\nCursor on row 23, column 20."),
            ("'x'", "Cursor on row 23, column 20: Enter Option :"),   # a key that does nothing
            ("'x'", "Cursor on row 23, column 20: Enter Option :"),   # said again
            ("'2'", "\n".join(["Team Name.....1 : TEAMNAME", "Captain...... 2 : CPU QUIB 1",
                               "Quib 2....... 3 : CPU QUIB 2", "Quib 3....... 4 : CPU QUIB 3",
                               "Quib 4....... 5 : CPU QUIB 4", "Sample Bank.. 6 : ENGLISH",
                               "Q: Quit Text Editor",
                               "Cursor on row 23, column 20: Enter Option :"])),
            ("'1'", "Enter Option : 1\nCursor on row 5, column 33: Team Name.....1 : TEAMNAME"),
        ]
        for key, said in cases:
            before = self.page.text_of("spoken")
            self.page.press([key])
            self.page.wait_stable()
            self.assertEqual(self.spoken(), said, "after %s" % key)
            self.assertNotEqual(self.page.text_of("spoken"), before, "said anew")
        # The rows are text, read at leisure; the screen is labelled and points to its help.
        screen = self.page.element("screen")["attributes"]
        self.assertEqual(screen["role"], "application")
        self.assertIn("F12", self.page.text_of(screen["aria-describedby"]))
        self.assertEqual(self.page.element("spoken")["attributes"]["aria-live"], "polite")


class LeaveKeyTest(AccessCase):
    """F12 reaches no screen: on every screen of every walk it takes the focus to the
    controls, the screen and the draws unchanged, and back; the walk, typed into the terminal
    editor too, stays the same cell for cell."""

    def test_the_leave_key_is_none_a_key_script_sends(self):
        sent = {key for keys in SCRIPTS.values() for key in quoted_keys(keys)}
        self.assertNotIn("F12", sent)
        self.open_site()
        row = self.page.eval("Array.from(document.querySelectorAll('button.key'), "
                             "(b) => b.dataset.key)")
        self.assertNotIn("F12", row)
        self.assertIn("F12", self.page.text_of("screen-help"))

    def leave_and_back(self, what):
        look = ("JSON.stringify([document.getElementById('screen').dataset.frames, "
                "...Array.from(document.getElementById('screen').children, (r) => r.textContent)])")
        before = self.page.eval(look)
        self.page.press(["F12"], settle=False)
        self.assertNotEqual(self.focused(), "screen", "%s: F12 left the focus on the screen" % what)
        self.page.press(["F12"], settle=False)
        self.assertEqual(self.focused(), "screen", "%s: F12 did not come back" % what)
        self.assertEqual(self.page.eval(look), before, "%s: F12 reached the screen" % what)

    def walk(self, name):
        self.open_site()
        self.open_file(CAMP, bytes(loaded_file() if name not in ("general_options", "weapons")
                                   else default_campaign()))
        term = self.start_terminal(CAMP)
        self.assertEqual(self.focused(), "screen", "the editor's screen has the focus")
        self.leave_and_back(name + " at the start")
        done = []
        for key in quoted_keys(SCRIPTS[name]):
            if key[0] == "'":
                term.send_text(key[1:-1])
            else:
                term.send_key(key)
            self.page.press([key])
            done.append(key)
            self.leave_and_back("%s after %s" % (name, " ".join(done[-8:])))
            self.assert_same(term, "%s after %s" % (name, " ".join(done[-8:])))
        term.wait_stable()
        self.assert_same(term, name + " at the end", timeout=0.5)
        self.saved_and_ended(term)

    def test_tab_reaches_every_control_and_enter_uses_it(self):
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        controls = set(self.page.eval(
            "Array.from(document.querySelectorAll('#bench button, #bench input, #keys button, "
            "footer a')).filter((e) => e.getClientRects().length > 0 && !e.disabled)"
            ".map((e) => e.id || e.dataset.key || e.getAttribute('href'))"))
        # Enter on a control is the control's: Check runs; the keys then go back to the screen,
        # and F12 back to the control.
        self.page.press(["F12"], settle=False)
        self.assertEqual(self.focused(), "check", "F12 goes to the first of the tools")
        runs = self.page.output_runs()
        self.page.press(["Enter"], settle=False)
        status, text = self.page.wait_run(runs)
        self.assertEqual(status, 0, text)
        self.assertTrue(menu_shown(self.page.screen()), "Enter reached the editor")
        self.page.wait_stable()
        self.assertEqual(self.focused(), "screen")
        self.page.press(["F12"], settle=False)
        self.assertEqual(self.focused(), "check", "F12 goes back to the control it left")
        reached = []
        for _ in range(len(controls) + 5):
            reached.append(self.page.eval(
                "((e) => e.id || e.dataset.key || e.getAttribute('href'))(document.activeElement)"))
            if reached[-1] == "screen":
                break
            self.page.press(["Tab"], settle=False)
        self.assertEqual(controls - set(reached), set(), "controls Tab never reached")


for _name in SCRIPTS:
    setattr(LeaveKeyTest, "test_walk_" + _name, lambda self, n=_name: self.walk(n))


# CDP's modifiers: Alt 1, Ctrl 2, Meta 4, Shift 8.
ALT, CTRL, META, SHIFT = 1, 2, 4, 8


class BrowserKeysTest(AccessCase):
    def key(self, key, code, vk, modifiers=0, text=None):
        """One key pressed as a keyboard sends it (a trusted keydown with key, code and virtual
        key); text: the character it types."""
        down = dict(type="keyDown" if text else "rawKeyDown", key=key, code=code,
                    windowsVirtualKeyCode=vk, modifiers=modifiers)
        if text:
            down.update(text=text, unmodifiedText=text)
        self.page.cdp("Input.dispatchKeyEvent", **down)
        self.page.cdp("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                      windowsVirtualKeyCode=vk, modifiers=modifiers)

    def test_zoom_keys_reach_the_browser(self):
        self.browser.need("cdp")   # the keys as a keyboard sends them
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        # Which keydowns the page cancelled, seen after its own handler.
        self.page.eval("window.cancelled = []; window.addEventListener('keydown', (e) => "
                       "window.cancelled.push(e.key + ':' + e.defaultPrevented))")
        draws = self.page.draws()
        for key, code, vk, modifiers in [("=", "Equal", 187, CTRL), ("+", "Equal", 187, CTRL | SHIFT),
                                         ("-", "Minus", 189, CTRL), ("0", "Digit0", 48, CTRL),
                                         ("+", "NumpadAdd", 107, CTRL), ("-", "Minus", 189, META)]:
            self.key(key, code, vk, modifiers)
        self.page.wait_stable()
        self.assertEqual(self.page.eval("window.cancelled"),
                         ["=:false", "+:false", "-:false", "0:false", "+:false", "-:false"])
        self.assertEqual(self.page.draws(), draws, "a zoom key reached the editor")
        self.key("x", "KeyX", 88, text="x")
        self.page.wait_element("screen", attr="data-frames", above=draws)
        self.assertEqual(self.page.eval("window.cancelled.slice(-1)"), ["x:true"])

    # The layouts' keys: (the letter typed, its code, its virtual key) where they differ
    # from a US keyboard's, and the layout maps Chromium gives.
    AZERTY = {"a": "KeyQ", "q": "KeyA", "z": "KeyW", "w": "KeyZ", "m": "Semicolon"}
    QWERTZ = {"z": "KeyY", "y": "KeyZ"}

    def layout_init(self, layout):
        if layout is None:     # as Firefox and Safari: no layout map
            return "Object.defineProperty(navigator, 'keyboard', { value: undefined });"
        entries = [[code, letter] for letter, code in layout.items()] + [["KeyN", "n"]]
        return ("Object.defineProperty(navigator, 'keyboard', { value: { getLayoutMap: "
                "async () => new Map(%s), addEventListener() {} } });" % json.dumps(entries))

    def type_layout(self, term, layout, keys, mac):
        """keys typed into the terminal and, as the layout sends them, into the page."""
        for key in quoted_keys(keys):
            if key[0] == "'":
                term.send_text(key[1:-1])
            else:
                term.send_key(key)
            draws = self.page.draws()
            if key.startswith("M-"):
                letter = key[2]
                code = layout.get(letter, "Key" + letter.upper())
                # A Mac's Option composes: key is what it composed, never the letter.
                self.key("µ" if mac else letter, code, ord(letter.upper()), ALT)
            elif key[0] == "'":
                c = key[1]
                code = layout.get(c.lower(), ("Key" if c.isalpha() else "Digit") + c.upper())
                self.key(c, code, ord(c.upper()), SHIFT if c.isupper() else 0, text=c)
            else:
                self.page.press([key])
                continue
            self.page.wait_element("screen", attr="data-frames", above=draws)
            self.page.wait_stable()
            self.assert_same(term, "%s typed" % key)

    # On the computer team: Alt+N and Alt+M open their fields, letters that move between the
    # layouts typed into them.
    LAYOUT_KEYS = (["'2'", "M-n"] + ["BSpace"] * 4 + ["'wazq'", "Enter", "M-m", "'MAZY'",
                   "Enter", "'6'"] + ["BSpace"] * 9 + ["'zyqwam'", "Enter", "'Q'"])

    def layout_walk(self, layout, with_map, mac):
        self.browser.need("cdp")   # a layout's key and code pairs
        self.page = self.browser.page(init=self.layout_init(layout if with_map else None))
        self.open_site()
        self.open_file(CAMP, bytes(loaded_file()))
        term = self.start_terminal(CAMP)
        self.type_layout(term, layout, self.LAYOUT_KEYS, mac)
        self.saved_and_ended(term)

    def test_azerty_with_chromiums_layout_map(self):
        self.layout_walk(self.AZERTY, True, False)

    def test_azerty_on_a_mac_with_chromiums_layout_map(self):
        self.layout_walk(self.AZERTY, True, True)

    def test_azerty_without_a_layout_map_as_in_firefox(self):
        self.layout_walk(self.AZERTY, False, False)

    def test_qwertz_with_chromiums_layout_map(self):
        self.layout_walk(self.QWERTZ, True, False)

    def test_qwertz_without_a_layout_map_as_in_firefox(self):
        self.layout_walk(self.QWERTZ, False, False)

    def test_edits_stay_kept_when_a_browser_key_leaves_the_page(self):
        # Alt+Left and Alt+Home, which some browsers keep for themselves, leave the page:
        # another document (one that asks for no icon: a text file makes the browser ask the
        # server for /favicon.ico, a 404 in the console), then back to the page.
        self.edit_points()
        self.page.open("about:blank")
        self.open_site()
        kept = self.page.wait_element(selector="#kept > li")
        self.assertEqual(kept["attributes"]["data-state"], "unsaved")
        self.page.click(selector="#kept button.open-kept")
        self.page.wait_view("editor")
        self.page.wait_for(menu_shown)
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")
        [(name, saved)] = self.page.downloads(1)
        expected = default_campaign()
        set_slot(expected, 1, 49, 1000)          # mission 1's points: 750 + 250
        self.assertEqual((name, saved), (CAMP, bytes(expected)), "the edit was lost")


class AppTest(AccessCase):
    """The app over HTTP from a copy of the page on a server of the test's own, so that the
    server can go away and the page can change."""

    def setUp(self):
        super().setUp()
        self.copy = os.path.join(self.dir, "page_folder")
        shutil.copytree(self.page_folder, self.copy)
        self.server = StaticServer(self.copy)

    def tearDown(self):
        try:
            super().tearDown()
        finally:
            self.server.close()

    def open_app(self):
        self.page.open(self.server.url("index.html"))
        self.page.wait_view("start")
        self.assertTrue(self.page.eval(CONTROLLED, timeout=10))

    def test_installable_with_its_manifest_and_icons(self):
        self.open_app()
        if pages.able(self, "cdp"):
            manifest = self.page.cdp("Page.getAppManifest")
            self.assertEqual(manifest["errors"], [])
            self.assertEqual(manifest["url"], self.server.url("manifest.webmanifest"))
            data = json.loads(manifest["data"])
        else:   # the manifest the page names, as the page's own fetch gets it
            self.assertEqual(self.page.eval("document.querySelector('link[rel=manifest]').href"),
                             self.server.url("manifest.webmanifest"))
            data = self.page.eval("fetch(document.querySelector('link[rel=manifest]').href)"
                                  ".then((r) => r.json())")
        self.assertEqual(data["name"], "Quibstrike challenge tools")
        sizes = self.page.eval(
            "Promise.all(%s.map((icon) => fetch(icon.src).then((r) => r.blob())"
            ".then(createImageBitmap).then((b) => [icon.sizes, b.width + 'x' + b.height])))"
            % json.dumps(data["icons"]))
        self.assertEqual(sizes, [["192x192", "192x192"], ["512x512", "512x512"]])
        # The test's browser context is an incognito one, which no browser installs from.
        if pages.able(self, "cdp"):
            errors = self.page.cdp("Page.getInstallabilityErrors")["installabilityErrors"]
            self.assertEqual([e["errorId"] for e in errors if e["errorId"] != "in-incognito"],
                             [])

    def test_a_manifest_without_icons_is_not_installable(self):
        # The check above can fail: the same page_folder with its manifest's icons left out.
        path = os.path.join(self.copy, "manifest.webmanifest")
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        data["icons"] = []
        with open(path, "w", encoding="utf-8") as f:
            json.dump(data, f)
        self.open_app()
        errors = self.page.cdp("Page.getInstallabilityErrors")["installabilityErrors"]
        self.assertIn("manifest-missing-suitable-icon", [e["errorId"] for e in errors])

    def test_after_the_first_visit_it_works_with_no_network(self):
        self.open_app()
        self.server.close()
        if pages.able(self, "cdp"):   # else no server is the only network gone
            self.page.cdp("Network.enable")
            self.page.cdp("Network.emulateNetworkConditions", offline=True, latency=0,
                          downloadThroughput=-1, uploadThroughput=-1)
        self.page.reload()
        self.page.wait_view("start")
        self.open_file(CAMP, bytes(default_campaign()))
        term = self.start_terminal(CAMP)
        self.type_both(term, MISSION_3 + NEW_PASSWORD_3, "offline")
        status, text = self.page.run("check")
        self.assertEqual((status, text), self.run_merged("quibchl", "check", CAMP))
        term.send_text("S")
        self.assertEqual(term.wait_exit(), 0)
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")
        [(name, saved)] = self.page.downloads(1)
        self.assertEqual(saved, self.get(CAMP))

    def new_version(self):
        """The page_folder as a new build would leave it: its page marked, its worker's version new."""
        index = os.path.join(self.copy, "index.html")
        with open(index, encoding="utf-8") as f:
            text = f.read()
        with open(index, "w", encoding="utf-8") as f:
            f.write(text.replace("<head>", '<head>\n<meta name="quib-test-version" content="2">'))
        worker = os.path.join(self.copy, "service_worker.js")
        with open(worker, encoding="utf-8") as f:
            text = f.read()
        with open(worker, "w", encoding="utf-8") as f:
            f.write(text.replace('const VERSION = "', 'const VERSION = "new-'))

    def version_shown(self):
        return self.page.eval("document.querySelector('meta[name=quib-test-version]') !== null")

    def test_a_new_version_waits_while_a_campaign_is_open(self):
        self.open_app()
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(EDIT_POINTS[:-2])          # Points stepped, the edit not ended
        self.page.eval("window.sameDocument = true")
        before = self.page.state()
        self.new_version()
        self.page.eval("navigator.serviceWorker.getRegistration().then((r) => r.update())")
        self.page.wait_element(selector="#update:not([hidden])", timeout=10)
        self.assert_no_violation("the editor with a new version offered")
        self.page.click("update-now")
        time.sleep(0.3)   # what a click would have started: a reload, which must not come
        self.assertIn("no editor is open", self.page.text_of("update-text"))
        self.assertTrue(self.page.eval("window.sameDocument === true"), "the page reloaded")
        self.assertEqual(self.page.state(), before)
        self.assertFalse(self.version_shown())
        # The edit ended and saved: the editor is closed, and the update is taken.
        self.page.press(["Enter", "'q'"])
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")
        self.assertEqual(len(self.page.downloads(1)), 1)
        self.assertTrue(self.page.eval("window.sameDocument === true"))
        self.page.click("update-now")
        self.page.wait_element(selector='meta[name="quib-test-version"]', timeout=10)
        self.page.wait_view("start")
        self.assertIsNotNone(self.page.wait_element(selector="#kept > li"))
        caches = self.page.eval("caches.keys()")
        self.assertEqual(len(caches), 1, "the old version's cache stays: %r" % caches)
        self.assertTrue(caches[0].startswith("quibtask-page_folder-new-"), caches)

    def test_lasting_storage_is_asked_for_once(self):
        for granted in (False, True):
            with self.subTest(granted=granted):
                self.new_page()
                self.page = self.browser.page(init=(
                    "navigator.storage.persisted = async () => false;"
                    "navigator.storage.persist = async () => { localStorage.setItem('test.asked',"
                    " String(Number(localStorage.getItem('test.asked')) + 1)); return %s; };"
                    % ("true" if granted else "false")))
                self.open_app()
                for visit in range(2):
                    self.assertIn("hidden", self.page.element("persist-note")["attributes"],
                                  "asked before an editor runs")
                    for _ in range(2):
                        self.page.click("new")
                        self.page.wait_view("editor")
                        self.page.wait_for(menu_shown)
                        self.page.wait_stable()
                        note = self.page.element("persist-note")
                        if visit == 0 and not granted:
                            # Said when it was refused; not again on a later visit.
                            self.assertNotIn("hidden", note["attributes"])
                            self.assertEqual(note["text"], PERSIST_REFUSED)
                        else:
                            self.assertIn("hidden", note["attributes"])
                        self.page.press(["'Q'"], settle=False)
                        self.page.wait_view("start")
                    self.page.reload()
                    self.page.wait_view("start")
                self.assertEqual(self.page.eval("localStorage.getItem('test.asked')"), "1")

    def test_from_file_url_there_is_no_worker_and_no_manifest(self):
        self.open_site(over="file")
        self.open_file(CAMP, bytes(default_campaign()))
        self.assertEqual(self.page.eval(
            "[document.querySelector('link[rel=manifest]') === null, !navigator.serviceWorker "
            "|| navigator.serviceWorker.controller === null]"), [True, True])
        self.assertEqual(self.page.run("check")[0], 0)


if __name__ == "__main__":
    web_case.main()
