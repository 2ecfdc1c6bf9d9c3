"""The web edition on other devices and with the user's own file: the screen fitted to
laptop windows, tablets and phones (whole cells, the cursor on its cell, nothing cut off; a
phone held upright pans and is asked to turn); every walk of the shared key scripts typed as a
touch device with no keyboard types it (the on-screen keyboard's text through CDP's
Input.insertText, taps on the page's keys) at 390x844 and 768x1024, compared cell for cell with
the terminal editor; an input method's keydown is no key; a campaign of any name opens and
downloads under it; and S written back to the file opened through the File System Access API,
on files of the origin-private file system (a picker of the test's own gives them): the saved
copy kept until the write has succeeded, a failed write, a changed file and a refused
permission said and nothing lost, kept edits written back to their file after a reload, and
where the browser has no such API, S downloading under the file's name, said before the save.

Usage: page_devices_test.py QUIBTASK QUIBCHL QUIBPATCH PAGE
"""

import base64
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quibtest.campaign import default_campaign  # noqa: E402
from quibtest.key_scripts import EDIT_POINTS, SCRIPTS  # noqa: E402
from quibtest.layout import set_slot  # noqa: E402
from quibtest import web_case  # noqa: E402
from quibtest.web_case import WebCase, menu_shown  # noqa: E402
from page_screens_test import STARTS  # noqa: E402
from text_screens_test import loaded_file  # noqa: E402

CAMP = "camp.chl"

# The screen's geometry as drawn: a cell's width from the first row's text, where the rows,
# the cursor and the rows of keys are, in the window's coordinates.
GEOMETRY = """(() => {
  const root = document.documentElement, screen = document.getElementById('screen');
  const range = document.createRange();
  range.selectNodeContents(screen.children[0]);
  const text = range.getBoundingClientRect();
  const rows = Array.from(screen.children, (r) => r.getBoundingClientRect());
  const cursor = document.getElementById('cursor').getBoundingClientRect();
  const box = document.getElementById('terminal').getBoundingClientRect();
  const keys = ['keys', 'touch-keys'].map((id) => document.getElementById(id))
      .filter((e) => e.getClientRects().length > 0).map((e) => e.getBoundingClientRect());
  return { width: root.clientWidth, height: innerHeight, pageWidth: root.scrollWidth,
           cell: text.width / 80, left: text.left, right: text.right, top: rows[0].top,
           row: rows[0].height, bottom: rows[24].bottom, box: [box.left, box.right],
           col: Number(screen.dataset.col), line: Number(screen.dataset.row),
           cursor: [cursor.left, cursor.top],
           keys: keys.map((k) => [k.top, k.bottom]),
           turn: !document.getElementById('turn-note').hidden };
})()"""

# Windows of laptops as a browser leaves them (1280x720 leaves 1280x633, and so on) and of
# tablets and phones held sideways.
LAPTOPS = [(1280, 633), (1366, 657), (1440, 789), (1536, 730), (1920, 969)]
SIDEWAYS = [(640, 360), (844, 390), (768, 1024), (1024, 768), (820, 1180)]


def points_edited():
    image = default_campaign()
    set_slot(image, 1, 49, 1000)
    return bytes(image)


