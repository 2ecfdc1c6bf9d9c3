// The console on the page: keys packed as the browser's console unpacks them
// (console/page_keys.h, through quib.constants), and the screen, rows of text and a cursor,
// drawn from the editor's draws. A classic script: sets quib.console (also under Node).
"use strict";
(function (quib) {
  const keys = quib.constants.keys;
  const { rows: ROWS, columns: COLUMNS } = quib.constants.screen;

  // A key as the console takes it: the Windows virtual key, the character typed (0 for none),
  // Alt, Ctrl and Shift.
  function packKey(keyCode, character, alt, ctrl, shift) {
    return ((keyCode & keys.virtualKeyMask) |
            ((character & keys.characterMask) << keys.characterShift) |
            (alt ? keys.alt : 0) | (ctrl ? keys.ctrl : 0) | (shift ? keys.shift : 0)) >>> 0;
  }

  // A keydown as the console takes it. An Alt letter or digit is told by the key's place
  // (code), as a Mac's Option key composes a character in key (a dead key: keyCode 229). null
  // for any other keydown of an input method (keyCode 229: an on-screen keyboard's, a
  // composition's), whose characters come as input events.
  function keyOfEvent(event) {
    let keyCode = event.keyCode;
    const place = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(event.code || "");
    const altPlace = event.altKey && place;
    if ((keyCode === 229 || event.isComposing) && !altPlace) return null;
    if (altPlace) keyCode = (place[1] || place[2]).charCodeAt(0);
    let character = event.key.length === 1 ? event.key.charCodeAt(0) : 0;
    // Ctrl with a letter types its control code, as a Windows console gives it.
    if (event.ctrlKey && !event.altKey) {
      character = /^[a-zA-Z]$/.test(event.key) ? event.key.charCodeAt(0) & 0x1f : 0;
    }
    return packKey(keyCode, character, event.altKey, event.ctrlKey, event.shiftKey);
  }

  // An on-screen key by its data-key name: M-x for Alt with x, F1..F10, a named key, or a
  // character. null for a name that is none of these.
  function keyOfName(name) {
    const alt = /^M-(.)$/.exec(name);
    if (alt) return packKey(alt[1].toUpperCase().charCodeAt(0), alt[1].charCodeAt(0), true);
    const f = /^F([0-9]+)$/.exec(name);
    if (f && Number(f[1]) >= 1 && Number(f[1]) <= keys.functionKeys) {
      return packKey(keys.f1 + Number(f[1]) - 1, 0);
    }
    if (Object.prototype.hasOwnProperty.call(keys.named, name)) return packKey(keys.named[name], 0);
    if (name.length === 1) return packKey(name.toUpperCase().charCodeAt(0), name.charCodeAt(0));
    return null;
  }

  // The rows' texts of a drawn screen: heap16 holds ROWS x COLUMNS UTF-16 glyphs from index first.
  function frameRows(heap16, first) {
    const texts = [];
    for (let r = 0; r < ROWS; ++r) {
      const start = first + r * COLUMNS;
      texts.push(String.fromCharCode.apply(null, heap16.subarray(start, start + COLUMNS)));
    }
    return texts;
  }

  // The screen in screen (an element of ROWS rows) and its cursor element; draw() counts
  // draws in screen's data-frames.
  function Screen(screen, cursor, document) {
    const rows = [];
    for (let r = 0; r < ROWS; ++r) {
      const row = document.createElement("div");
      row.textContent = " ".repeat(COLUMNS);
      screen.appendChild(row);
      rows.push(row);
    }
    let draws = 0;
    let blinks = 0;
    // restartBlink: the blink starts again where the cursor lands: the style sheet's two blinks
    // (blink, blink-again) taken in turn, as a new animation starts from its beginning.
    function place(column, row, restartBlink = true) {
      screen.dataset.col = String(column);
      screen.dataset.row = String(row);
      cursor.style.left = (Math.min(Math.max(column, 1), COLUMNS) - 1) + "ch";
      cursor.style.top = "calc(" + (Math.min(Math.max(row, 1), ROWS) - 1) + " * var(--row))";
      if (restartBlink) cursor.style.animationName = ++blinks % 2 ? "blink-again" : "blink";
    }
    place(1, 1, false);
    return {
      draw(texts, column, row) {
        texts.forEach((text, r) => { if (rows[r].textContent !== text) rows[r].textContent = text; });
        place(column, row);
      },
      // Counted once the drawn screen's work (the kept edits' too) is done.
      counted() { screen.dataset.frames = String(++draws); },
    };
  }

  quib.console = { packKey, keyOfEvent, keyOfName, frameRows, Screen };
})(globalThis.quib = globalThis.quib || {});
