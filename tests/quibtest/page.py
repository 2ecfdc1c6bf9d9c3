"""The web edition's page for end-to-end tests: a browser run by the browser driver
(tests/web/driver.mjs, under node), a page in it, and a local server for the page.

    shared_browser()                     the process's one Browser, closed at its exit
    with Browser() as browser:          one driver and one browser of the engine QUIB_BROWSER
                                         names (chromium, the default, firefox or webkit;
                                         ENGINES); Chromium starts in ~0.5 s, Firefox ~1.5 s
        page = browser.page(init=None)   a fresh page in a fresh context: its own storage,
                                         downloads and logs (the previous page is closed);
                                         init: a script run in each document before the page's
        tab = browser.tab()              a second page (a tab) in that context: the same
                                         storage, locks, downloads and logs; tab.close()
        page.open(url)

What each engine's driver can do is tests/web/engines.cjs's table: browser.engine,
browser.cannot(capability) (None, or the reason, naming the engine and what its driver cannot
do), browser.need(capability) (raises unittest.SkipTest with that reason); able(test, capability)
(False, after a skipped subtest saying why, where the step it guards cannot run). A verb that needs
what the engine's driver cannot do skips the test that way by itself: page(init=...) (init),
page.pdf() (pdf), page.screenshot() (full_page_screenshot), page.cdp() (cdp). Where the driver sees no console
(console) or request events (requests), log() gives what it can see instead (engines.cjs).

The key-script API is Terminal's (tests/quibtest/terminal.py), so a key script runs on both:

        page.screen()            -> the 25 rows of #screen, trailing blanks dropped
        page.text()              -> the same joined by '\\n'
        page.cursor()            -> (column, row) from data-col and data-row, counted from 1
        page.state()             -> (screen(), cursor()) in one look
        page.wait_stable()       -> the screen once the page has run what the last key started
                                    (a frame of the browser and a task after it; no sleeping)
        page.wait_change(before) -> waits, by data-frames, until the screen (or, for a
                                    (screen, cursor) pair, either) differs from before
        page.wait_for(predicate) -> waits, by data-frames, until predicate(screen) holds
        page.send_text("1P")     -> literal characters as key presses
        page.send_key("Up")      -> one tmux key name (Up Down Left Right PageUp PageDown Home
                                    End IC DC BSpace Enter Escape Tab F1..F12, M-x for Alt+x)
        page.press(keys, settle=True) -> each item a name or 'quoted text'; with settle, each
                                    key (each character of a text) waits for data-frames to
                                    pass the count it had before it: every key the editor
                                    handles draws a screen, and then for a frame of the browser
                                    and a task after it. Returns the screen.

The page's own verbs:

        page.draws(), page.view()                 data-frames; body's data-view
        page.wait_view(view)                       until data-view is view
        page.upload(id, path), page.click(id=... or selector=...)
        page.element(id=... or selector=...)       -> {"exists", "text", "attributes", "value"}
        page.text_of(id)                           an element's textContent
        page.wait_element(id=... or selector=..., attr=None, above=0)
                                                   until it exists (and attr > above)
        page.run(button_id)                        clicks it and waits for #output's data-runs
                                                   to grow -> (data-status as int, text)
        page.wait_run(runs), page.output_runs()    the same after another action; data-runs
        page.output()                              #output as it stands: (status, text)
        page.downloads(count)                      waits for count completed downloads
                                                   -> [(name, bytes)] in the order they began
        page.reload()
        page.log()                                 console_errors, requests, failed, dialogs
        page.console_errors(), page.requests()     what the page logged and asked for so far
        page.foreign_requests(allowed_origin)      requests to anything but that origin,
                                                   file://, blob: and data:, and every
                                                   failed one
        page.eval(expression), page.screenshot(path), page.pdf(path, format="A4")
        page.cdp(method, **params)                 a DevTools protocol command on the page
                                                   (Chromium's alone)
        page.viewport(width, height)               the viewport resized, in CSS pixels

A touch device (Chromium's device emulation over CDP, before page.open):

        page.emulate(width, height, mobile=True, touch=True)   the viewport, touch on or off
        page.touch_typing = True             press() then types as a touch device with no
                                             keyboard: literal text through Input.insertText
                                             (the on-screen keyboard's field focused first by
                                             a tap on #keyboard), every other key a tap on the
                                             page's on-screen key for it (TOUCH_KEYS)
        page.keyboard_up()                   that field focused (by that tap, if it is not)

    StaticServer(folder, head_script=None)  a context manager: the folder over HTTP on
                             127.0.0.1 on a free port (the standard library's server in a
                             thread; .wasm as application/wasm); .origin, .url(name="");
                             head_script: a script put first in each .html's <head> (what
                             init does, for an engine whose driver has no init)
    file_url(folder, name="")  the file:// URL of a name in the folder

All waits raise TimeoutError with the last screen in the message; a driver error is a
PageError. The driver needs node, the engine's programs (engines.cjs: chromium or
QUIB_CHROMIUM; firefox-esr; WebKitWebDriver and Xvfb) and tests/web/node_modules;
missing(engine=None) says which is absent, for a suite that skips. chromium_command(profile)
is the command line of Chromium itself, for a caller that starts it without the driver.
"""

