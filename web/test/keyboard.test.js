// The keyboard while the editor runs: where each keydown goes (the leave key, zoom, a control,
// the editor), and the Alt letters and typed letters as AZERTY, QWERTZ and a Mac send them,
// packed as the console unpacks them (virtual key 0..7, character 8..23, Alt 24, Shift 26).
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const quib = require("./load").load("files", "console", "keyboard");
const { route, altVirtualKey, uncomposed, Keyboard, LEAVE_KEY } = quib.keyboard;

const ALT = 1 << 24, SHIFT = 1 << 26;
const event = (fields) => Object.assign(
    { keyCode: 0, code: "", key: "", altKey: false, ctrlKey: false, metaKey: false,
      shiftKey: false }, fields);

test("a keydown's way: the leave key, the browser's zoom, a control, else the editor", () => {
  const cases = [
    ["F12 leaves", { key: "F12", code: "F12", keyCode: 123 }, false, "leave"],
    ["F12 leaves from a control too", { key: "F12", code: "F12", keyCode: 123 }, true, "leave"],
    ["Shift+F12 is the editor's", { key: "F12", code: "F12", shiftKey: true }, false, "editor"],
    ["Ctrl+plus zooms", { key: "+", code: "Equal", ctrlKey: true, shiftKey: true }, false, "browser"],
    ["Ctrl+= zooms", { key: "=", code: "Equal", ctrlKey: true }, false, "browser"],
    ["Ctrl+minus zooms", { key: "-", code: "Minus", ctrlKey: true }, false, "browser"],
    ["Ctrl+0 resets", { key: "0", code: "Digit0", ctrlKey: true }, false, "browser"],
    ["Ctrl+0 on AZERTY (à)", { key: "à", code: "Digit0", ctrlKey: true }, false, "browser"],
    ["Ctrl+keypad plus", { key: "+", code: "NumpadAdd", ctrlKey: true }, false, "browser"],
    ["Cmd+minus on a Mac", { key: "-", code: "Minus", metaKey: true }, false, "browser"],
    ["Alt+minus is the editor's", { key: "-", code: "Minus", altKey: true }, false, "editor"],
    ["minus alone is typed", { key: "-", code: "Minus" }, false, "editor"],
    ["Ctrl+A is the editor's", { key: "a", code: "KeyA", ctrlKey: true }, false, "editor"],
    ["Enter on a control is the control's", { key: "Enter", code: "Enter" }, true, "control"],
  ];
  for (const [what, fields, onControl, way] of cases) {
    assert.equal(route(event(fields), onControl), way, what);
  }
});

test("the leave key is none the console gives a code to", () => {
  // The console's function keys are F1..F10 (console/console_keys.cc); the page's key names.
  assert.equal(LEAVE_KEY, "F12");
  assert.equal(quib.console.keyOfName(LEAVE_KEY), null);
  assert.ok(quib.constants.keys.functionKeys < 12);
});

// AZERTY's and QWERTZ's layout maps as Chromium gives them (code -> the key's character).
const AZERTY = new Map([["KeyQ", "a"], ["KeyA", "q"], ["KeyW", "z"], ["KeyZ", "w"],
                        ["Semicolon", "m"], ["KeyM", ","], ["KeyN", "n"], ["Digit1", "&"]]);
const QWERTZ = new Map([["KeyY", "z"], ["KeyZ", "y"], ["KeyN", "n"], ["KeyM", "m"]]);

test("an Alt letter is the letter the layout prints on the key", () => {
  const cases = [
    // [what, event, layout map, virtual key]
    ["AZERTY Alt+A (the Q place), by the map", { code: "KeyQ", key: "a" }, AZERTY, 65],
    ["AZERTY Alt+M (the ; place), by the map", { code: "Semicolon", key: "m" }, AZERTY, 77],
    ["AZERTY Alt+M on a Mac, by the map", { code: "Semicolon", key: "µ" }, AZERTY, 77],
    ["AZERTY Alt+M, no map: the key's letter", { code: "Semicolon", key: "m" }, null, 77],
    ["AZERTY Alt+& by its place", { code: "Digit1", key: "&" }, AZERTY, 49],
    ["QWERTZ Alt+Z (the Y place)", { code: "KeyY", key: "z" }, QWERTZ, 90],
    ["QWERTZ Alt+Z, no map", { code: "KeyY", key: "z" }, null, 90],
    ["a Mac's Option+N composes a dead key", { code: "KeyN", key: "Dead" }, null, 78],
    ["a Mac's Option+M composes µ", { code: "KeyM", key: "µ" }, null, 77],
    ["Russian Alt+N (т): its place", { code: "KeyN", key: "т" }, new Map([["KeyN", "т"]]), 78],
    ["no letter", { code: "Comma", key: "," }, null, null],
  ];
  for (const [what, fields, layout, vk] of cases) {
    assert.equal(altVirtualKey(event(Object.assign({ altKey: true }, fields)), layout), vk, what);
  }
});

test("a letter a dead key composed is the plain letter", () => {
  const cases = [["ã", "a"], ["Ñ", "N"], ["é", "e"], ["a", null], ["µ", null], ["ab", null]];
  for (const [key, plain] of cases) assert.equal(uncomposed(key), plain, key);
});

