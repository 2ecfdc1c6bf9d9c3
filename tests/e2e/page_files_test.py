"""The web edition's files against the command line: a save downloaded as the bytes
quibtask writes, a wrong-size file refused with quibtask's words (the way to a new campaign the
page's own), a new campaign under a name, the install into a stand-in game against quibpatch's
bytes, every toolbox button against quibchl's output for the same files, the report's links
within its view, unsaved edits kept per run over reloads and in two tabs, saves kept as saved,
a refused or full storage, picked and dropped names, a module's abort, the tools beside or
below the screen, the page from file://, and the version. Every test ends with no console error
and no request off the local server.

Usage: page_files_test.py QUIBTASK QUIBCHL QUIBPATCH PAGE
"""

import base64
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest.campaign import default_campaign  # noqa: E402
from quibtest.folder import random_bytes  # noqa: E402
from quibtest.key_scripts import EDIT_POINTS, MISSION_3, NEW_PASSWORD_3  # noqa: E402
from quibtest.layout import EXE_SIZE, password, patched, set_slot  # noqa: E402
from quibtest import web_case  # noqa: E402
from quibtest.web_case import WebCase, menu_shown  # noqa: E402
from text_screens_test import loaded_file  # noqa: E402

CAMP = "camp.chl"


def points_edited():
    """The default campaign with mission 1's points stepped up once: 750 + 250."""
    image = default_campaign()
    set_slot(image, 1, 49, 1000)
    return bytes(image)


def a_file(name, data):
    """A script's expression for a File of that name and bytes, made in the page: a name no
    file on disk can have (.., .) picked as a browser gives it."""
    return ("new File([Uint8Array.from(atob(%s), (c) => c.charCodeAt(0))], %s)"
            % (json.dumps(base64.b64encode(data).decode()), json.dumps(name)))


def pick(page, element_id, name, data):
    """The file picked in <input type=file id=element_id>, as the user's pick is given."""
    page.eval("(() => { const t = new DataTransfer(); t.items.add(%s);"
              " const input = document.getElementById(%s); input.files = t.files;"
              " input.dispatchEvent(new Event('change', {bubbles: true})); return true; })()"
              % (a_file(name, data), json.dumps(element_id)))


def drop(page, name=None, data=b""):
    """A drop on the page: of a file, or (name None) of nothing, as WebKit gives a file
    dropped from the desktop."""
    page.eval("(() => { const t = new DataTransfer();%s"
              " document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: t,"
              " bubbles: true, cancelable: true})); return true; })()"
              % ("" if name is None else " t.items.add(%s);" % a_file(name, data)))