import atexit
import functools
import http.server
import io
import json
import os
import pathlib
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
WEB_FOLDER = os.path.join(HERE, "..", "web")
DRIVER = os.path.join(WEB_FOLDER, "driver.mjs")
WAIT_MS = 10000      # the driver's bound on one wait
RUN_WAIT = 30.0      # a toolbox run's bound, s: its module compiled at its first use, on a loaded machine
ENGINES = ("chromium", "firefox", "webkit")   # as tests/web/engines.cjs lists them
ANSWER_SLACK = 10.0  # seconds past a command's own bound before the driver counts as hung


class PageError(RuntimeError):
    pass


def chromium_command(profile):
    """The command line that starts the system's Chromium on profile, a new empty folder:
    [executable, flag...], as tests/web/chromium.cjs (the one place that says where Chromium
    is and how every browser test starts it) gives it. Raises PageError with the reason where
    there is no Chromium, or no node to ask."""
    if shutil.which("node") is None:
        raise PageError("node is not installed")
    asked = subprocess.run(["node", os.path.join(WEB_FOLDER, "chromium.cjs"), profile],
                           capture_output=True, text=True, encoding="utf-8")
    if asked.returncode != 0:
        raise PageError(asked.stderr.strip() or "chromium.cjs failed")
    return json.loads(asked.stdout)


def engine_named(engine=None):
    """The engine a browser is started in: engine, else QUIB_BROWSER, else chromium."""
    return engine or os.environ.get("QUIB_BROWSER") or "chromium"


def missing(engine=None):
    """What the driver lacks on this machine for the engine (a reason text), or None."""
    engine = engine_named(engine)
    if shutil.which("node") is None:
        return "node is not installed"
    asked = subprocess.run(["node", os.path.join(WEB_FOLDER, "engines.cjs"), engine],
                           capture_output=True, text=True, encoding="utf-8")
    if asked.returncode != 0:
        return "%s: %s" % (engine, asked.stderr.strip() or "engines.cjs failed")
    if not os.path.isdir(os.path.join(WEB_FOLDER, "node_modules", "puppeteer-core")):
        return "the browser driver is not installed (tools/setup --tests)"
    return None


