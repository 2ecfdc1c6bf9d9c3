// Typing from an on-screen keyboard: the keys each input event types, and the field that
// sends them over events of the test's own (the browser's own events in the page's tests):
// cancelled where it can be, a composition sent once it ends, the field left empty.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { touchKeys } = require("./load").load("touch_keys");

test("the keys an input event types", () => {
  const cases = [
    ["insertText", "a", ["a"]],
    ["insertText", "1P x", ["1", "P", " ", "x"]],
    ["insertText", "ab\ncd", ["a", "b", "Enter", "c", "d"]],
    ["insertFromPaste", "x\r\ny", ["x", "Enter", "y"]],
    ["insertReplacementText", "moon", ["m", "o", "o", "n"]],
    ["insertLineBreak", null, ["Enter"]],
    ["insertParagraph", null, ["Enter"]],
    ["deleteContentBackward", null, ["Backspace"]],
    ["deleteContentForward", null, []],
    ["deleteByCut", null, []],
    ["formatBold", null, []],
    ["insertText", null, []],
  ];
  for (const [type, data, keys] of cases) {
    assert.deepEqual(touchKeys.keysOfInput(type, data), keys, type + " " + JSON.stringify(data));
  }
});

class Field extends EventTarget {
  constructor() { super(); this.value = ""; }
}
function fire(target, type, fields = {}, cancelable = false) {
  const event = new Event(type, { cancelable });
  for (const [k, v] of Object.entries(fields)) Object.defineProperty(event, k, { value: v });
  target.dispatchEvent(event);
  return event;
}

test("the field sends what is typed, once, and stays empty", () => {
  const field = new Field();
  const sent = [];
  touchKeys.TypeIn(field, (name) => sent.push(name));
  const typed = fire(field, "beforeinput", { inputType: "insertText", data: "6", isComposing: false }, true);
  assert.ok(typed.defaultPrevented, "a cancellable input is cancelled");
  fire(field, "beforeinput", { inputType: "deleteContentBackward", data: null, isComposing: false }, true);
  assert.deepEqual(sent, ["6", "Backspace"]);
  // A composition (predictive text) cannot be cancelled: sent when it ends, then taken out.
  fire(field, "beforeinput", { inputType: "insertCompositionText", data: "mo", isComposing: true });
  field.value = "mo";
  fire(field, "input", { inputType: "insertCompositionText", isComposing: true });
  assert.deepEqual(sent, ["6", "Backspace"], "sent before the composition ends");
  field.value = "moon";
  fire(field, "compositionend");
  fire(field, "input", { inputType: "insertText", isComposing: false });
  assert.deepEqual(sent, ["6", "Backspace", "m", "o", "o", "n"]);
  assert.equal(field.value, "");
  // A browser whose insertion cannot be cancelled: what lands in the field is sent.
  fire(field, "beforeinput", { inputType: "insertText", data: "x", isComposing: false });
  field.value = "x";
  fire(field, "input", { inputType: "insertText", isComposing: false });
  assert.deepEqual(sent.slice(-1), ["x"]);
  assert.equal(field.value, "");
});

test("a touch device is told by a coarse pointer or touch points", () => {
  const window = (coarse, points) => ({ matchMedia: () => ({ matches: coarse }),
                                        navigator: { maxTouchPoints: points } });
  assert.equal(touchKeys.isTouch(window(true, 0)), true);
  assert.equal(touchKeys.isTouch(window(false, 5)), true);
  assert.equal(touchKeys.isTouch(window(false, 0)), false);
});
