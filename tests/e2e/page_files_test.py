"""The browser edition's files against the command line: a save downloaded as the bytes
quibtask writes, a wrong-size file refused with quibtask's own words, a new campaign under a
name, the install into a stand-in game against quibpatch's bytes, every toolbox button against
quibchl's output for the same files, unsaved edits kept over a reload and opened again, the
page from file://, and the version. Every test ends with no console error and no request off
the local server.

Usage: page_files_test.py QUIBTASK QUIBCHL QUIBPATCH SITE
"""

import json
import os
import sys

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
        for size in (0, 100, 15104, 30210, 40000):   # 30209 is the most the editor takes
            with self.subTest(size=size):
                name = "short%d.chl" % size
                self.put(name, random_bytes(size, size))
                status, said = self.run_merged("quibtask", name)
                self.assertNotEqual(status, 0)
                self.new_page()
                self.open_site()
                self.page.upload("campaign-file", self.path(name))
                found = self.page.wait_element(selector="#message:not(:empty)")
                self.assertEqual(found["text"].strip(), said.strip())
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
        # A JSON file that is not a campaign: quibchl's error, nothing downloaded.
        self.put("broken.json", b"{\"Format\": 1")
        expected = self.run_merged("quibchl", "import", "broken.json", "broken.chl")
        self.assertNotEqual(expected[0], 0)
        runs = self.page.output_runs()
        self.page.upload("json-file", self.path("broken.json"))
        self.assertEqual(self.page.wait_run(runs), expected)
        self.assertEqual(len(self.page.downloads(1)), 1)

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
        shown = self.page.eval(
            "document.getElementById('report-view').srcdoc.length")
        self.assertEqual(shown, len(data.decode("utf-8")))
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

    def test_extract_downloads_the_held_campaign_and_makes_it_current(self):
        self.put("GAME.EXE", patched(random_bytes(EXE_SIZE, 6), self.campaign))
        status, text = self.run_merged("quibchl", "extract", "GAME.EXE", "GAME.chl")
        self.assertEqual(status, 0, text)
        self.page.upload("game-file", self.path("GAME.EXE"))
        self.assertEqual(self.page.run("extract"), (status, text))
        [(name, data)] = self.page.downloads(1)
        self.assertEqual((name, data), ("GAME.chl", self.get("GAME.chl")))
        self.assertEqual(self.page.text_of("current"), "GAME.chl")


if __name__ == "__main__":
    web_case.main()
