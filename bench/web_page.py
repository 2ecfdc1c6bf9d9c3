#!/usr/bin/env python3
"""What the web edition costs in each browser engine (Chromium, Firefox, WebKit: the tests'
own, quibtest.page), side by side in one run of one browser against one local server
(127.0.0.1), engine after engine:

  - load: a blank page's load event (when it fires) next to the page's, and the page's first
    drawn editor screen (#new clicked at the load event, the first drawn screen of the editor view;
    the editor's start runs inside that event's dispatch, so the event's end would count it
    as load), all measured
    inside the page from the start of its navigation (median and worst of RUNS fresh pages),
    and the first screen's median against 3 times the blank page's; the probe is put first in
    each page's <head> by the server (WebKit's driver runs no script before the page's);
  - keys: from a keydown to the drawn screen's DOM update (#screen's data-frames changed), measured
    inside the page (performance.now() in a capturing keydown listener and a MutationObserver,
    both installed before the page's own script) over KEYS real keyboard events, Up on the
    mission change, each waited for: median, 99th percentile and worst, against 2 ms and one
    frame at 60 Hz (16.7 ms);
  - bytes: what the page loads over HTTP, raw and gzip -9, against the 300 KB budget: up to
    its first editor screen, and all of it once the toolbox has run too (check); the same for
    the page opened from file://.

Prints figures; it is no test.

Usage: web_page.py PAGE [KEYS] [RUNS] [--engine ENGINE]...
       PAGE: the built page (build-web/page); each --engine (chromium, firefox, webkit) in
       turn, by default every one installed
"""

import gzip
import os
import statistics
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from quibtest.page import ENGINES, Browser, StaticServer, file_url, missing  # noqa: E402

BUDGET = 300 * 1000  # bytes, gzip -9, everything the page loads
LOAD_RATIO = 3.0     # the first editor screen within this many times the blank page's load
KEY_MEDIAN_MS = 2.0  # a key to its redrawn screen
KEY_WORST_MS = 16.7  # one frame of the display at 60 Hz

# Installed in each document before the page's scripts: the first editor drawn screen's time, and per
# key the time from its keydown to the next data-frames change.
PROBE = r"""
(() => {
  const probe = window.__probe = { keys: [], firstFrame: null, pending: null };
  window.addEventListener('keydown', () => { probe.pending = performance.now(); }, true);
  new MutationObserver((records) => {
    if (!records.some((r) => r.attributeName === 'data-frames')) return;
    const now = performance.now();
    if (probe.firstFrame === null && document.body && document.body.dataset.view === 'editor')
      probe.firstFrame = now;
    if (probe.pending !== null) { probe.keys.push(now - probe.pending); probe.pending = null; }
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-frames'] });
  if (window.__probeStart) {
    window.addEventListener('load', () => {
      const start = document.getElementById('new');
      if (start) start.click();
    });
  }
})();
"""
START_AT_LOAD = "window.__probeStart = true;\n"
BLANK = "<!DOCTYPE html><html><head><meta charset=utf-8><title>blank</title>" \
        "<link rel=icon href='data:,'></head><body></body></html>"


def spread(values):
    values = sorted(values)
    return "median %7.2f ms   worst %7.2f ms" % (statistics.median(values), values[-1])


def load_event(page):
    return page.eval("performance.getEntriesByType('navigation')[0].loadEventStart")


def first_screen(page):
    page.wait_view("editor", timeout=20)
    page.wait_for(lambda screen: any(screen), timeout=20)
    return page.eval("window.__probe.firstFrame")


def sizes(paths):
    raw = packed = 0
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        raw += len(data)
        packed += len(gzip.compress(data, 9))
    return raw, packed


def local_files(urls, prefix, root):
    """The files under root that the URLs starting with prefix name, each once."""
    out = []
    for url in urls:
        if not url.startswith(prefix):
            continue
        name = urllib.parse.unquote(urllib.parse.urlparse(url).path)[len(
            urllib.parse.urlparse(prefix).path):]
        path = os.path.join(root, name or "index.html")
        if os.path.isfile(path) and path not in out:
            out.append(path)
    return out