class FitTest(WebCase):
    def geometry(self):
        self.page.wait_stable()
        return self.page.eval(GEOMETRY)

    def assert_cells(self, g, where):
        """Whole cells of 8 px or more, every row the same height, the cursor on its cell."""
        self.assertGreaterEqual(g["cell"], 7.99, where)
        self.assertAlmostEqual(g["cell"], round(g["cell"]), delta=0.01, msg=where)
        self.assertAlmostEqual(g["bottom"] - g["top"], 25 * g["row"], delta=0.5, msg=where)
        self.assertAlmostEqual(g["cursor"][0], g["left"] + (g["col"] - 1) * g["cell"],
                               delta=0.5, msg=where)
        self.assertAlmostEqual(g["cursor"][1], g["top"] + (g["line"] - 1) * g["row"],
                               delta=0.5, msg=where)

    def assert_whole_width(self, g, where):
        self.assertGreaterEqual(g["left"], -0.5, where)
        self.assertLessEqual(g["right"], g["width"] + 0.5, where)
        self.assertLessEqual(g["pageWidth"], g["width"], where + ": the page scrolls sideways")
        self.assertFalse(g["turn"], where)

    def test_laptop_windows_show_the_whole_screen_and_the_keys_without_scrolling(self):
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        cells = []
        for width, height in LAPTOPS + [LAPTOPS[0]]:    # and back: a window made smaller
            self.page.emulate(width, height, mobile=False, touch=False)
            where = "%dx%d" % (width, height)
            g = self.geometry()
            self.assert_cells(g, where)
            self.assert_whole_width(g, where)
            self.assertGreaterEqual(g["top"], 0, where)
            self.assertLessEqual(g["bottom"], height, where + ": rows below the fold")
            for top, bottom in g["keys"]:
                self.assertLessEqual(bottom, height, where + ": the keys below the fold")
                self.assertGreaterEqual(top, g["bottom"], where + ": the keys over the screen")
            cells.append(g["cell"])
        self.assertEqual(cells[0], cells[-1])
        self.assertGreater(max(cells), min(cells), "the screen does not scale")
        # The prompt and its cursor on a screen of its own after the resizes.
        self.page.press(["'9'"])
        self.assert_cells(self.geometry(), "after a key")

    def test_tablets_and_phones_sideways_show_the_whole_width(self):
        for width, height in SIDEWAYS:
            where = "%dx%d" % (width, height)
            self.new_page()
            self.page.emulate(width, height)
            self.open_site()
            self.open_file(CAMP, bytes(default_campaign()))
            g = self.geometry()
            self.assert_cells(g, where)
            self.assert_whole_width(g, where)
            self.assertEqual(len(g["keys"]), 2, where + ": no row of touch keys")
            if height >= 1000:    # a tablet upright: the screen and both rows of keys in sight
                self.assertLessEqual(g["bottom"], height, where)
                for top, bottom in g["keys"]:
                    self.assertLessEqual(bottom, height, where + ": the keys below the fold")
                    self.assertGreaterEqual(top, g["bottom"], where + ": keys over the screen")

    def test_a_phone_upright_pans_the_screen_keeps_the_cursor_in_sight_and_asks_to_turn(self):
        self.page.emulate(390, 844)
        self.open_site()
        viewport = self.page.element(selector='meta[name="viewport"]')["attributes"]["content"]
        self.assertNotIn("user-scalable", viewport)    # pinching zooms
        self.assertNotIn("maximum-scale", viewport)
        self.open_file(CAMP, bytes(default_campaign()))
        g = self.geometry()
        self.assertTrue(g["turn"], "no word to turn the device")
        self.assertEqual(self.page.text_of("turn-note").split(),
                         "Turn the device sideways to see the whole screen; until then, pan "
                         "the screen with a finger, and pinch to zoom.".split())
        self.assertLessEqual(g["pageWidth"], 390, "the page itself is wider than the phone")
        self.assertAlmostEqual(g["cell"], 8, delta=0.01)
        self.assert_cells(g, "390x844")
        # A field at column 30 and its text typed to column 60: the box follows the cursor.
        for keys in (["'1'", "'9'"], ["'a line of thirty characters ok'"]):
            self.page.press(keys)
            g = self.geometry()
            self.assert_cells(g, "after %s" % keys)
            self.assertGreaterEqual(g["cursor"][0], g["box"][0], "the cursor left of the box")
            self.assertLessEqual(g["cursor"][0] + g["cell"], g["box"][1] + 0.5,
                                 "the cursor right of the box")
        self.assertEqual(g["col"], 60)
        # Turned sideways: the whole screen, no word to turn.
        self.page.emulate(844, 390)
        g = self.geometry()
        self.assert_cells(g, "844x390")
        self.assert_whole_width(g, "844x390")


