// The page's keys against the packing the browser's console unpacks (console/page_keys.h):
// expected numbers written out by hand from the layout (virtual key 0..7, character 8..23,
// Alt 24, Ctrl 25, Shift 26) and the Windows virtual-key codes.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const quib = require("./load").load("files", "console");
const { keyOfEvent, keyOfName, frameRows } = quib.console;

const ALT = 1 << 24, CTRL = 1 << 25, SHIFT = 1 << 26;
const event = (fields) => Object.assign(
    { keyCode: 0, code: "", key: "", altKey: false, ctrlKey: false, shiftKey: false }, fields);

test("keydowns pack as the console takes them", () => {
  const cases = [
    ["a letter", { keyCode: 65, code: "KeyA", key: "a" }, 65 | (97 << 8)],
    ["a capital", { keyCode: 65, code: "KeyA", key: "A", shiftKey: true }, 65 | (65 << 8) | SHIFT],
    ["Enter", { keyCode: 13, code: "Enter", key: "Enter" }, 13],
    ["Up", { keyCode: 38, code: "ArrowUp", key: "ArrowUp" }, 38],
    ["F10", { keyCode: 121, code: "F10", key: "F10" }, 121],
    ["Alt+N", { keyCode: 78, code: "KeyN", key: "n", altKey: true }, 78 | (110 << 8) | ALT],
    // A Mac's Option+N composes a dead key: the letter comes from code.
    ["Option+N", { keyCode: 229, code: "KeyN", key: "Dead", altKey: true }, 78 | ALT],
    ["Alt+1 by place", { keyCode: 0, code: "Digit1", key: "¡", altKey: true }, 49 | (0xa1 << 8) | ALT],
    ["Ctrl+A types 1", { keyCode: 65, code: "KeyA", key: "a", ctrlKey: true }, 65 | (1 << 8) | CTRL],
    ["Ctrl+1 types nothing", { keyCode: 49, code: "Digit1", key: "1", ctrlKey: true }, 49 | CTRL],
  ];
  for (const [what, fields, packed] of cases) {
    assert.equal(keyOfEvent(event(fields)), packed, what);
  }
});

test("an input method's keydowns are no key: their characters come as input events", () => {
  const cases = [
    ["an on-screen keyboard's letter", { keyCode: 229, code: "", key: "Unidentified" }],
    ["its Backspace", { keyCode: 229, code: "", key: "Process" }],
    ["a composition's letter", { keyCode: 65, code: "KeyA", key: "a", isComposing: true }],
    ["Alt with no letter's place", { keyCode: 229, code: "Comma", key: "Dead", altKey: true }],
  ];
  for (const [what, fields] of cases) assert.equal(keyOfEvent(event(fields)), null, what);
  assert.equal(keyOfEvent(event({ keyCode: 229, code: "KeyM", key: "Dead", altKey: true,
                                  isComposing: true })), 77 | ALT, "Option+M composing");
});

test("the on-screen keys' names", () => {
  const cases = [
    ["Esc", 27], ["PgUp", 33], ["PgDn", 34], ["End", 35], ["Home", 36], ["Ins", 45], ["Del", 46],
    ["F1", 112], ["F10", 121], ["M-n", 78 | (110 << 8) | ALT], ["M-b", 66 | (98 << 8) | ALT],
    ["p", 80 | (112 << 8)], ["F11", null], ["F0", null], ["Nothing", null],
  ];
  for (const [name, packed] of cases) assert.equal(keyOfName(name), packed, name);
});

test("a drawn screen's rows are read from the module's memory row by row", () => {
  const { rows, columns } = quib.constants.screen;
  const heap = new Uint16Array(7 + rows * columns);
  heap.fill(0x20);
  heap[7] = 0x2554;                              // ╔ at row 1, column 1
  heap[7 + (rows - 1) * columns + columns - 1] = 0x41;  // A at the last cell
  const texts = frameRows(heap, 7);
  assert.equal(texts.length, rows);
  assert.equal(texts[0], "╔" + " ".repeat(columns - 1));
  assert.equal(texts[rows - 1], " ".repeat(columns - 1) + "A");
});
