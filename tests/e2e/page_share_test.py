"""The web edition's share codes against quibchl's: the page's Share button gives the code
quibchl share prints for the same file, as a link to the page (the code alone from file://),
copied where the browser lets the page copy and said where not, and quibchl unshare writes it
back byte for byte; a code quibchl made opens in the page from a link's fragment or the paste
field, byte for byte, offered beside the running editor without touching its edits, and beside
the kept edits after a reload; a cut, mistyped or newer code shows quibchl's own line. Every
test ends with no console error and no request off the local server.

Usage: page_share_test.py QUIBTASK QUIBCHL QUIBPATCH PAGE
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest.campaign import default_campaign, varied_campaign  # noqa: E402
from quibtest.folder import random_bytes  # noqa: E402
from quibtest.key_scripts import EDIT_POINTS  # noqa: E402
from quibtest.layout import CHL_SIZE, set_slot  # noqa: E402
from quibtest.page import file_url  # noqa: E402
from quibtest.system import RUNNER  # noqa: E402
from quibtest import web_case  # noqa: E402
from quibtest.web_case import WebCase, menu_shown  # noqa: E402
from text_screens_test import loaded_file  # noqa: E402

CAMP = "camp.chl"
SHARED = "shared.chl"   # the name a shared campaign opens under
OPEN_SHARED = "Open the shared campaign shared.chl"
OFFERED = '#share-offer[data-state="offered"]:not([hidden])'
REFUSED = '#share-offer[data-state="refused"]:not([hidden])'

# The page's clipboard in each document, replaced before the page's script runs: one that
# records what is written, one that refuses, none at all (as on plain HTTP off this machine).
RECORDING = ("Object.defineProperty(navigator, 'clipboard', {value: {writeText: async (t) => {"
             " window.copied = (window.copied || []).concat([t]); }}})")
REFUSING = ("Object.defineProperty(navigator, 'clipboard', {value: {writeText: async () => {"
            " throw new DOMException('Write permission denied.', 'NotAllowedError'); }}})")
NO_CLIPBOARD = "Object.defineProperty(navigator, 'clipboard', {value: undefined})"

# Base 62, as share codes write numbers.
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def points_edited():
    """The default campaign with mission 1's points stepped up once: 750 + 250."""
    image = default_campaign()
    set_slot(image, 1, 49, 1000)
    return bytes(image)


def of_version(code, version):
    """code with its format's digit set to version and the header's check digit made again, as
    the format says: after "QS", the version, the length (digits of 31 and up continue it),
    then the check, the sum of (i + 1) * value of each character before it, modulo 61."""
    at = 3
    while DIGITS.index(code[at]) >= 31:
        at += 1
    header = code[:2] + DIGITS[version] + code[3:at + 1]
    check = sum((i + 1) * DIGITS.index(c) for i, c in enumerate(header)) % 61
    return header + DIGITS[check] + code[at + 2:]


class ShareCase(WebCase):
    def quibchl_share(self, name):
        status, code = self.run_merged("quibchl", "share", name)
        self.assertEqual(status, 0, code)
        return code.strip()

    def unshare(self, code, name="back.chl"):
        """The campaign quibchl unshare writes from code (given on its standard input, as a
        code of any length can be)."""
        status, said = self.unshare_status(code, name)
        self.assertEqual(status, 0, said)
        return self.get(name)

    def unshare_status(self, code, name):
        """(exit status, what it wrote) of quibchl unshare - name, code on standard input."""
        self.put("code.txt", code.encode())
        with open(self.path("code.txt"), "rb") as given:
            done = subprocess.run([*RUNNER, self.programs["quibchl"], "unshare", "--force", "-",
                                   name], cwd=self.dir, stdin=given, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=self.timeout)
        return done.returncode, done.stdout.decode("utf-8", "replace")

    def at_start_with(self, name, data, over="http"):
        """The page opened, name (holding data) opened in the editor and left with Q: the
        current campaign."""
        self.open_site(over)
        self.open_file(name, data)
        self.page.press(["'Q'"], settle=False)
        self.page.wait_view("start")

    def link(self):
        return self.page.element("share-link")["value"]

    def open_offered(self):
        """Clicks the offer and waits for the editor's menu on the shared campaign."""
        offer = self.page.wait_element(selector=OFFERED)
        self.assertEqual(self.page.text_of("share-open"), OPEN_SHARED)
        self.page.click("share-open")
        self.page.wait_view("editor")
        self.page.wait_for(menu_shown)
        self.assertTrue(self.page.eval("document.getElementById('share-offer').hidden"))
        self.assertEqual(self.page.text_of("current"), SHARED)
        return offer

    def save(self, count):
        """S pressed: the editor ends; the downloads so far, the save the last of them."""
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")
        return self.page.downloads(count)