class TouchTest(WebCase):
    """A touch device with no keyboard: the on-screen keyboard's text (the keyboard brought up
    by the page's button, or by a tap on the screen) arrives through Input.insertText, every
    other key is a tap on the page's row of keys."""

    def start_touch(self, width, height, name=CAMP, data=None):
        self.page.emulate(width, height)
        self.page.touch_typing = True
        self.open_site()
        self.open_file(name, bytes(default_campaign()) if data is None else data)

    def walk(self, size, name):
        start = bytes(STARTS.get(name, loaded_file)())
        self.start_touch(*size, data=start)
        term = self.start_terminal(CAMP)
        self.type_both(term, SCRIPTS[name], "%dx%d %s" % (size + (name,)))
        self.save_both(term, CAMP)

    def test_an_input_methods_keydown_is_no_key(self):
        # An on-screen keyboard's keydown comes with keyCode 229, its character as input.
        self.start_touch(390, 844)
        term = self.start_terminal(CAMP)
        self.type_both(term, ["'1'", "'9'"], "to the mission text")
        self.page.eval("document.getElementById('type-in').blur()")
        # A tap on the screen where it shows (the tap on the Keyboard button scrolled to it).
        self.page.eval("document.getElementById('screen').scrollIntoView({block: 'start'})")
        self.page.cdp("Input.dispatchTouchEvent", type="touchStart",
                      touchPoints=[{"x": 200, "y": self.page.eval(
                          "document.getElementById('screen').getBoundingClientRect().top + 40")}])
        self.page.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        # The tap's click comes after the touch's end: waited for, within a bound.
        deadline = time.monotonic() + 5
        while (self.page.eval("document.activeElement.id") != "type-in"
               and time.monotonic() < deadline):
            time.sleep(0.05)
        self.assertEqual(self.page.eval("document.activeElement.id"), "type-in",
                         "a tap on the screen brings no keyboard up")
        draws = self.page.draws()
        for kind in ("rawKeyDown", "keyUp"):
            self.page.cdp("Input.dispatchKeyEvent", type=kind, windowsVirtualKeyCode=229,
                          key="a", code="KeyA")
        self.page.wait_stable()
        self.assertEqual(self.page.draws(), draws, "the keydown reached the screen")
        self.type_both(term, ["'a'", "Enter"], "the character as input")

    def test_a_campaign_of_any_name_opens_and_downloads_under_it(self):
        self.page.emulate(390, 844)
        self.open_site()
        self.assertNotIn("accept", self.page.element("campaign-file")["attributes"])
        for number, name in enumerate(["camp", "Camp 2.CHL", "camp.chl.bin"], 1):
            self.put(name, bytes(default_campaign()))
            self.page.upload("campaign-file", self.path(name))
            self.page.wait_view("editor")
            self.page.wait_for(menu_shown)
            self.page.touch_typing = True
            self.page.press(["'S'"], settle=False)
            self.page.touch_typing = False
            self.page.wait_view("start")
            self.assertEqual(self.page.downloads(number)[-1],
                             (name, bytes(default_campaign())))


for _size in ((390, 844), (768, 1024)):
    for _name in SCRIPTS:
        setattr(TouchTest, "test_%dx%d_%s" % (_size + (_name,)),
                lambda self, s=_size, n=_name: self.walk(s, n))


# Before the page's scripts: a file picker that gives the origin-private file system's file
# named in the flags (sessionStorage "quibtest.fs", so that they last over a reload), and
# writes and permissions that fail, wait or are refused as the flags say.
FILE_SYSTEM = """(() => {
  const flags = () => JSON.parse(sessionStorage.getItem('quibtest.fs') || '{}');
  window.showOpenFilePicker = async () => {
    if (flags().cancel) throw new DOMException('The user aborted a request.', 'AbortError');
    return [await (await navigator.storage.getDirectory()).getFileHandle(flags().name)];
  };
  const create = FileSystemFileHandle.prototype.createWritable;
  FileSystemFileHandle.prototype.createWritable = async function (...args) {
    if (flags().fail) throw new DOMException(flags().fail, 'NoModificationAllowedError');
    if (flags().hold) await new Promise((resolve) => { window.quibtestRelease = resolve; });
    return create.apply(this, args);
  };
  const query = FileSystemHandle.prototype.queryPermission;
  FileSystemHandle.prototype.queryPermission = function (...args) {
    return flags().deny ? Promise.resolve('prompt') : query.apply(this, args);
  };
  const request = FileSystemHandle.prototype.requestPermission;
  FileSystemHandle.prototype.requestPermission = function (...args) {
    return flags().deny ? Promise.resolve('denied') : request.apply(this, args);
  };
})();"""