class SaveTest(WebCase):
    def save(self, name):
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")
        [(saved_name, saved)] = self.page.downloads(1)
        self.assertEqual(saved_name, name)
        return saved

    def test_an_edit_saved_is_downloaded_and_becomes_current(self):
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(EDIT_POINTS)
        self.assertEqual(self.save(CAMP), points_edited())
        self.assertEqual(self.page.text_of("current"), CAMP)

    def test_from_file_url_open_type_save(self):
        self.open_site(over="file")
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(MISSION_3 + NEW_PASSWORD_3)
        expected = default_campaign()
        expected[password(3):password(3) + 8] = b"NEWPW   "
        self.assertEqual(self.save(CAMP), bytes(expected))

    def test_wrong_size_file_refused_as_quibtask_refuses_it(self):
        # quibtask's words, but for the way to a new campaign: the page's own, not a command.
        command = "(quibchl new FILE.chl makes a new campaign)"
        button = "(the page's New button makes a new campaign)"
        for size in (0, 100, 15104, 30210, 40000):   # 30209 is the most the editor takes
            with self.subTest(size=size):
                name = "short%d.chl" % size
                self.put(name, random_bytes(size, size))
                status, said = self.run_merged("quibtask", name)
                self.assertNotEqual(status, 0)
                self.assertTrue(said.strip().endswith(command), said)
                self.new_page()
                self.open_site()
                self.page.upload("campaign-file", self.path(name))
                found = self.page.wait_element(selector="#message:not(:empty)")
                self.assertEqual(found["text"].strip(), said.strip()[:-len(command)] + button)
                self.assertEqual(self.page.view(), "start")

    def test_a_longer_file_opens_and_saves_as_quibtask_does(self):
        # Up to 30209 bytes the editor takes the first 15105; the page saves what quibtask does.
        data = bytes(default_campaign()) + random_bytes(30209 - 15105, 7)
        self.open_site()
        self.open_file(CAMP, data)
        term = self.start_terminal(CAMP)
        self.type_both(term, EDIT_POINTS, "a longer file")
        term.send_text("S")
        self.assertEqual(term.wait_exit(), 0)
        self.assertEqual(self.save(CAMP), self.get(CAMP))

    def test_new_campaign_under_a_name(self):
        self.open_site()
        self.page.click("new-name")
        self.page.eval("document.getElementById('new-name').select()")
        self.page.send_text("fresh.chl")
        self.assertEqual(self.page.element("new-name")["value"], "fresh.chl")
        self.page.click("new")
        self.page.wait_view("editor")
        self.page.wait_for(menu_shown)
        term = self.start_terminal("fresh.chl")
        self.type_both(term, ["'6'", "Up", "Enter"], "new campaign")
        term.send_text("S")
        self.assertEqual(term.wait_exit(), 0)
        saved = self.save("fresh.chl")
        self.assertEqual(saved, self.get("fresh.chl"))
        self.assertEqual(saved, bytes(default_campaign()))

    def test_a_new_campaign_is_named_as_a_campaign(self):
        cases = [("fresh", "fresh.chl"), ("FRESH.CHL", "FRESH.CHL"), ("  spaced  ", "spaced.chl"),
                 ("", "camp.chl"), ("old.chl.bak", "old.chl.bak.chl")]
        for typed, name in cases:
            with self.subTest(typed=typed):
                self.new_page()
                self.open_site()
                self.page.eval("document.getElementById('new-name').value = %s" % json.dumps(typed))
                self.page.click("new")
                self.page.wait_view("editor")
                self.page.wait_for(menu_shown)
                self.assertEqual(self.page.text_of("current"), name)
                self.assertEqual(self.save(name), bytes(default_campaign()))

    def test_dropped_files(self):
        self.open_site()
        drop(self.page)
        self.assertEqual(self.page.wait_element(selector="#message:not(:empty)")["text"],
                         "The browser gave the page no file from that drop: pick the campaign "
                         "with \"Open a campaign\" instead.")
        self.assertEqual(self.page.view(), "start")
        drop(self.page, CAMP, points_edited())
        self.page.wait_view("editor")
        self.page.wait_for(menu_shown)
        self.assertEqual(self.page.text_of("current"), CAMP)
        self.page.press(MISSION_3 + NEW_PASSWORD_3)
        expected = bytearray(points_edited())
        expected[password(3):password(3) + 8] = b"NEWPW   "
        self.assertEqual(self.save(CAMP), bytes(expected))

    def test_version(self):
        self.open_site()
        status, said = self.run_merged("quibtask", "--version")
        self.assertEqual(status, 0)
        self.assertEqual(self.page.text_of("version"), said.rstrip("\n"))


class KeptEditsTest(WebCase):
    def test_reload_with_unsaved_edits_gets_them_back(self):
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(EDIT_POINTS)
        self.page.reload()
        if self.able("leave_dialog"):
            self.assertEqual([d["type"] for d in self.page.log()["dialogs"]], ["beforeunload"])
        self.page.wait_view("start")
        kept = self.page.wait_element(selector='.open-kept[data-name="camp.chl"]')
        self.assertEqual(kept["text"].strip(), "Unsaved edits of camp.chl kept: open them")
        self.page.click(selector='.open-kept[data-name="camp.chl"]')
        self.page.wait_view("editor")
        self.page.wait_for(menu_shown)
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")
        self.assertEqual(self.page.downloads(1), [(CAMP, points_edited())])
        # Saved: nothing is kept any more.
        self.page.reload()
        self.page.wait_view("start")
        self.assertFalse(self.page.element(selector=".open-kept")["exists"])


