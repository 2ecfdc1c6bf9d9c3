// The system's Chromium as every browser test and tool starts it, the one place that says so:
// where it is (QUIB_CHROMIUM, else `chromium` on PATH) and its flags (headless, no background
// connections, a new empty profile folder of the caller's; --no-sandbox only as root, where
// Chromium will not start without it). The driver and the page's smoke test require it; the
// Python side (tests/quibtest/page.py, tools/report_picture) runs it as a command:
//   node chromium.cjs PROFILE   prints the command line, [executable, flag...], as JSON; with
//                               no Chromium, the reason on standard error and status 1.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

function executable(file) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

function chromiumPath() {
  const named = process.env.QUIB_CHROMIUM;
  if (named) {
    if (executable(named)) return named;
    throw new Error("QUIB_CHROMIUM names no program: " + named);
  }
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(dir || ".", "chromium");
    if (executable(candidate)) return candidate;
  }
  throw new Error("no chromium on PATH and QUIB_CHROMIUM not set");
}

function chromiumArgs(profile) {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + profile];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return args;
}

module.exports = { chromiumPath, chromiumArgs };

if (require.main === module) {
  if (process.argv.length !== 3) {
    process.stderr.write("usage: node chromium.cjs PROFILE\n");
    process.exit(2);
  }
  try {
    process.stdout.write(JSON.stringify([chromiumPath(), ...chromiumArgs(process.argv[2])]) + "\n");
  } catch (e) {
    process.stderr.write(e.message + "\n");
    process.exit(1);
  }
}
