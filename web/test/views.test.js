// The start view's words for a kept record: what it is, when it was kept, how it differs, and
// whether it is open in another tab; a report as its view shows it.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { views } = require("./load").load("files", "console", "kept_edits", "modules", "views");

test("a kept record's words", () => {
  const from = new Uint8Array([1, 2, 3]);
  const unsaved = { name: "camp.chl", state: "unsaved", time: 0, bytes: new Uint8Array([1, 9, 3]), from };
  const [what, about] = views.keptWords(unsaved, false);
  assert.equal(what, "Unsaved edits of camp.chl kept: open them");
  assert.match(about, /^kept .+; 1 byte differs from the file opened$/);
  assert.match(views.keptWords(unsaved, true)[1], /; open in another tab$/);
  const saved = Object.assign({}, unsaved, { state: "saved" });
  assert.equal(views.keptWords(saved, false)[0], "camp.chl saved: download it again");
});

test("a report in its view resolves its own links against itself", () => {
  const base = '<base href="about:srcdoc">';
  const cases = [
    ["<!DOCTYPE html><html><head><title>t</title>", "<!DOCTYPE html><html><head>" + base + "<title>t</title>"],
    ['<HEAD lang="en"><a href="#mission-3">', '<HEAD lang="en">' + base + '<a href="#mission-3">'],
    ["<header>no head</header>", base + "<header>no head</header>"],
    ["", base],
  ];
  for (const [html, framed] of cases) assert.equal(views.reportInFrame(html), framed, html);
});