class KeptPerRunTest(WebCase):
    """Each editor run keeps its edits under a key of its own (web/kept_edits.js)."""

    def edit_and_leave(self, name, data, keys):
        self.open_file(name, data)
        self.page.press(keys)
        self.page.reload()
        self.page.wait_view("start")

    def kept(self):
        """[(class, data-name, state)] of the start view's kept list, newest first."""
        return self.page.eval(
            "Array.from(document.querySelectorAll('#kept > li')).map(li => "
            "[li.querySelector('button').className, li.querySelector('button').dataset.name, "
            "li.dataset.state])")

    def test_two_visits_of_one_name_keep_both_and_a_save_discards_neither(self):
        self.open_site()
        self.edit_and_leave(CAMP, bytes(default_campaign()), EDIT_POINTS)
        # Visit 2 opens the file instead of the kept edits, and edits it otherwise.
        self.edit_and_leave(CAMP, bytes(default_campaign()), MISSION_3 + NEW_PASSWORD_3)
        self.page.wait_element(selector="#kept > li:nth-child(2)")
        self.assertEqual(self.kept(), [["open-kept", CAMP, "unsaved"]] * 2)
        about = self.page.text_of_selector("#kept > li:nth-child(2) .kept-about")
        self.assertRegex(about, r"^kept .+; 2 bytes differ from the file opened$")
        # The older set (points edited) opened and saved: it is kept as saved, the newer stays.
        self.page.click(selector="#kept > li:nth-child(2) .open-kept")
        self.page.wait_view("editor")
        self.page.wait_for(menu_shown)
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")
        self.assertEqual(self.page.downloads(1), [(CAMP, points_edited())])
        self.page.wait_element(selector="#kept .download-kept")
        self.assertEqual(sorted(self.kept()), [["download-kept", CAMP, "saved"],
                                               ["open-kept", CAMP, "unsaved"]])

    def test_a_save_stays_as_saved_until_dismissed(self):
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(EDIT_POINTS)
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")
        self.assertEqual(self.page.downloads(1), [(CAMP, points_edited())])
        self.assertIn("saved copy stays in this browser", self.page.text_of("message"))
        # Over a reload too: the page cannot know that the download landed.
        self.page.reload()
        self.page.wait_view("start")
        self.page.click(selector=".download-kept")
        self.assertEqual(self.page.downloads(2)[1], (CAMP, points_edited()))
        self.page.click(selector=".dismiss-kept")
        self.wait_kept_empty()
        self.page.reload()
        self.page.wait_view("start")
        self.assertEqual(self.kept(), [])

    def test_after_quit_nothing_is_kept(self):
        for keys in (["'Q'"], ["Escape"]):
            with self.subTest(keys=keys):
                self.new_page()
                self.open_site()
                self.open_file(CAMP, bytes(default_campaign()))
                self.page.press(EDIT_POINTS)
                self.page.wait_stable()
                self.assertEqual(len(self.kept_in_storage()), 1, "kept while unsaved")
                self.page.press(keys, settle=False)
                self.page.wait_view("start")
                self.assertEqual(self.kept(), [])
                self.assertEqual(self.kept_in_storage(), [])

    def wait_kept_empty(self):
        self.page.eval("new Promise(r => { const t = () => document.querySelector('#kept > li')"
                       " ? setTimeout(t, 10) : r(true); t(); })")
        self.assertEqual(self.kept(), [])

    def kept_in_storage(self):
        return self.page.eval("Object.keys(localStorage).filter(k => k.startsWith('quibtask.'))")

    def test_a_run_open_in_another_tab_is_shown_as_such_and_cannot_be_discarded(self):
        self.open_site()
        self.edit_and_leave(CAMP, bytes(default_campaign()), EDIT_POINTS)
        run = self.page.wait_element(selector="#kept > li")["attributes"]["data-run"]
        # Another tab holds the run's lock (as a tab with it open does) and tells the others.
        self.page.eval("navigator.locks.request('quibtask.open:%s', () => new Promise(() => {}))"
                       " && new Promise(r => setTimeout(r, 50)).then(() => "
                       "new BroadcastChannel('quibtask.kept').postMessage('changed'))" % run)
        self.page.wait_element(selector='#kept > li[data-state="open"]')
        self.assertFalse(self.page.element(selector=".drop-kept")["exists"])
        self.assertIn("open in another tab", self.page.text_of_selector(".kept-about"))
        self.assertTrue(self.page.eval("document.querySelector('.open-kept').disabled"))

    def test_a_refused_storage_is_said_and_the_editor_still_runs(self):
        cases = [
            ("throws", "Object.defineProperty(window, 'localStorage', {get() {"
                       " throw new DOMException('The operation is insecure.', 'SecurityError'); }})",
             "The operation is insecure."),
            ("null", "Object.defineProperty(window, 'localStorage', {get() { return null; }})",
             "the browser gives the page no storage"),
        ]
        for what, init, why in cases:
            with self.subTest(what):
                self.assert_clean()
                self.page = self.browser.page(init=init)
                self.open_site()
                note = self.page.wait_element(selector="#storage-note:not([hidden])")["text"]
                self.assertEqual(note, "Edits cannot be kept in this browser: it refuses the page "
                                 "its storage (%s). The editor runs; save with S to download "
                                 "them." % why)
                self.open_file(CAMP, bytes(default_campaign()))
                self.page.press(EDIT_POINTS)
                self.page.press(["'S'"], settle=False)
                self.page.wait_view("start")
                self.assertEqual(self.page.downloads(1), [(CAMP, points_edited())])


def stored_runs(page):
    """[(name, state, bytes)] of the page's kept records in the browser's storage, sorted."""
    found = page.eval("Object.keys(localStorage).filter(k => k.startsWith('quibtask.run:'))"
                      ".map(k => JSON.parse(localStorage[k])).map(r => [r.name, r.state, r.bytes])")
    return sorted((name, state, base64.b64decode(data)) for name, state, data in found)


def password_3_edited(image=None):
    """The default campaign (or image) with mission 3's password NEWPW (NEW_PASSWORD_3)."""
    edited = bytearray(image if image is not None else default_campaign())
    edited[password(3):password(3) + 8] = b"NEWPW   "
    return bytes(edited)