PUT = """(async ([name, data]) => {
  const file = await (await navigator.storage.getDirectory()).getFileHandle(name, {create: true});
  const writable = await file.createWritable();
  await writable.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
  await writable.close();
  return true;
})(%s)"""

GET = """(async (name) => {
  const file = await (await navigator.storage.getDirectory()).getFileHandle(name);
  const bytes = new Uint8Array(await (await file.getFile()).arrayBuffer());
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
})(%s)"""

WRITES_BACK = "S writes camp.chl back to the file you opened."
WRITTEN = "camp.chl saved: written back to the file you opened."


def not_written(why):
    return ("camp.chl saved, but not written back to the file you opened: %s. The saved copy "
            "stays in this browser: write it back or download it from the list." % why)


class SaveBackTest(WebCase):
    def setUp(self):
        super().setUp()
        self.page = self.browser.page(init=FILE_SYSTEM)
        self.open_site()

    def flags(self, **flags):
        self.page.eval("sessionStorage.setItem('quibtest.fs', %s)"
                       % json.dumps(json.dumps(dict(flags, name=CAMP))))

    def put_file(self, data):
        self.page.eval(PUT % json.dumps([CAMP, base64.b64encode(data).decode()]))

    def file(self):
        return base64.b64decode(self.page.eval(GET % json.dumps(CAMP)))

    def wait_message(self, text, timeout=5.0):
        deadline = time.monotonic() + timeout
        while self.page.text_of("message") != text:
            if time.monotonic() > deadline:
                self.fail("the message is %r, not %r" % (self.page.text_of("message"), text))
            time.sleep(0.02)

    def open_picked(self, flags=None):
        self.flags(**(flags or {}))
        self.page.click("campaign-file")
        self.page.wait_view("editor")
        self.page.wait_for(menu_shown)

    def save(self):
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")

    def kept(self, kind):
        return self.page.element(selector='.%s[data-name="%s"]' % (kind, CAMP))["exists"]

    def assert_nothing_kept(self):
        self.assertEqual(self.page.eval("document.querySelectorAll('#kept li').length"), 0)
        self.assertEqual(self.page.eval("Object.keys(localStorage).filter("
                                        "(k) => k.startsWith('quibtask.run:')).length"), 0)

    def test_s_writes_the_file_back_and_keeps_the_saved_copy_until_then(self):
        self.put_file(bytes(default_campaign()))
        self.flags(cancel=True)                 # a cancelled picker opens nothing, says nothing
        self.page.click("campaign-file")
        self.page.wait_stable()
        self.assertEqual((self.page.view(), self.page.text_of("message")), ("start", ""))
        self.open_picked({"hold": True})
        self.assertEqual(self.page.text_of("save-note"), WRITES_BACK)
        self.page.press(EDIT_POINTS)
        self.save()
        # While the write waits, the saved copy is kept and the file is as it was.
        self.page.wait_element(selector='.download-kept[data-name="%s"]' % CAMP)
        self.assertEqual(self.file(), bytes(default_campaign()))
        self.page.eval("window.quibtestRelease()")
        self.wait_message(WRITTEN)
        self.assertEqual(self.file(), points_edited())
        self.assertEqual(self.page.downloads(0), [], "a download beside the write")
        self.assert_nothing_kept()
        self.assertEqual(self.page.text_of("current"), CAMP)

    def test_a_failed_write_keeps_the_saved_copy_says_why_and_writes_it_back_on_request(self):
        self.put_file(bytes(default_campaign()))
        self.open_picked({"fail": "The disk is full."})
        self.page.press(EDIT_POINTS)
        self.save()
        self.wait_message(not_written("The disk is full"))
        self.assertEqual(self.file(), bytes(default_campaign()))
        self.page.click(selector='.download-kept[data-name="%s"]' % CAMP)
        self.assertEqual(self.page.downloads(1), [(CAMP, points_edited())])
        self.flags()
        self.page.click(selector='.write-kept[data-name="%s"]' % CAMP)
        self.wait_message(WRITTEN)
        self.assertEqual(self.file(), points_edited())
        self.assert_nothing_kept()

    def test_a_file_changed_since_it_was_opened_is_not_written_over(self):
        self.put_file(bytes(default_campaign()))
        self.open_picked()
        self.page.press(EDIT_POINTS)
        other = bytes(loaded_file())
        self.put_file(other)
        self.save()
        self.wait_message(not_written("it changed since it was opened, and is left as it is"))
        self.assertEqual(self.file(), other)
        self.assertTrue(self.kept("download-kept"))

    def test_a_refused_permission_downloads_under_the_name_and_says_so_first(self):
        self.put_file(bytes(default_campaign()))
        self.open_picked({"deny": True})
        self.assertEqual(self.page.text_of("save-note"),
                         "S downloads camp.chl: the browser did not let the page write to the "
                         "file you opened (permission refused), which stays as it was.")
        self.page.press(EDIT_POINTS)
        self.save()
        self.assertEqual(self.page.downloads(1), [(CAMP, points_edited())])
        self.assertEqual(self.file(), bytes(default_campaign()))

    def test_kept_edits_are_written_back_to_their_file_after_a_reload(self):
        self.put_file(bytes(default_campaign()))
        self.open_picked()
        self.page.press(EDIT_POINTS)
        self.page.reload()
        self.page.wait_view("start")
        self.page.wait_element(selector='.open-kept[data-name="%s"]' % CAMP).get("exists")
        self.page.click(selector='.open-kept[data-name="%s"]' % CAMP)
        self.page.wait_view("editor")
        self.page.wait_for(menu_shown)
        self.assertEqual(self.page.text_of("save-note"), WRITES_BACK)
        self.save()
        self.wait_message(WRITTEN)
        self.assertEqual(self.file(), points_edited())
        self.assert_nothing_kept()

    def test_a_saved_copy_is_written_back_to_its_file_after_a_reload(self):
        self.put_file(bytes(default_campaign()))
        self.open_picked({"fail": "The disk is full."})
        self.page.press(EDIT_POINTS)
        self.save()
        self.wait_message(not_written("The disk is full"))
        self.flags()
        self.page.reload()
        self.page.wait_view("start")
        self.page.wait_element(selector='.write-kept[data-name="%s"]' % CAMP)
        self.page.click(selector='.write-kept[data-name="%s"]' % CAMP)
        self.wait_message(WRITTEN)
        self.assertEqual(self.file(), points_edited())
        self.assert_nothing_kept()


class NoFileSystemTest(WebCase):
    def test_without_the_api_s_downloads_under_the_name_and_says_so_first(self):
        self.page = self.browser.page(init="delete window.showOpenFilePicker;")
        self.open_site()
        self.open_file(CAMP, bytes(default_campaign()))
        self.assertEqual(self.page.text_of("save-note"),
                         "S downloads camp.chl under its name: the browser gave the page no "
                         "way to write to the file you opened, which stays as it was.")
        self.page.press(EDIT_POINTS)
        self.page.press(["'S'"], settle=False)
        self.page.wait_view("start")
        self.assertEqual(self.page.downloads(1), [(CAMP, points_edited())])
        self.page.click("new")
        self.page.wait_view("editor")
        self.assertEqual(self.page.text_of("save-note"),
                         "S downloads camp.chl: a new campaign has no file to write back to.")


if __name__ == "__main__":
    web_case.main()