class Browser:
    def __init__(self, engine=None):
        self.engine = engine_named(engine)
        self._stderr = tempfile.TemporaryFile()
        # The browser's profile and the downloads: removed by close(), the driver killed or not.
        self._scratch = tempfile.mkdtemp(prefix="quib-web-")
        self._process = subprocess.Popen(
            ["node", DRIVER, "--engine", self.engine, "--scratch", self._scratch], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=self._stderr, cwd=WEB_FOLDER, text=True, encoding="utf-8")
        self._buffer = ""
        ready = self._answer(40.0)
        if "error" in ready:
            self.close()
            raise PageError(ready["error"])
        self.version = ready.get("version")
        self._browser_pids = ready.get("pids") or []
        self._cannot = ready.get("cannot") or {}
        self.leave_text = ready.get("leave_text")
        self._page = None

    def cannot(self, capability):
        """None where the engine's driver can do capability (engines.cjs), else the reason."""
        return self._cannot.get(capability)

    def need(self, capability):
        """Skips the running test (unittest.SkipTest) where the driver cannot do capability."""
        reason = self.cannot(capability)
        if reason:
            raise unittest.SkipTest(reason)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _answer(self, seconds):
        deadline = time.monotonic() + seconds
        out = self._process.stdout
        while "\n" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([out], [], [], left)[0]:
                self._kill()
                raise TimeoutError("the browser driver gave no answer within %.0f s" % seconds)
            chunk = os.read(out.fileno(), 1 << 16).decode("utf-8")
            if not chunk:
                self._stderr.seek(0)
                err = self._stderr.read().decode("utf-8", "replace")
                raise PageError("the browser driver ended: " + err.strip()[-2000:])
            self._buffer += chunk
        line, self._buffer = self._buffer.split("\n", 1)
        return json.loads(line)

    def command(self, cmd, timeout_ms=WAIT_MS, **fields):
        """One driver command; its answer (a dict) or PageError with the driver's message."""
        if self._process is None:
            raise PageError("the browser is closed")
        self._process.stdin.write(json.dumps(dict(fields, cmd=cmd, timeout=timeout_ms)) + "\n")
        self._process.stdin.flush()
        answer = self._answer(timeout_ms / 1000 + ANSWER_SLACK)
        if "error" in answer:
            raise PageError("%s: %s" % (cmd, answer["error"]))
        return answer

    def page(self, init=None):
        """A fresh page; init, a script, runs in each of its documents before the page's."""
        if init:
            self.need("init")
        # A new browser, for WebKit's driver, which a busy machine starts slowly.
        self.command("page", timeout_ms=30000, **({"init": init} if init else {}))
        self._page = Page(self)
        return self._page

    def tab(self):
        """A second page in the last page's context; from now each names its tab."""
        if self._page is None:
            raise PageError("no page to open a tab beside")
        answer = self.command("tab")
        if self._page._tab is None:
            self._page._tab = 0
        return Page(self, tab=answer["tab"])

    def _kill(self):
        """The driver killed, and the browser it started (which also ends by itself once its
        pipe to the driver closes)."""
        if self._process is not None and self._process.poll() is None:
            self._process.kill()
            self._process.wait()
        for pid in getattr(self, "_browser_pids", []):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        self._browser_pids = []

    def close(self):
        if self._process is None:
            return
        try:
            if self._process.poll() is None:
                self.command("close")
                self._process.wait(timeout=10)
                self._browser_pids = []
        except (PageError, TimeoutError, OSError, subprocess.TimeoutExpired):
            self._kill()
        for stream in (self._process.stdin, self._process.stdout, self._stderr):
            stream.close()
        self._process = None
        shutil.rmtree(self._scratch, ignore_errors=True)


def able(test, capability):
    """Whether test.browser's driver can do capability; where it cannot, a skipped subtest of
    test says why (the engine and what its driver cannot do), and the test goes on: a step it
    guards is left out, the rest runs."""
    reason = test.browser.cannot(capability)
    if reason:
        with test.subTest(step=capability):
            test.skipTest(reason)
    return reason is None


_shared = {}


def shared_browser(engine=None):
    """One Browser of the engine for the whole process, started on first use and closed at its
    exit: the test classes of a suite's run share it (each test takes a fresh page, its own
    context), so that a shard starts its browser once however many classes it runs."""
    engine = engine_named(engine)
    browser = _shared.get(engine)
    if browser is None or browser._process is None:
        browser = _shared[engine] = Browser(engine)
        atexit.register(browser.close)
    return browser


def _rows(screen):
    return [row.rstrip() for row in (screen.get("rows") or [])]


def _quoted(key):
    return len(key) >= 2 and key[0] == key[-1] == "'"


# The page's on-screen key (its data-key) for each key name press() takes, on a touch device.
TOUCH_KEYS = dict({"Up": "Up", "Down": "Down", "Left": "Left", "Right": "Right",
                   "PageUp": "PgUp", "PageDown": "PgDn", "Home": "Home", "End": "End",
                   "IC": "Ins", "DC": "Del", "BSpace": "Backspace", "Enter": "Enter",
                   "Escape": "Esc", "M-n": "M-n", "M-m": "M-m", "M-b": "M-b"},
                  **{"F%d" % n: "F%d" % n for n in range(1, 11)})