class TwoTabsTest(WebCase):
    """Two tabs of one browser on one name: each run keeps its own set; a set open in the
    other tab is shown as such and cannot be discarded; once that tab is closed, its set stays
    and can be opened."""

    def test_two_tabs_on_one_name_keep_a_set_each(self):
        self.open_site()
        a = self.page
        self.open_file(CAMP, bytes(default_campaign()))
        a.press(EDIT_POINTS)
        a.wait_stable()
        b = self.browser.tab()
        b.open(self.server.url("index.html"))
        b.wait_view("start")
        b.wait_element(selector='#kept > li[data-state="open"]')
        self.assertEqual(b.text_of_selector(".open-kept"),
                         "Unsaved edits of camp.chl kept: open them")
        self.assertIn("open in another tab", b.text_of_selector(".kept-about"))
        self.assertFalse(b.element(selector=".drop-kept")["exists"], "Discard offered")
        self.assertTrue(b.eval("document.querySelector('.open-kept').disabled"))
        if not self.able("tab_keys"):
            return
        # B opens a camp.chl of its own and edits it otherwise.
        b.upload("campaign-file", self.path(CAMP))
        b.wait_view("editor")
        b.wait_for(menu_shown)
        b.press(MISSION_3 + NEW_PASSWORD_3)
        b.wait_stable()
        self.assertEqual(stored_runs(b), sorted([(CAMP, "unsaved", points_edited()),
                                                 (CAMP, "unsaved", password_3_edited())]))
        # B saves: its set is kept as saved, A's is left as it was and still shown open.
        b.press(["'S'"], settle=False)
        b.wait_view("start")
        self.assertEqual(b.downloads(1), [(CAMP, password_3_edited())])
        self.assertEqual(stored_runs(b), sorted([(CAMP, "unsaved", points_edited()),
                                                 (CAMP, "saved", password_3_edited())]))
        b.wait_element(selector='#kept > li[data-state="open"]')
        # A closed with its edits unsaved (its leave prompt answered): its set stays, and B,
        # told by the lock A let go, offers it to open and to discard.
        a.close()
        self.page = b
        self.assertIn("beforeunload", [d["type"] for d in b.log()["dialogs"]])
        b.wait_element(selector='#kept > li[data-state="unsaved"] .drop-kept')
        self.assertEqual(stored_runs(b), sorted([(CAMP, "unsaved", points_edited()),
                                                 (CAMP, "saved", password_3_edited())]))
        b.click(selector="#kept > li[data-state=\"unsaved\"] .open-kept")
        b.wait_view("editor")
        b.wait_for(menu_shown)
        b.press(["'S'"], settle=False)
        b.wait_view("start")
        self.assertEqual(b.downloads(2)[1], (CAMP, points_edited()))


class StorageFullTest(WebCase):
    """The browser's storage filled by the test: saved copies go, oldest first, to make room
    for unsaved edits, each said; unsaved edits never go; edits that cannot be kept are said
    where the user looks, and kept once there is room."""

    FILL = ("(() => { let n = 0; for (let size = 1 << 20; size >= 1; size >>= 1) { for (;;) {"
            " try { localStorage.setItem('filler:' + n, 'x'.repeat(size)); ++n; }"
            " catch (e) { break; } } } return n; })()")
    FILLERS = "Object.keys(localStorage).filter(k => k.startsWith('filler:')).length"

    def edit(self, name, keys, then):
        self.open_file(name, bytes(default_campaign()))
        self.page.press(keys)
        if then == "save":
            self.page.press(["'S'"], settle=False)
            self.page.wait_view("start")
        else:
            self.page.reload()
            self.page.wait_view("start")

    def test_saved_copies_make_room_oldest_first(self):
        self.open_site()
        self.edit("old1.chl", EDIT_POINTS, "save")
        self.edit("old2.chl", EDIT_POINTS, "save")
        self.edit("keep.chl", MISSION_3 + NEW_PASSWORD_3, "leave")
        before = stored_runs(self.page)
        fillers = self.page.eval(self.FILL)
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(EDIT_POINTS)
        self.page.wait_stable()
        now = stored_runs(self.page)
        self.assertIn((CAMP, "unsaved", points_edited()), now)
        self.assertIn(("keep.chl", "unsaved", password_3_edited()), now)
        gone = [run for run in before if run not in now]
        self.assertEqual(gone[:1], [("old1.chl", "saved", points_edited())], "the oldest first")
        said = self.page.text_of("message").splitlines()
        self.assertEqual(len(said), len(gone))
        for (name, _, _), line in zip(gone, said):
            self.assertRegex(line, r"^The saved copy of %s kept .+ is no longer kept: the "
                             r"browser's storage is full\.$" % name)
        self.assertTrue(self.page.eval("document.getElementById('storage-note').hidden"))
        self.assertEqual(self.page.eval(self.FILLERS), fillers, "the page dropped another's key")

    def test_edits_that_cannot_be_kept_are_said_and_kept_once_there_is_room(self):
        self.open_site()
        self.edit("keep.chl", MISSION_3 + NEW_PASSWORD_3, "leave")
        before = stored_runs(self.page)
        self.page.eval(self.FILL)
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(EDIT_POINTS)
        note = self.page.wait_element(selector="#storage-note:not([hidden])")["text"]
        self.assertRegex(note, r"^The unsaved edits of camp.chl cannot be kept in this browser: "
                         r"its storage is full \(.+\)\. Save with S to download them, and "
                         r"discard kept edits you no longer need\.$")
        self.assertEqual(stored_runs(self.page), before)
        # Room made (another page_folder's data cleared, say): the next change is kept.
        self.page.eval("Object.keys(localStorage).filter(k => k.startsWith('filler:'))"
                       ".slice(0, 8).forEach(k => localStorage.removeItem(k))")
        self.page.press(MISSION_3 + NEW_PASSWORD_3)
        self.page.wait_element(selector="#storage-note[hidden]")
        self.assertEqual(stored_runs(self.page),
                         sorted(before + [(CAMP, "unsaved", password_3_edited(points_edited()))]))