// A document of the page's kind for Keyboard: a screen, controls, focus and listeners.
function fakePage(layout) {
  const listeners = {};
  const element = (name) => ({
    name, isConnected: true, disabled: false, getClientRects: () => [1],
    focus() { document.activeElement = this; fire("focusin", { target: this }); },
  });
  const document = {
    body: element("body"), documentElement: element("html"), activeElement: null,
    addEventListener(kind, listener) { (listeners[kind] = listeners[kind] || []).push(listener); },
  };
  function fire(kind, fields) {
    for (const listener of listeners[kind] || []) listener(fields);
  }
  document.activeElement = document.body;
  const screen = element("screen");
  const buttons = [element("check"), element("show")];
  const controls = { querySelectorAll: () => buttons };
  const frames = [];
  const window = {
    document, addEventListener() {},
    navigator: { keyboard: layout ? { getLayoutMap: async () => layout } : undefined },
    requestAnimationFrame: (callback) => frames.push(callback),
  };
  const frame = () => { for (const callback of frames.splice(0)) callback(); };
  return { window, document, screen, buttons, controls, fire, frame };
}

test("typed letters on AZERTY and QWERTZ are the letters on the keys", async () => {
  const cases = [
    // [what, keydown as the layout sends it, packed]
    ["AZERTY a (the Q place)", { code: "KeyQ", key: "a", keyCode: 65 }, 65 | (97 << 8)],
    ["AZERTY q (the A place)", { code: "KeyA", key: "q", keyCode: 81 }, 81 | (113 << 8)],
    ["AZERTY m (the ; place)", { code: "Semicolon", key: "m", keyCode: 77 }, 77 | (109 << 8)],
    ["AZERTY & (the 1 place)", { code: "Digit1", key: "&", keyCode: 49 }, 49 | (38 << 8)],
    ["AZERTY 1 (Shift)", { code: "Digit1", key: "1", keyCode: 49, shiftKey: true },
     49 | (49 << 8) | SHIFT],
    ["QWERTZ z (the Y place)", { code: "KeyY", key: "z", keyCode: 90 }, 90 | (122 << 8)],
    ["QWERTZ Y (the Z place)", { code: "KeyZ", key: "Y", keyCode: 89, shiftKey: true },
     89 | (89 << 8) | SHIFT],
    ["AZERTY Alt+M by the map", { code: "Semicolon", key: "µ", keyCode: 186, altKey: true },
     77 | (0xb5 << 8) | ALT],
  ];
  const page = fakePage(AZERTY);
  const keyboard = Keyboard(page.window, page.screen, page.controls);
  await new Promise((resolve) => setImmediate(resolve));   // the layout map is read
  for (const [what, fields, packed] of cases) {
    assert.equal(keyboard.keyOfEvent(event(fields)), packed, what);
  }
});

test("after a Mac's Option+N, the letter it composes with types the plain letter", () => {
  const page = fakePage(null);
  const keyboard = Keyboard(page.window, page.screen, page.controls);
  assert.equal(keyboard.keyOfEvent(event({ code: "KeyN", key: "Dead", keyCode: 78, altKey: true })),
               78 | ALT);
  assert.equal(keyboard.keyOfEvent(event({ code: "KeyA", key: "ã", keyCode: 65 })), 65 | (97 << 8));
  // Only the key right after: ã typed later stays beyond the console's characters.
  assert.equal(keyboard.keyOfEvent(event({ code: "KeyA", key: "ã", keyCode: 65 })), 65 | (0xe3 << 8));
});

test("the leave key takes the focus to the controls, the last one, and back", () => {
  const page = fakePage(null);
  const keyboard = Keyboard(page.window, page.screen, page.controls);
  const enter = event({ key: "Enter", code: "Enter", keyCode: 13 });
  page.screen.focus();
  assert.equal(keyboard.route(enter), "editor", "the screen's keys are the editor's");
  keyboard.leave();
  assert.equal(page.document.activeElement, page.buttons[0], "the first control");
  assert.equal(keyboard.route(enter), "control");
  page.fire("keydown", {});       // Tab, say: the keyboard moves on
  page.buttons[1].focus();
  keyboard.leave();
  assert.equal(page.document.activeElement, page.screen, "back to the screen");
  keyboard.leave();
  assert.equal(page.document.activeElement, page.buttons[1], "the control it left");
  // A control the mouse put the focus on leaves the keys to the editor, as before.
  page.fire("mousedown", {});
  page.buttons[0].focus();
  assert.equal(keyboard.route(enter), "editor");
  page.buttons[1].disabled = true;
  page.screen.focus();
  keyboard.leave();
  assert.equal(page.document.activeElement, page.buttons[0], "a disabled control is passed by");
});

test("keys are the editor's from the moment its view shows, its screen focused in the next frame", () => {
  const page = fakePage(null);
  const keyboard = Keyboard(page.window, page.screen, page.controls);
  const enter = event({ key: "Enter", code: "Enter", keyCode: 13 });
  // The keyboard on a control of the start view (the name field, Enter on it opens the run).
  page.fire("keydown", {});
  page.buttons[0].focus();
  assert.equal(keyboard.route(enter), "control");
  keyboard.focusScreenSoon();
  assert.equal(page.document.activeElement, page.buttons[0], "no focus before the frame");
  assert.equal(keyboard.route(enter), "editor", "a key before the frame");
  page.frame();
  assert.equal(page.document.activeElement, page.screen, "the screen focused in the frame");
  // The leave key before the frame leaves the screen, as after it.
  keyboard.focusScreenSoon();
  keyboard.leave();
  assert.equal(page.document.activeElement, page.buttons[0]);
  page.frame();
  assert.equal(page.document.activeElement, page.buttons[0], "the frame takes no focus back");
});
