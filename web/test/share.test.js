// Share links and fragments on the page: the link a code makes from each kind of address, the
// code a fragment or a pasted text carries, the offer while the editor runs or not, and the
// copy where the browser lets the page copy and where it does not.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { share } = require("./load").load("files", "share");

const CODE = "QS1A0b9Zz";

test("the link is the page's address with the code after #; from file:// the code alone", () => {
  const cases = [
    ["http://127.0.0.1:8000/index.html", "http://127.0.0.1:8000/index.html#" + CODE],
    ["https://example.org/quib/", "https://example.org/quib/#" + CODE],
    // The address's own fragment (a code opened before) gives way to the new one.
    ["https://example.org/quib/index.html#QS1old", "https://example.org/quib/index.html#" + CODE],
    ["https://example.org/quib/#", "https://example.org/quib/#" + CODE],
    ["https://example.org/quib/?lang=en#x", "https://example.org/quib/?lang=en#" + CODE],
    ["file:///home/me/page_folder/index.html", CODE],
    ["file:///C:/page_folder/index.html#QS1old", CODE],
  ];
  for (const [href, link] of cases) assert.equal(share.linkOf(href, CODE), link, href);
});

test("a fragment carries its text, escapes undone and ends trimmed", () => {
  const cases = [
    ["", ""], ["#", ""], ["#%20", ""],
    ["#" + CODE, CODE],
    // A chat client's blanks and line breaks, escaped in the address: the module ignores them.
    ["#QS1A0%20b9%0AZz", "QS1A0 b9\nZz"],
    ["#%20" + CODE + "%0A", CODE],
    // A stray '%' stays, for the module to refuse.
    ["#QS1%zz", "QS1%zz"],
    // Not a code: passed on all the same; the module says what it is not.
    ["#top", "top"],
  ];
  for (const [hash, code] of cases) assert.equal(share.codeOfFragment(hash), code, hash);
});

test("a pasted link gives its fragment, a pasted code itself", () => {
  const cases = [
    [CODE, CODE], ["  " + CODE + "\n", CODE],
    ["https://example.org/quib/#" + CODE, CODE],
    ["http://127.0.0.1:8000/index.html#%20" + CODE, CODE],
    ["https://example.org/quib/#", ""], ["", ""], ["   ", ""],
  ];
  for (const [pasted, code] of cases) assert.equal(share.codeOfPasted(pasted), code, pasted);
});

test("the offer opens the campaign under its name only while no editor runs", () => {
  const idle = share.offerOf(share.SHARED_NAME, false);
  assert.equal(share.SHARED_NAME, "shared.chl");
  assert.deepEqual(idle, { words: "Open the shared campaign shared.chl", enabled: true, note: "" });
  const waiting = share.offerOf(share.SHARED_NAME, true);
  assert.equal(waiting.words, idle.words);
  assert.equal(waiting.enabled, false);
  assert.match(waiting.note, /opens once you leave the editor/);
});

test("the copy: copied where the clipboard takes it, the reason said where not", async () => {
  const written = [];
  const taking = { clipboard: { writeText: async (text) => { written.push(text); } } };
  assert.equal(await share.copy(taking, "https://example.org/#" + CODE), "");
  assert.deepEqual(written, ["https://example.org/#" + CODE]);
  assert.equal(share.copiedWords("link", ""), "The link is copied: paste it where you share it.");

  const refusing = {
    clipboard: { writeText: async () => { throw new Error("Document is not focused."); } },
  };
  const cases = [
    [refusing, "the browser refused it (Document is not focused.)"],
    [{}, "this browser gives the page no clipboard here"],   // plain http: no clipboard at all
    [{ clipboard: {} }, "this browser gives the page no clipboard here"],
    [undefined, "this browser gives the page no clipboard here"],
  ];
  for (const [navigator, reason] of cases) assert.equal(await share.copy(navigator, CODE), reason);
  assert.equal(share.copiedWords("code", "this browser gives the page no clipboard here"),
               "The code is not copied: this browser gives the page no clipboard here. " +
               "Select it in the field and copy it.");
});