class NamesTest(WebCase):
    """Every picked name reaches the programs as that file."""

    # The name each browser gives a download the page names so (it renames some itself).
    DOWNLOADED_AS = {
        "chromium": {"-": "download", " lead.chl": "_lead.chl", "tail.chl ": "tail.chl_"},
        "firefox": {" lead.chl": "lead.chl", "tail.chl ": "tail.chl"},
        "webkit": {" lead.chl": "lead.chl", "tail.chl ": "tail.chl"},
    }
    # Names a program could take for its options, and others; each test in two, a case for
    # each group, so that no case runs long (each name takes a page of its own).
    OPTION_LIKE = ["-final.chl", "--force.chl", "--help", "-h", "--version", "-"]
    OTHERS = ["report", "other"]

    def test_each_name_like_an_option_opens_as_that_file_and_saves_under_it(self):
        self.opens_and_saves(self.OPTION_LIKE)

    def test_each_other_name_opens_as_that_file_and_saves_under_it(self):
        self.opens_and_saves(self.OTHERS + [" lead.chl", "tail.chl "])

    def opens_and_saves(self, names):
        edited = points_edited()
        for name in names:
            with self.subTest(name=name):
                self.new_page()
                self.open_site()
                self.open_file(name, bytes(default_campaign()))
                self.page.press(EDIT_POINTS)
                self.page.press(["'S'"], settle=False)
                self.page.wait_view("start")
                [(downloaded, data)] = self.page.downloads(1)
                self.assertEqual(data, edited)
                # A browser may rename a download with blanks at its ends, or named "-", itself.
                renamed = self.DOWNLOADED_AS[os.environ.get("QUIB_BROWSER", "chromium")]
                self.assertEqual(downloaded, renamed.get(name, name))
                self.assertEqual(self.page.text_of("current"), name)
                saved = self.page.wait_element(selector=".download-kept")
                self.assertEqual(saved["attributes"]["data-name"], name)

    def test_names_no_file_on_disk_has_open_as_picked(self):
        # The picked bytes (points edited), not a new campaign: the page runs them under a
        # name of its own, and shows and keeps the picked one.
        for name in ("..", "."):
            with self.subTest(name=name):
                self.new_page()
                self.open_site()
                pick(self.page, "campaign-file", name, points_edited())
                self.page.wait_view("editor")
                self.page.wait_for(menu_shown)
                self.assertEqual(self.page.text_of("current"), name)
                self.page.press(MISSION_3 + NEW_PASSWORD_3)
                self.page.press(["'S'"], settle=False)
                self.page.wait_view("start")
                expected = bytearray(points_edited())
                expected[password(3):password(3) + 8] = b"NEWPW   "
                if self.able("dot_download_names"):
                    # Chromium names such a download itself
                    [(_, data)] = self.page.downloads(1)
                    self.assertEqual(data, bytes(expected))
                self.assertEqual(self.page.wait_element(selector=".download-kept")
                                 ["attributes"]["data-name"], name)
                self.assertNotIn("stopped", self.page.text_of("message"))
                status, text = self.page.run("check")
                self.assertEqual(status, 0, text)

    def test_each_name_like_an_option_reaches_the_toolbox_as_that_file(self):
        self.reaches_the_toolbox(self.OPTION_LIKE)

    def test_each_other_name_reaches_the_toolbox_as_that_file(self):
        self.reaches_the_toolbox(self.OTHERS)

    def reaches_the_toolbox(self, names):
        campaign = bytes(default_campaign())
        for name in names:
            with self.subTest(name=name):
                self.new_page()
                self.open_site()
                self.open_file(name, campaign)
                self.page.press(["'Q'"], settle=False)
                self.page.wait_view("start")
                expected = self.run_merged("quibchl", "check", "./" + name if name.startswith("-")
                                           else name)
                self.assertEqual(self.page.run("check"), expected)
                status, text = self.page.run("report")
                self.assertEqual(status, 0, text)
                # A campaign to compare with of the same name: each its own file.
                os.makedirs(self.path("picked"), exist_ok=True)
                with open(os.path.join(self.path("picked"), name), "wb") as f:
                    f.write(campaign)
                self.page.upload("other-file", os.path.join(self.path("picked"), name))
                status, text = self.page.run("diff")
                self.assertEqual(status, 0, text)