def main():
    args = sys.argv[1:]
    engines = []
    while "--engine" in args:
        at = args.index("--engine")
        engines.append(args[at + 1] if at + 1 < len(args) else "")
        del args[at:at + 2]
    if not args:
        sys.exit(__doc__)
    page_folder = os.path.abspath(args[0])
    keys = int(args[1]) if len(args) > 1 else 1000
    runs = int(args[2]) if len(args) > 2 else 15
    for engine in engines or ENGINES:
        why = missing(engine)
        if why:
            if engines:
                sys.exit(why)
            print("%s: not measured: %s\n" % (engine, why))
            continue
        bench(engine, page_folder, keys, runs)
        print()


def verdict(ok):
    return "within" if ok else "OVER"


def bench(engine, page_folder, keys, runs):
    with tempfile.TemporaryDirectory(prefix="quib-web-bench-") as root, \
            Browser(engine) as browser:
        # One server for both pages: the blank one beside a link to the page.
        with open(os.path.join(root, "blank.html"), "w") as f:
            f.write(BLANK)
        os.symlink(page_folder, os.path.join(root, "page_folder"))
        with StaticServer(root, head_script=PROBE) as server, \
                StaticServer(root, head_script=START_AT_LOAD + PROBE) as starting:
            print("%s %s, %s, %d runs, %d keys" % (engine, browser.version, server.origin,
                                                   runs, keys))
            blank, loads, screens = [], [], []
            for _ in range(runs):
                page = browser.page()
                page.open(server.url("blank.html"))
                blank.append(load_event(page))
                page = browser.page()
                page.open(starting.url("page_folder/index.html"))
                loads.append(load_event(page))
                screens.append(first_screen(page))
            print("load, blank page:           " + spread(blank))
            print("load, the page:             " + spread(loads))
            print("first editor screen:        " + spread(screens) + "   (from navigation)")
            ratio = statistics.median(screens) / max(statistics.median(blank), 0.001)
            print("first screen / blank load:  %.1fx (medians %.1f / %.1f ms): %s %.0fx"
                  % (ratio, statistics.median(screens), statistics.median(blank),
                     verdict(ratio <= LOAD_RATIO), LOAD_RATIO))

            until_screen = len(page.requests())
            page.press(["'6'"])
            page.eval("window.__probe.keys = []")
            for _ in range(keys):
                page.press(["Up"])
            times = page.eval("window.__probe.keys")
            times.sort()
            print("key to screen (%d keys):     %s   p99 %.2f ms"
                  % (len(times), spread(times), times[int(len(times) * 0.99) - 1]))
            print("key budget:                 median %s %.1f ms, worst %s %.1f ms"
                  % (verdict(statistics.median(times) < KEY_MEDIAN_MS), KEY_MEDIAN_MS,
                     verdict(times[-1] < KEY_WORST_MS), KEY_WORST_MS))
            page.press(["Enter"])
            use_toolbox(page)
            report_bytes("over HTTP", page.requests(), until_screen, starting.url("page_folder/"),
                         page_folder)

        if browser.cannot("init"):
            print("from file://: not measured (%s)" % browser.cannot("init"))
            return
        page = browser.page(init=START_AT_LOAD + PROBE)
        page.open(file_url(page_folder, "index.html"))
        first = first_screen(page)
        until_screen = len(page.requests())
        use_toolbox(page)
        if not browser.cannot("file_requests"):
            report_bytes("from file://", page.requests(), until_screen, file_url(page_folder), page_folder)
        print("from file://, first editor screen: %.1f ms (one run)" % first)


def use_toolbox(page):
    """Back on the start view, the toolbox run once (check), so that what it loads counts."""
    page.press(["'q'"], settle=False)
    page.wait_view("start")
    if page.element("check")["exists"]:
        page.run("check", timeout=20)


def report_bytes(how, requests, until_screen, prefix, page_folder):
    first = local_files(requests[:until_screen], prefix, page_folder)
    every = local_files(requests, prefix, page_folder)
    for label, files in (("to the first screen", first), ("with the toolbox", every)):
        raw, packed = sizes(files)
        against = ""
        if prefix.startswith("http"):   # the budget is what a visit downloads
            against = ": %s the %d-byte budget" % ("within" if packed <= BUDGET else "OVER",
                                                   BUDGET)
        print("%s, %s: %d files, %d bytes, gzip -9 %d bytes%s"
              % (how, label, len(files), raw, packed, against))
    for path in every:
        one_raw, one_packed = sizes([path])
        print("    %-24s %9d  gzip %8d" % (os.path.relpath(path, page_folder), one_raw, one_packed))


if __name__ == "__main__":
    main()
