// What a screen reader is told of the editor's screen: after each drawn screen, the rows that changed
// and the row with the cursor, in words (box-drawing lines read as nothing, a run of blanks as
// one), never the whole screen again; the editor redraws whole screens, so the page tells the
// difference. The rows stay text in #screen for reading at leisure. A classic script: sets
// quib.announce (also under Node, for its test).
"use strict";
(function (quib) {
  // A row as it is spoken: the box-drawing and block glyphs (U+2500..U+259F) as blanks, the
  // blanks run together, none at the ends.
  function spoken(text) {
    return text.replace(/[\u2500-\u259f]/g, " ").replace(/\s+/g, " ").trim();
  }

  // What to say when the screen goes from before (its rows' texts; null: nothing said yet) to
  // after, the cursor at column, row (counted from 1): each changed row that is not blank, in
  // order, then where the cursor is, with its row's words unless they were just said.
  function difference(before, after, column, row) {
    const parts = [];
    let cursorRowSaid = false;
    after.forEach((text, r) => {
      if (before !== null && before[r] === text) return;
      const words = spoken(text);
      if (words === "") return;
      parts.push(words);
      if (r === row - 1) cursorRowSaid = true;
    });
    const cursorWords = row >= 1 && row <= after.length ? spoken(after[row - 1]) : "";
    parts.push("Cursor on row " + row + ", column " + column +
               (cursorWords !== "" && !cursorRowSaid ? ": " + cursorWords : "."));
    return parts.join("\n");
  }

  // Tells live (an aria-live element) the difference each drawn screen of screen (#screen: its rows as
  // children, the cursor in data-col and data-row, one more data-frames a drawn screen) makes.
  function Announcer(screen, live, MutationObserver) {
    let before = null;
    let last = "";
    function drawn() {
      const after = Array.from(screen.children, (child) => child.textContent);
      let text = difference(before, after, Number(screen.dataset.col), Number(screen.dataset.row));
      before = after;
      // The same words again are a change too (the key did nothing): a screen reader says a
      // region's text only when it changes.
      if (text === last) text += "\u00a0";
      last = text;
      live.textContent = text;
    }
    const observer = new MutationObserver(drawn);
    observer.observe(screen, { attributes: true, attributeFilter: ["data-frames"] });
    return { drawn, stop: () => observer.disconnect() };
  }

  quib.announce = { spoken, difference, Announcer };
})(globalThis.quib = globalThis.quib || {});
if (typeof document !== "undefined" && document.getElementById("spoken")) {
  globalThis.quib.announce.Announcer(document.getElementById("screen"),
                                     document.getElementById("spoken"), MutationObserver);
}