class LargeInputTest(WebCase):
    def test_a_large_json_imports_as_quibchl_imports_it(self):
        self.open_site()
        self.put(CAMP, bytes(loaded_file()))
        status, text = self.run_merged("quibchl", "export", CAMP)
        self.assertEqual(status, 0)
        padded = text.rstrip("\n") + " " * (3 << 20) + "\n"   # 3 MB of JSON whitespace
        self.put("big.json", padded.encode())
        expected = self.run_merged("quibchl", "import", "big.json", "big.chl")
        self.assertEqual(expected[0], 0, expected[1])
        runs = self.page.output_runs()
        self.page.upload("json-file", self.path("big.json"))
        self.assertEqual(self.page.wait_run(runs, timeout=30), expected)
        [(name, data)] = self.page.downloads(1)
        self.assertEqual((name, data), ("big.chl", self.get("big.chl")))
        self.assertIn("Made big.chl from big.json", self.page.text_of("message"))


class AbortTest(WebCase):
    """A module that aborts (here the browser refuses it more memory, as a small device may,
    on the 3 MB JSON of LargeInputTest): one clear line, the page still usable, and nothing
    kept touched."""

    REFUSE_MEMORY = ("WebAssembly.Memory.prototype.grow = function () {"
                     " throw new RangeError('the test refuses the module more memory'); };")

    def kept_in_storage(self):
        return self.page.eval("Object.fromEntries(Object.keys(localStorage).filter(k => "
                              "k.startsWith('quibtask.')).map(k => [k, localStorage[k]]))")

    def test_a_toolbox_abort_beside_the_editor_leaves_it_and_the_kept_edits_as_they_were(self):
        self.assert_clean()
        self.page = self.browser.page(init=self.REFUSE_MEMORY)
        self.open_site()
        # Kept edits of an earlier run, and the edits of the run open now.
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(MISSION_3 + NEW_PASSWORD_3)
        self.page.reload()
        self.page.wait_view("start")
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(EDIT_POINTS)
        self.page.wait_stable()
        kept = self.kept_in_storage()
        self.assertEqual(len(kept), 2)
        self.put("big.json", b"{" + b" " * (3 << 20) + b"}")
        runs = self.page.output_runs()
        self.page.upload("json-file", self.path("big.json"))
        status, text = self.page.wait_run(runs, timeout=30)
        self.assertEqual(status, 1)
        # The runtime's own line, then the page's.
        self.assertEqual(text, "Aborted(OOM)\nThe toolbox stopped (it ran out of memory: the "
                         "browser gave it no more): nothing was changed or downloaded, and the "
                         "kept edits are as they were.\n")
        self.assertEqual(self.kept_in_storage(), kept, "the kept edits touched")
        self.assertEqual(self.page.text_of("current"), CAMP)
        # Usable: a next command, on the campaign as edited, and the editor's keys.
        self.put(CAMP, points_edited())
        self.assertEqual(self.page.run("check"), self.run_merged("quibchl", "check", CAMP))
        self.assertEqual(self.page.view(), "editor")
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")
        self.assertEqual(self.page.downloads(1), [(CAMP, points_edited())])


