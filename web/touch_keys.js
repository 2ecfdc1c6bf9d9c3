// Typing on a touch device with no keyboard: a button (and a tap on the screen) that brings up
// the system's on-screen keyboard (it focuses a field of the page's, #type-in), whose
// characters arrive as input events (beforeinput, input; their keydowns carry keyCode 229 and
// are no key: quib.console), sent to the editor as the keys that type them; the row of special
// keys the page shows on such devices (#touch-keys) is wired with the others (views.js). On a
// touch device the file inputs take a campaign of whatever type the system gives it.
// A classic script: sets quib.touchKeys (also under Node, for its test).
"use strict";
(function (quib) {
  // The keys, by the names quib.console.keyOfName takes, that an input event of inputType
  // with data types: its characters one by one (a line break as Enter), Enter for a new line,
  // Backspace for a deletion backwards; none for anything else (a selection's deletion, a
  // drop, formatting).
  function keysOfInput(inputType, data) {
    switch (inputType) {
      case "insertText":
      case "insertReplacementText":
      case "insertFromPaste":
      case "insertCompositionText":
        return Array.from(String(data ?? "").replace(/\r\n?/g, "\n"),
                          (c) => (c === "\n" ? "Enter" : c));
      case "insertLineBreak":
      case "insertParagraph":
        return ["Enter"];
      case "deleteContentBackward":
        return ["Backspace"];
      default:
        return [];
    }
  }

  // The field input (the on-screen keyboard's) sending each key typed by name to send. Its
  // own text stays empty: an event that can be cancelled is, its keys sent; what the input
  // method puts in it anyway (a composition) is sent once it is done, and taken out.
  function TypeIn(input, send) {
    const sendAll = (names) => { for (const name of names) send(name); };
    input.addEventListener("beforeinput", (event) => {
      if (event.isComposing || event.inputType === "insertCompositionText" || !event.cancelable) {
        return;
      }
      event.preventDefault();
      sendAll(keysOfInput(event.inputType, event.data));
    });
    function flush() {
      const typed = input.value;
      input.value = "";
      sendAll(keysOfInput("insertText", typed));
    }
    input.addEventListener("input", (event) => { if (!event.isComposing) flush(); });
    input.addEventListener("compositionend", flush);
  }

  // Whether the page runs on a touch device (any of its pointers coarse, or touch points).
  function isTouch(window) {
    const coarse = window.matchMedia && window.matchMedia("(any-pointer: coarse)").matches;
    return Boolean(coarse || (window.navigator && window.navigator.maxTouchPoints > 0));
  }

  // Wires the page: sendKey takes a packed key (quib.console).
  function attach(window, sendKey) {
    const document = window.document;
    const input = document.getElementById("type-in");
    const keyboard = document.getElementById("keyboard");
    if (!input || !keyboard) return;
    if (isTouch(window)) {
      document.body.dataset.touch = "";
      // Some mobile browsers grey out a file whose extension they do not know.
      for (const id of ["campaign-file", "other-file"]) {
        const picker = document.getElementById(id);
        if (picker) picker.removeAttribute("accept");
      }
    }
    TypeIn(input, (name) => sendKey(quib.console.keyOfName(name)));
    // The page stays where it is: the screen in sight, not the field.
    keyboard.addEventListener("click", () => input.focus({ preventScroll: true }));
    // On a touch device a tap on the screen brings the on-screen keyboard up too.
    const screen = document.getElementById("terminal");
    if (screen) {
      screen.addEventListener("click", () => {
        if (isTouch(window)) input.focus({ preventScroll: true });
      });
    }
    // The editor's end takes the on-screen keyboard away.
    new window.MutationObserver(() => {
      if (document.body.dataset.view !== "editor" && document.activeElement === input) input.blur();
    }).observe(document.body, { attributeFilter: ["data-view"] });
  }

  quib.touchKeys = { keysOfInput, TypeIn, isTouch, attach };
})(globalThis.quib = globalThis.quib || {});
