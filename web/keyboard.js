// The keyboard on the page while the editor runs: which keydowns the editor takes, which stay
// the browser's (zoom) or a control's, the key that moves the focus from the screen to the
// page's controls and back, and the Alt letters as the user's layout prints them. Packing is
// quib.console's. A classic script: sets quib.keyboard (also under Node, for its test).
"use strict";
(function (quib) {
  // The key that leaves the screen for the page's controls and comes back. The console gives
  // F12 no code (console/console_keys.cc: F1..F10 only), so no screen can mean anything by it,
  // and no key of the page's key row sends it.
  const LEAVE_KEY = "F12";
  const ALNUM = /^[A-Za-z0-9]$/;

  // The browser's zoom: Ctrl (Cmd on a Mac) with plus, minus or 0, on the main keys or the
  // keypad. The editor has no use for them (Ctrl with no letter types nothing).
  function isZoom(event) {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return false;
    return ["+", "=", "-", "_", "0"].includes(event.key) ||
        ["Equal", "Minus", "Digit0", "NumpadAdd", "NumpadSubtract", "Numpad0"].includes(event.code);
  }

  function isLeave(event) {
    return event.key === LEAVE_KEY && !event.altKey && !event.ctrlKey && !event.metaKey &&
        !event.shiftKey;
  }

  // Where a keydown goes: "leave" (the leave key), "browser" (left to it: zoom), "control" (the
  // focus is on a page control the keyboard brought it to: the control takes it), "editor".
  function route(event, onControl) {
    if (isLeave(event)) return "leave";
    if (isZoom(event)) return "browser";
    return onControl ? "control" : "editor";
  }

  // The virtual key of an Alt letter or digit: the character the user's layout prints on the
  // key (layout: code -> character, the browser's layout map; null where it tells none), else
  // the key's own character when it is a letter or digit (Alt on Windows and Linux), else the
  // key's place on a US keyboard (a Mac's Option composes a character in key). null for no
  // letter or digit.
  function altVirtualKey(event, layout) {
    const printed = layout && event.code ? layout.get(event.code) : undefined;
    for (const c of [printed, event.key]) {
      if (typeof c === "string" && ALNUM.test(c)) return c.toUpperCase().charCodeAt(0);
    }
    const place = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(event.code || "");
    return place ? (place[1] || place[2]).charCodeAt(0) : null;
  }

  // A letter a dead key composed ("ã" after a Mac's Option+N), as the plain letter; else null.
  function uncomposed(key) {
    if (typeof key !== "string" || key.length !== 1 || key.charCodeAt(0) < 0x80) return null;
    const base = key.normalize("NFD");
    return /^[\x20-\x7e][\u0300-\u036f]+$/.test(base) ? base[0] : null;
  }

  // The keyboard of a page: window's document, screen the editor's screen element.
  //   keyOfEvent(event)  the packed key (quib.console's packing), Alt letters by the layout
  //   route(event)       as route above, the focus read from the document
  //   leave()            the focus to the page's controls (the last one the keyboard was on),
  //                      or from them back to the screen
  //   focusScreen()      the focus to the screen now; focusScreenSoon() in the next frame
  function Keyboard(window, screen, controls) {
    const document = window.document;
    const { packKey, keyOfEvent: consoleKey } = quib.console;
    const mask = quib.constants.keys.virtualKeyMask;
    let layout = null;
    let byKeyboard = false;   // the focused control got the focus from the keyboard
    let lastInput = "pointer";
    let lastControl = null;
    let afterDeadAlt = false;

    const keyboardApi = window.navigator && window.navigator.keyboard;
    function readLayout() {
      if (!keyboardApi || typeof keyboardApi.getLayoutMap !== "function") return;
      keyboardApi.getLayoutMap().then((map) => { layout = map; }, () => {});
    }
    readLayout();
    window.addEventListener("focus", readLayout);
    if (keyboardApi && typeof keyboardApi.addEventListener === "function") {
      keyboardApi.addEventListener("layoutchange", readLayout);
    }

    document.addEventListener("keydown", () => { lastInput = "keyboard"; }, true);
    for (const kind of ["pointerdown", "mousedown", "touchstart"]) {
      document.addEventListener(kind, () => { lastInput = "pointer"; }, true);
    }
    const isControl = (element) => element && element !== screen && element !== document.body &&
        element !== document.documentElement;
    document.addEventListener("focusin", (event) => {
      if (!isControl(event.target)) return;
      byKeyboard = lastInput === "keyboard";
      lastControl = event.target;
    });

    function keyOfEvent(event) {
      const wasDeadAlt = afterDeadAlt;
      afterDeadAlt = event.altKey && event.key === "Dead";
      let packed = consoleKey(event);
      if (packed === null) return null;  // an input method's: no key
      if (event.altKey && !event.ctrlKey) {
        const vk = altVirtualKey(event, layout);
        if (vk !== null) packed = ((packed & ~mask) | vk) >>> 0;
      } else if (wasDeadAlt && !event.altKey && !event.ctrlKey) {
        const plain = uncomposed(event.key);
        if (plain !== null) {
          packed = packKey(event.keyCode, plain.charCodeAt(0), false, false, event.shiftKey);
        }
      }
      return packed;
    }

    // Between focusScreenSoon() and the next frame the keys are the editor's already.
    let focusing = false;
    function onControl() {
      return !focusing && isControl(document.activeElement) && byKeyboard;
    }

    function focusScreen() {
      focusing = false;
      screen.focus({ preventScroll: true });
    }
    // The focus to the screen in the next frame, once the page has laid out the view that shows
    // it (a focus now would lay it out at once).
    function focusScreenSoon() {
      focusing = true;
      window.requestAnimationFrame(() => { if (focusing) focusScreen(); });
    }

    // A control the focus can go to: in the document, shown, not disabled.
    function usable(element) {
      return element && element.isConnected && !element.disabled && element.getClientRects().length > 0;
    }
    function leave() {
      if (focusing) focusScreen();
      if (isControl(document.activeElement)) return focusScreen();
      let to = usable(lastControl) ? lastControl : null;
      if (to === null) {
        to = Array.from(controls.querySelectorAll("button, input, select, a[href], iframe"))
            .find(usable) || null;
      }
      if (to === null) return;
      lastInput = "keyboard";
      to.focus();
      byKeyboard = true;
    }

    return { keyOfEvent, route: (event) => route(event, onControl()), leave, focusScreen,
             focusScreenSoon };
  }

  quib.keyboard = { LEAVE_KEY, isZoom, route, altVirtualKey, uncomposed, Keyboard };
})(globalThis.quib = globalThis.quib || {});