class WorkbenchTest(WebCase):
    """The toolbox beside the running editor, on the campaign as edited."""

    def test_the_toolbox_acts_on_the_campaign_as_edited_and_the_keys_go_back(self):
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(EDIT_POINTS)
        self.put(CAMP, points_edited())
        expected = self.run_merged("quibchl", "export", CAMP)
        self.assertEqual(self.page.run("export"), expected)
        [(name, data)] = self.page.downloads(1)
        self.assertEqual((name, data.decode("utf-8")), ("camp.json", expected[1]))
        self.assertEqual(self.page.view(), "editor")
        # A report of it, then an edit: the report no longer shows the campaign, and goes.
        status, text = self.page.run("report")
        self.assertEqual(status, 0, text)
        self.assertFalse(self.page.element("report-view")["attributes"].get("hidden") is not None)
        self.page.press(["'3'", "'1'", "Up", "Enter", "'q'"])   # the keys reach the editor
        self.assertTrue(self.page.eval("document.getElementById('report-view').hidden"))
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")
        saved = bytearray(default_campaign())
        set_slot(saved, 1, 49, 1250)
        # The save is the third download (an engine's folder may list them in another order).
        self.assertIn((CAMP, bytes(saved)), self.page.downloads(3))

    def test_the_tools_beside_the_screen_on_a_wide_window_and_below_on_a_narrow_one(self):
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        self.put(CAMP, bytes(default_campaign()))
        expected = self.run_merged("quibchl", "check", CAMP)
        # The screen is 80 columns of 18 px glyphs (about 875 px wide); the tools take 20em.
        for width, where in ((1000, "below"), (1280, "beside"), (1920, "beside"), (800, "below")):
            with self.subTest(width=width):
                self.page.viewport(width, 800)
                # The page fits the screen to a new size in its next frame: waited for.
                deadline = time.monotonic() + 5
                while (self.page.eval("'beside' in document.body.dataset") != (where == "beside")
                       and time.monotonic() < deadline):
                    time.sleep(0.05)
                screen, tools = self.page.eval(
                    "['terminal', 'tools'].map((id) => { const r = document.getElementById(id)"
                    ".getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })")
                if where == "beside":
                    self.assertGreaterEqual(tools[0], screen[2], "the tools left of the screen")
                    self.assertEqual(tools[1], screen[1], "the tools not level with the screen")
                else:
                    self.assertGreaterEqual(tools[1], screen[3], "the tools not below the screen")
                    self.assertEqual(tools[0], screen[0])
                self.assertEqual(self.page.run("check"), expected)
                self.assertEqual(self.page.view(), "editor")

    def test_compare_with_can_be_cleared(self):
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(["'Q'"], settle=False)
        self.page.wait_view("start")
        self.put("other.chl", points_edited())
        self.page.upload("other-file", self.path("other.chl"))
        self.page.click("clear-other")
        self.put(CAMP, bytes(default_campaign()))
        expected = self.run_merged("quibchl", "report", CAMP, "camp.html")
        self.assertEqual(self.page.run("report"), expected)
        [(name, data)] = self.page.downloads(1)
        self.assertEqual(data, self.get("camp.html"), "compared with a cleared pick")


