// The browser engines the page's tests run in, the one table that says so: for each, how its
// driver reaches it, the programs it needs (and where they are found), and what that driver can
// do. The driver (driver.mjs) answers its ready line with the engine's entry; the Python side
// (tests/quibtest/page.py) skips a step an engine's driver cannot do with the reason given here.
//   node engines.cjs ENGINE   prints {"engine", "can", "cannot"} as JSON; where a program the
//                             engine needs is missing, the reason on standard error, status 1.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const chromium = require("./chromium.cjs");

// What a driver may be able to do, each worded as the end of "the driver cannot ...".
const CAPABILITIES = {
  console: "report console messages and uncaught errors from the page's start (only after its load)",
  requests: "report each request and each failed one (only what the page's resource timing lists)",
  init: "run a script in each document before the page's own",
  leave_dialog: "report the leave dialog a reload or a navigation raises (WebDriver accepts it unseen)",
  file_requests: "report the requests of a page opened from file://",
  pdf: "print a page to PDF",
  pdf_named_links: "print links to a page's anchors by name (it writes a page and a position)",
  full_page_screenshot: "take a screenshot of the whole page (only of the window)",
  tab_keys: "type into a second tab (MiniBrowser's second window never answers key actions)",
  dot_download_names: "receive a download named . or .. (WebKit drops it unwritten)",
  srcdoc_hashchange: "see a link's move within a srcdoc frame as a hashchange (WebKit fires none)",
  cdp: "send a DevTools protocol command (the app's manifest and installability, network " +
       "emulation, a key event of a code and key a US keyboard never pairs)",
};

const ALL = Object.keys(CAPABILITIES);

const ENGINES = {
  // Headless Chromium over the DevTools protocol (puppeteer-core).
  chromium: { protocol: "cdp", can: ALL, leaveText: "" },
  // Headless Firefox ESR over WebDriver BiDi (puppeteer-core): downloads land in a folder of
  // each page's own and are found there; a repeated name becomes NAME(1).EXT on disk.
  firefox: { protocol: "bidi",
             can: ALL.filter((c) => !["file_requests", "pdf_named_links", "cdp"].includes(c)),
             leaveText: "This page is asking you to confirm that you want to leave \u2014 " +
                        "information you\u2019ve entered may not be saved." },
  // WebKitGTK's MiniBrowser under a virtual X server, over classic W3C WebDriver
  // (WebKitWebDriver; webdriver.mjs is its client): one session a page, downloads into the
  // driver's own HOME; requests are what the documents' resource timing lists.
  webkit: { protocol: "webdriver", can: ["file_requests"] },
};

function executable(file) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

// The first of names found on PATH, or the program env names (which must exist).
function program(env, names) {
  const named = process.env[env];
  if (named) {
    if (executable(named)) return named;
    throw new Error(env + " names no program: " + named);
  }
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir || ".", name);
      if (executable(candidate)) return candidate;
    }
  }
  throw new Error("no " + names.join(" or ") + " on PATH and " + env + " not set");
}

// The programs an engine runs: {browser} or, for WebKit, {driver, xvfb}. Throws with the reason
// where one is missing.
function programs(engine) {
  switch (engine) {
    case "chromium":
      return { browser: chromium.chromiumPath() };
    case "firefox":
      return { browser: program("QUIB_FIREFOX", ["firefox-esr", "firefox"]) };
    case "webkit":
      // WebKitWebDriver starts its own MiniBrowser (Debian's webkit2gtk-driver brings both).
      return { driver: program("QUIB_WEBKIT_DRIVER", ["WebKitWebDriver"]),
               xvfb: program("QUIB_XVFB", ["Xvfb"]) };
    default:
      throw new Error("no engine " + JSON.stringify(engine) + " (one of " +
                      Object.keys(ENGINES).join(", ") + ")");
  }
}

// The engine's entry: its name, protocol, leave text, and can/cannot (capability -> reason).
function describe(engine) {
  const entry = ENGINES[engine];
  if (!entry) programs(engine);   // throws: no such engine
  const cannot = {};
  for (const name of ALL) {
    if (!entry.can.includes(name)) cannot[name] = engine + ": the driver cannot " + CAPABILITIES[name];
  }
  return { engine, protocol: entry.protocol, can: entry.can, cannot,
           leave_text: entry.leaveText ?? null };
}

module.exports = { ENGINES, CAPABILITIES, programs, describe };

if (require.main === module) {
  if (process.argv.length !== 3) {
    process.stderr.write("usage: node engines.cjs ENGINE\n");
    process.exit(2);
  }
  try {
    programs(process.argv[2]);
    process.stdout.write(JSON.stringify(describe(process.argv[2])) + "\n");
  } catch (e) {
    process.stderr.write(e.message + "\n");
    process.exit(1);
  }
}
