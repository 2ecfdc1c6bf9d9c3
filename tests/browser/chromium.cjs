// The system's Chromium as every browser test starts it: where it is (QUIB_CHROMIUM, else
// `chromium` on PATH) and its flags (headless, no background connections, a profile folder of
// the caller's; --no-sandbox only as root, where Chromium will not start without it).
"use strict";
const fs = require("node:fs");
const path = require("node:path");

function chromiumPath() {
  if (process.env.QUIB_CHROMIUM) return process.env.QUIB_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(dir || ".", "chromium");
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch { /* next */ }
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