class Page:
    key_timeout = 5.0   # seconds press() waits for a key's frame, as Terminal waits for a change

    def __init__(self, browser, tab=None):
        self._browser = browser
        self._tab = tab   # None while the page is its context's only one
        self.touch_typing = False

    def _cmd(self, cmd, **fields):
        if self._tab is not None:
            fields["tab"] = self._tab
        return self._browser.command(cmd, **fields)

    # -- looking ------------------------------------------------------------------------------

    def _raw(self):
        return self._cmd("screen")["screen"]

    def screen(self):
        return _rows(self._raw())

    def text(self):
        return "\n".join(self.screen())

    def cursor(self):
        raw = self._raw()
        return raw["col"], raw["row"]

    def state(self):
        """(screen(), cursor()) read at once."""
        return self._state(self._raw())

    def draws(self):
        return self._raw()["draws"]

    def view(self):
        return self._raw()["view"]

    @staticmethod
    def _state(raw):
        return _rows(raw), (raw["col"], raw["row"])

    def _until(self, done, what, timeout):
        """Waits frame by frame until done(raw screen) holds."""
        deadline = time.monotonic() + timeout
        raw = self._raw()
        while not done(raw):
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("%s:\n%s" % (what, "\n".join(_rows(raw))))
            try:
                raw = self._cmd("wait_draws", timeout_ms=int(left * 1000) + 1,
                                above=raw["draws"] if raw["draws"] is not None else -1)["screen"]
            except PageError:
                raw = self._raw()
                if not done(raw):
                    raise TimeoutError("%s:\n%s" % (what, "\n".join(_rows(raw)))) from None
        return raw

    def wait_stable(self, timeout=5.0):
        self.eval("new Promise(r => requestAnimationFrame(() => setTimeout(r, 0)))",
                  timeout=timeout)
        return self.screen()

    def wait_change(self, before, timeout=5.0):
        def changed(raw):
            now = self._state(raw)
            return now != before if isinstance(before, tuple) else now[0] != before
        return _rows(self._until(changed, "screen did not change", timeout))

    def wait_for(self, predicate, timeout=5.0):
        return _rows(self._until(lambda raw: raw["rows"] is not None and
                                 predicate(_rows(raw)), "screen never matched", timeout))

    def wait_view(self, view, timeout=5.0):
        try:
            self.wait_element(selector='body[data-view="%s"]' % view, timeout=timeout)
        except PageError:
            raise TimeoutError("the view never became %r (it is %r):\n%s"
                               % (view, self.view(), self.text())) from None
        return self.screen()

    # -- typing -------------------------------------------------------------------------------

    def send_text(self, text):
        self._cmd("keys", keys=[{"text": text}])

    def send_key(self, name):
        self._cmd("keys", keys=[name])

    def press(self, keys, settle=True):
        """Sends keys one by one (a key in quotes is literal text, each character a key); with
        settle, each waits for the drawn screen it draws. Returns the screen."""
        items = []
        for key in keys:
            if _quoted(key):
                items += [{"insert" if self.touch_typing else "text": c} for c in key[1:-1]]
            elif self.touch_typing:
                if key not in TOUCH_KEYS:
                    raise PageError("no on-screen key for %s" % key)
                items.append({"tap": 'button.key[data-key="%s"]' % TOUCH_KEYS[key]})
            else:
                items.append(key)
        if not items:
            return self.screen()
        if any("insert" in item for item in items if isinstance(item, dict)):
            self.keyboard_up()
        try:
            return _rows(self._cmd("keys", keys=items, wait=settle,
                                   timeout_ms=int(self.key_timeout * 1000))["screen"])
        except PageError as e:
            if settle and "never passed" in str(e):
                raise TimeoutError(str(e)) from None
            raise

    # -- a touch device -----------------------------------------------------------------------

    def emulate(self, width, height, mobile=True, touch=True):
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=3 if mobile else 1, mobile=mobile)
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=touch,
                 **({"maxTouchPoints": 5} if touch else {}))

    def cdp(self, method, **params):
        """A DevTools protocol command's result (skips the test where the driver has none)."""
        self._browser.need("cdp")
        return self._cmd("cdp", method=method, params=params)["result"]

    def keyboard_up(self):
        """The on-screen keyboard's field focused, by a tap on the page's button for it."""
        focused = "document.activeElement && document.activeElement.id"
        if self.eval(focused) != "type-in":
            # Tapped where the button stands once the page has fitted its view (in a frame of
            # its own): a tap where it stood before lands elsewhere.
            where = "JSON.stringify(document.getElementById('keyboard').getBoundingClientRect())"
            deadline = time.monotonic() + 5
            last = None
            while time.monotonic() < deadline:
                now = self.eval(where)
                if now == last:
                    break
                last = now
                time.sleep(0.05)
            self._cmd("keys", keys=[{"tap": "#keyboard"}])
            if self.eval(focused) != "type-in":
                raise PageError("a tap on #keyboard focused no #type-in")

    # -- the page's own verbs -----------------------------------------------------------------

    def open(self, url):
        self._cmd("open", url=url)

    def reload(self):
        self._cmd("reload")

    def upload(self, element_id, path):
        self._cmd("upload", id=element_id, path=os.path.abspath(path))

    def click(self, element_id=None, selector=None):
        self._cmd("click", **_where(element_id, selector))

    def element(self, element_id=None, selector=None):
        answer = self._cmd("element", **_where(element_id, selector))
        answer.pop("ok", None)
        return answer

    def text_of(self, element_id):
        found = self.element(element_id)
        if not found["exists"]:
            raise PageError("no element #%s" % element_id)
        return found["text"]

    def text_of_selector(self, selector):
        """The textContent of the first element selector finds."""
        found = self.element(selector=selector)
        if not found["exists"]:
            raise PageError("no element %s" % selector)
        return found["text"]

    def wait_element(self, element_id=None, selector=None, attr=None, above=0, timeout=5.0):
        answer = self._cmd("wait_for", timeout_ms=int(timeout * 1000), attr=attr, above=above,
                           **_where(element_id, selector))
        answer.pop("ok", None)
        return answer

    def run(self, button_id, timeout=RUN_WAIT):
        """Clicks a toolbox button and waits for its run: (exit status, #output's text)."""
        runs = int(self.element("output")["attributes"].get("data-runs", "0"))
        self.click(button_id)
        return self.wait_run(runs, timeout)

    def wait_run(self, runs_before, timeout=RUN_WAIT):
        found = self.wait_element("output", attr="data-runs", above=runs_before,
                                  timeout=timeout)
        return int(found["attributes"].get("data-status", "-1")), found["text"]

    def output(self):
        """#output now: (data-status as int, its text)."""
        found = self.element("output")
        return int(found["attributes"].get("data-status", "-1")), found["text"]

    def output_runs(self):
        return int(self.element("output")["attributes"].get("data-runs", "0"))

    def downloads(self, count, timeout=10.0):
        """[(name, bytes)] of the first count downloads, once each has completed."""
        found = self._cmd("downloads", timeout_ms=int(timeout * 1000), count=count)
        result = []
        for d in found["downloads"]:
            if d["state"] != "completed":
                raise PageError("download of %s %s" % (d["name"], d["state"]))
            with open(d["path"], "rb") as f:
                result.append((d["name"], f.read()))
        return result

    def log(self):
        return self._cmd("log")

    def console_errors(self):
        return self.log()["console_errors"]

    def requests(self):
        return self.log()["requests"]

    def foreign_requests(self, allowed_origin=None):
        """The requests to anything but allowed_origin ("http://127.0.0.1:PORT"), file://,
        blob: and data:, and every request that failed."""
        log = self.log()
        def local(url):
            if url.startswith(("file://", "blob:", "data:", "about:")):
                return True
            return allowed_origin is not None and (url == allowed_origin or
                                                   url.startswith(allowed_origin + "/"))
        return ([u for u in log["requests"] if not local(u)] +
                ["failed: %s (%s)" % (f["url"], f["reason"]) for f in log["failed"]])

    def eval(self, expression, timeout=10.0):
        return self._cmd("eval", timeout_ms=int(timeout * 1000), expression=expression)["value"]

    def screenshot(self, path):
        """A PNG of the whole page (skips the test where the driver takes only the window)."""
        self._browser.need("full_page_screenshot")
        self._cmd("screenshot", path=os.path.abspath(path))

    def pdf(self, path, format="A4"):
        """The page printed to PDF (skips the test where the driver cannot print)."""
        self._browser.need("pdf")
        self._cmd("pdf", path=os.path.abspath(path), format=format)

    def viewport(self, width, height):
        self._cmd("viewport", width=width, height=height)

    def close(self):
        """Closes this tab (a page of browser.tab(), or the first once a tab is open)."""
        self._browser.command("tab_close", tab=self._tab if self._tab is not None else 0)