class ShareButtonTest(ShareCase):
    """The page's code: quibchl's own for the same file, unshared by quibchl byte for byte."""

    def test_the_pages_code_is_quibchls_and_unshares_byte_for_byte(self):
        longer = bytes(varied_campaign(3)) + random_bytes(30209 - CHL_SIZE, 9)
        cases = [
            ("the default campaign", bytes(default_campaign()), "http"),
            ("every mission's options", bytes(varied_campaign(1)), "http"),
            ("another program's file", bytes(loaded_file()), "file"),
            # Up to 30209 bytes: the first 15105 are shared, and quibchl's line says so.
            ("a longer file", longer, "http"),
        ]
        for what, data, over in cases:
            with self.subTest(what, over=over):
                self.new_page()
                self.page = self.browser.page(init=RECORDING)
                self.at_start_with(CAMP, data, over)
                expected = self.run_merged("quibchl", "share", CAMP)
                self.assertEqual(self.page.run("share"), expected)
                code = self.quibchl_share(CAMP).splitlines()[0]
                link = self.link()
                if over == "http":
                    self.assertEqual(link, self.server.url("index.html") + "#" + code)
                else:
                    self.assertEqual(link, code, "from file:// the code alone")
                self.assertEqual(self.page.eval("window.copied"), [link])
                self.assertEqual(self.page.text_of("share-note"),
                                 "The %s is copied: paste it where you share it."
                                 % ("link" if over == "http" else "code"))
                self.assertEqual(self.unshare(link.split("#")[-1]), data[:CHL_SIZE])
                self.page.click("share-copy")   # copied again, from its own button
                self.page.wait_stable()
                self.assertEqual(self.page.eval("window.copied"), [link, link])

    def test_while_editing_the_code_holds_the_campaign_as_edited(self):
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(EDIT_POINTS)
        status, text = self.page.run("share")
        self.assertEqual(status, 0, text)
        self.assertEqual(self.page.view(), "editor")
        self.assertEqual(self.unshare(self.link().split("#")[1]), points_edited())
        # The keys go back to the editor: S saves what was shared.
        [(name, saved)] = self.save(1)
        self.assertEqual((name, saved), (CAMP, points_edited()))

    def test_where_the_browser_does_not_copy_it_says_so_and_selects_the_link(self):
        cases = [
            (REFUSING, "The link is not copied: the browser refused it (Write permission "
                       "denied.). Select it in the field and copy it."),
            (NO_CLIPBOARD, "The link is not copied: this browser gives the page no clipboard "
                           "here. Select it in the field and copy it."),
        ]
        for init, note in cases:
            with self.subTest(note):
                self.new_page()
                self.page = self.browser.page(init=init)
                self.at_start_with(CAMP, points_edited())
                status, text = self.page.run("share")
                self.assertEqual(status, 0, text)
                self.assertEqual(self.page.text_of("share-note"), note)
                self.assertEqual(self.page.eval("document.activeElement.id"), "share-link")
                self.assertEqual(self.page.eval(
                    "(e => e.value.slice(e.selectionStart, e.selectionEnd))"
                    "(document.getElementById('share-link'))"), self.link())
                self.assertEqual(self.unshare(self.link().split("#")[1]), points_edited())

    def test_without_a_campaign_nothing_is_shared(self):
        self.open_site()
        self.assertEqual(self.page.run("share"), (1, "Open, create or extract a campaign first.\n"))
        self.assertTrue(self.page.eval("document.getElementById('share-made').hidden"))