class ToolboxTest(WebCase):
    """Each button against quibchl run on the same files in the test's folder."""

    def setUp(self):
        super().setUp()
        self.open_site()
        self.campaign = bytes(loaded_file())
        self.open_file(CAMP, self.campaign)
        self.page.press(["'Q'"], settle=False)   # back to the start: CAMP is current
        self.page.wait_view("start")
        self.assertEqual(self.page.text_of("current"), CAMP)

    def assert_run(self, button, *args):
        expected = self.run_merged("quibchl", *args)
        self.assertEqual(self.page.run(button), expected)
        return expected

    def test_check_and_show(self):
        self.assert_run("check", "check", CAMP)
        self.assert_run("show", "show", CAMP)

    def test_export_downloads_the_json_and_shows_it(self):
        status, text = self.assert_run("export", "export", CAMP)
        self.assertEqual(status, 0)
        [(name, data)] = self.page.downloads(1)
        self.assertEqual((name, data.decode("utf-8")), ("camp.json", text))

    def test_import_downloads_the_campaign_and_makes_it_current(self):
        status, text = self.run_merged("quibchl", "export", CAMP)
        form = json.loads(text)
        form["Congrats"][0] = "IMPORTED"
        self.put("edited.json", json.dumps(form).encode())
        expected = self.run_merged("quibchl", "import", "edited.json", "edited.chl")
        runs = self.page.output_runs()
        self.page.upload("json-file", self.path("edited.json"))
        self.assertEqual(self.page.wait_run(runs), expected)
        [(name, data)] = self.page.downloads(1)
        self.assertEqual((name, data), ("edited.chl", self.get("edited.chl")))
        self.assertEqual(self.page.text_of("current"), "edited.chl")
        self.assertEqual(self.page.text_of("message"), "Made edited.chl from edited.json: "
                         "downloaded, and the current campaign.")
        # A JSON file that is not a campaign: quibchl's error, nothing downloaded.
        self.put("broken.json", b"{\"Format\": 1")
        expected = self.run_merged("quibchl", "import", "broken.json", "broken.chl")
        self.assertNotEqual(expected[0], 0)
        runs = self.page.output_runs()
        self.page.upload("json-file", self.path("broken.json"))
        self.assertEqual(self.page.wait_run(runs), expected)
        self.assertEqual(len(self.page.downloads(1)), 1)
        self.assertEqual(self.page.text_of("message"), "")
        self.assertEqual(self.page.text_of("current"), "edited.chl")

    def test_diff_against_another_file(self):
        other = bytearray(self.campaign)
        other[password(7):password(7) + 8] = b"DIFFERS "
        set_slot(other, 2, 49, 2500)
        self.put("other.chl", bytes(other))
        self.page.upload("other-file", self.path("other.chl"))
        self.assert_run("diff", "diff", CAMP, "other.chl")

    def test_report_is_quibchls_page_downloaded_and_shown(self):
        # Written by quibchl into the test's folder under the name the page downloads.
        status, text = self.run_merged("quibchl", "report", CAMP, "camp.html")
        self.assertEqual(status, 0, text)
        self.assertEqual(self.page.run("report"), (status, text))
        [(name, data)] = self.page.downloads(1)
        self.assertEqual((name, data), ("camp.html", self.get("camp.html")))
        # Shown as it is, its own links resolved against its view.
        shown = self.page.eval("document.getElementById('report-view').srcdoc")
        self.assertEqual(shown, data.decode("utf-8").replace(
            "<head>", '<head><base href="about:srcdoc">', 1))
        # Against another campaign picked to compare with: quibchl's --against page.
        other = bytearray(self.campaign)
        set_slot(other, 2, 49, 2500)
        self.put("other.chl", bytes(other))
        self.page.upload("other-file", self.path("other.chl"))
        expected = self.run_merged("quibchl", "report", "--against", "other.chl", CAMP,
                                   "against.html")
        self.assertEqual(self.page.run("report"), expected)
        [_, (name, data)] = self.page.downloads(2)
        self.assertEqual((name, data), ("camp.html", self.get("against.html")))

    FOLLOW_LINK = """(async () => {
        const view = document.getElementById('report-view');
        const frame = view.contentDocument;
        const moved = new Promise((r) => {
          view.contentWindow.addEventListener('hashchange', () => r('moved'));
          view.addEventListener('load', () => r('loaded'));
          setTimeout(() => r('nothing'), 3000);
        });
        frame.querySelector('a[href="#mission-3"]').click();
        const what = await moved;
        const now = view.contentDocument;
        return [what, now.location.href, now.querySelector(':target')?.id ?? null, now.title];
    })()"""

    def test_the_reports_own_links_move_within_it(self):
        for over in ("http", "file"):
            with self.subTest(over=over):
                if over == "file":
                    self.new_page()
                    self.open_site(over="file")
                    self.open_file(CAMP, self.campaign)
                    self.page.press(["'Q'"], settle=False)
                    self.page.wait_view("start")
                status, text = self.page.run("report")
                self.assertEqual(status, 0, text)
                asked = len(self.page.requests())
                what, *where = self.page.eval(self.FOLLOW_LINK)
                self.assertEqual(where, ["about:srcdoc#mission-3", "mission-3",
                                         "Campaign 'camp.chl'"])
                if self.able("srcdoc_hashchange"):
                    self.assertEqual(what, "moved")
                else:   # moved, and no new document loaded
                    self.assertEqual(what, "nothing")
                self.assertEqual(self.page.requests()[asked:], [], "the link loaded something")

    def game(self):
        """A stand-in game: random bytes holding the default campaign where quibpatch puts
        one, so that it looks like the game."""
        exe = patched(random_bytes(EXE_SIZE, 5), bytes(default_campaign()))
        self.put("qbst.exe", exe)
        return exe

    def test_install_into_a_copy_of_the_game_as_quibpatch_would(self):
        exe = self.game()
        dry = self.run_merged("quibchl", "install", "--dry-run", CAMP, "qbst.exe")
        self.page.upload("game-file", self.path("qbst.exe"))
        status, text = self.page.run("install")
        self.assertEqual(status, 0, text)
        self.assertTrue(text.startswith(dry[1]), text)
        [(name, data)] = self.page.downloads(1)
        self.assertEqual(name, "qbst.exe")
        self.assertEqual(self.get("qbst.exe"), exe, "the picked file is never changed")
        self.assertEqual(data, patched(exe, self.campaign))
        status, _ = self.run_merged("quibpatch", CAMP)
        self.assertEqual(status, 0)
        self.assertEqual(data, self.get("qbst.exe"), "not quibpatch's bytes")
        # The line's 'qbst.exe.original' is offered: the game as picked.
        self.page.click("download-original")
        self.assertEqual(self.page.downloads(2)[1], ("qbst.exe.original", exe))

    def test_extract_downloads_the_held_campaign_and_makes_it_current(self):
        self.put("GAME.EXE", patched(random_bytes(EXE_SIZE, 6), self.campaign))
        status, text = self.run_merged("quibchl", "extract", "GAME.EXE", "GAME.chl")
        self.assertEqual(status, 0, text)
        self.page.upload("game-file", self.path("GAME.EXE"))
        self.assertEqual(self.page.run("extract"), (status, text))
        [(name, data)] = self.page.downloads(1)
        self.assertEqual((name, data), ("GAME.chl", self.get("GAME.chl")))
        self.assertEqual(self.page.text_of("current"), "GAME.chl")
        self.assertEqual(self.page.text_of("message"), "Extracted GAME.chl from GAME.EXE: "
                         "downloaded, and the current campaign.")


if __name__ == "__main__":
    web_case.main()