def _where(element_id, selector):
    if (element_id is None) == (selector is None):
        raise ValueError("name the element by id or by selector")
    return {"id": element_id} if element_id is not None else {"selector": selector}


class _Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".mjs": "text/javascript"})
    head_script = None

    def log_message(self, *args):
        pass

    def send_head(self):
        """An .html file with head_script put first in its <head>, where one is given."""
        path = self.translate_path(self.path)
        if self.head_script is None or not path.endswith(".html") or not os.path.isfile(path):
            return super().send_head()
        with open(path, "rb") as f:
            body = f.read()
        tag = b"<script>" + self.head_script.encode("utf-8") + b"</script>"
        at = body.find(b"<head>")
        body = body[:at + 6] + tag + body[at + 6:] if at >= 0 else tag + body
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return io.BytesIO(body)

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class StaticServer:
    """A folder over HTTP on 127.0.0.1 on a free port, served from a thread."""

    def __init__(self, folder, head_script=None):
        handler = functools.partial(type("Handler", (_Handler,), {"head_script": head_script}),
                                    directory=os.path.abspath(folder))
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self._server.daemon_threads = True
        self.origin = "http://127.0.0.1:%d" % self._server.server_address[1]
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def url(self, name=""):
        return self.origin + "/" + name

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self._server is not None:
            self._server.shutdown()
            self._server.server_close()
            self._thread.join()
            self._server = None


def file_url(folder, name=""):
    return pathlib.Path(os.path.abspath(folder)).as_uri() + "/" + name