class OfferTest(ShareCase):
    """quibchl's code opened in the page: the offer, byte for byte, never over unsaved edits."""

    def test_quibchls_code_opens_byte_for_byte_from_a_link_or_pasted(self):
        cases = [
            ("the link's fragment", "http", "fragment"),
            ("the link's fragment", "file", "fragment"),
            ("the code pasted", "file", "code"),
            ("the link pasted", "http", "link"),
        ]
        for n, (what, over, how) in enumerate(cases):
            with self.subTest(what, over=over):
                self.new_page()
                data = bytes(varied_campaign(10 + n))
                self.put("made.chl", data)
                code = self.quibchl_share("made.chl")
                page = (self.server.url("index.html") if over == "http"
                        else file_url(self.page_folder, "index.html"))
                if how == "fragment":
                    self.page.open(page + "#" + code)
                else:
                    self.page.open(page)
                    self.page.eval("document.getElementById('share-paste').value = %r"
                                   % (page + "#" + code if how == "link" else code))
                    self.page.click("share-paste-open")
                self.open_offered()
                [(name, saved)] = self.save(1)
                self.assertEqual((name, saved), (SHARED, data))

    def test_a_link_opened_beside_unsaved_edits_waits_for_the_editor_to_end(self):
        data = bytes(loaded_file())
        self.put("made.chl", data)
        code = self.quibchl_share("made.chl")
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(EDIT_POINTS)
        before = self.page.state()
        # The link opened in the same tab: the address changes only after its '#'.
        self.page.eval("location.hash = %r" % code)
        self.page.wait_element(selector=OFFERED)
        self.assertEqual(self.page.text_of("share-open"), OPEN_SHARED)
        self.assertTrue(self.page.eval("document.getElementById('share-open').disabled"))
        self.assertIn("opens once you leave the editor", self.page.text_of("share-offer-note"))
        self.page.click("share-open")
        self.assertEqual(self.page.view(), "editor")
        self.assertEqual(self.page.state(), before, "the editor is never interrupted")
        self.assertEqual(self.page.text_of("current"), CAMP)
        # The editor's own edits saved as ever; then the offer opens.
        [(name, saved)] = self.save(1)
        self.assertEqual((name, saved), (CAMP, points_edited()))
        self.assertFalse(self.page.eval("document.getElementById('share-open').disabled"))
        self.assertEqual(self.page.text_of("share-offer-note"), "")
        self.open_offered()
        [_, (name, saved)] = self.save(2)
        self.assertEqual((name, saved), (SHARED, data))

    def test_a_link_opened_over_kept_edits_keeps_them(self):
        data = bytes(varied_campaign(4))
        self.put("made.chl", data)
        code = self.quibchl_share("made.chl")
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        self.page.press(EDIT_POINTS)
        self.page.eval("location.hash = %r" % code)
        self.page.wait_element(selector=OFFERED)
        self.page.reload()   # the link opened anew: the unsaved edits are kept meanwhile
        self.page.wait_view("start")
        kept = '.open-kept[data-name="camp.chl"]'
        self.page.wait_element(selector=kept)
        self.open_offered()
        [(name, saved)] = self.save(1)
        self.assertEqual((name, saved), (SHARED, data))
        # The kept edits are still there, and are still the edits.
        self.page.wait_element(selector=kept)
        self.page.click(selector=kept)
        self.page.wait_view("editor")
        self.page.wait_for(menu_shown)
        [_, (name, saved)] = self.save(2)
        self.assertEqual((name, saved), (CAMP, points_edited()))

    def test_a_bad_code_shows_quibchls_line_and_offers_nothing(self):
        self.put("made.chl", bytes(varied_campaign(5)))
        code = self.quibchl_share("made.chl")
        changed = code[:20] + ("A" if code[20] != "A" else "B") + code[21:]
        cases = [
            # (what, the code, how the page gets it, over, a word of the line by hand)
            ("cut", code[:-4], "fragment", "http", "is cut"),
            ("cut in its header", code[:3], "paste", "file", "is cut"),
            ("mistyped", changed, "fragment", "file", "is mistyped"),
            ("of a newer format", of_version(code, 2), "fragment", "http", "of format 2"),
            ("no code", "hello", "paste", "http", "no share code"),
            ("a character no code holds", code[:10] + "%21" + code[10:], "fragment", "http",
             "no letter or digit"),
        ]
        for what, bad, how, over, word in cases:
            with self.subTest(what, over=over):
                self.new_page()
                page = (self.server.url("index.html") if over == "http"
                        else file_url(self.page_folder, "index.html"))
                if how == "fragment":
                    self.page.open(page + "#" + bad)
                else:
                    self.page.open(page)
                    self.page.eval("document.getElementById('share-paste').value = %r" % bad)
                    self.page.click("share-paste-open")
                self.page.wait_element(selector=REFUSED)
                status, said = self.unshare_status(bad.replace("%21", "!"), "never.chl")
                self.assertNotEqual(status, 0)
                self.assertIn(word, said)
                self.assertEqual(self.page.text_of("share-refused"), said.strip())
                self.assertTrue(self.page.eval("document.getElementById('share-open').hidden"))
                self.assertEqual(self.page.view(), "start")
                self.assertFalse(os.path.exists(self.path("never.chl")))


if __name__ == "__main__":
    web_case.main()
