// Names and bytes on the page: the name a picked file runs under, the word that reaches a
// program, folders for a second file of a name, extensions, base64 and differences.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { files } = require("./load").load("files");

test("a picked name runs under itself where a module can take it, else under the page's own", () => {
  const cases = [
    ["camp.chl", "camp.chl"], ["-final.chl", "-final.chl"], ["--help", "--help"],
    ["report", "report"], [" lead.chl", "lead.chl"], ["tail.chl\t", "tail.chl"],
    ["a/b.chl", "a_b.chl"], ["..", files.OWN_NAME], [".", files.OWN_NAME], ["   ", files.OWN_NAME],
    ["", files.OWN_NAME], ["é.chl", "é.chl"],
  ];
  for (const [picked, run] of cases) assert.equal(files.runName(picked), run, JSON.stringify(picked));
});

test("a name reaches a program as a file, never as an option", () => {
  const cases = [
    ["camp.chl", "camp.chl"], ["-", "./-"], ["-h", "./-h"], ["--version", "./--version"],
    ["--force.chl", "./--force.chl"], ["a-b.chl", "a-b.chl"],
  ];
  for (const [name, word] of cases) assert.equal(files.argument(name), word, name);
});

test("a second file of a name goes into a folder no name takes", () => {
  assert.equal(files.freeFolder("other", ["camp.chl"]), "other");
  assert.equal(files.freeFolder("other", ["other", "x"]), "other-2");
  assert.equal(files.freeFolder("report", ["report", "report-2"]), "report-3");
});

test("names and extensions", () => {
  assert.equal(files.baseName("camp.chl"), "camp");
  assert.equal(files.baseName("a.b.chl"), "a.b");
  assert.equal(files.baseName(".chl"), ".chl");
  assert.equal(files.withExtension("fresh", ".chl"), "fresh.chl");
  assert.equal(files.withExtension("FRESH.CHL", ".chl"), "FRESH.CHL");
});

test("bytes survive base64, and differences are counted", () => {
  const bytes = new Uint8Array(20000);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = (i * 7) & 0xff;
  assert.deepEqual(files.fromBase64(files.toBase64(bytes)), bytes);
  const other = bytes.slice();
  other[3] ^= 1;
  other[19999] ^= 1;
  assert.equal(files.bytesDiffering(bytes, other), 2);
  assert.equal(files.bytesDiffering(bytes, bytes.subarray(0, 19990)), 10);
  assert.ok(files.sameBytes(bytes, bytes.slice()));
  assert.ok(!files.sameBytes(bytes, other));
});
