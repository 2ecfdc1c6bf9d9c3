// The screen's size: its 80x25 cells scaled to the room the window gives them, a whole number
// of pixels a cell, so that the whole screen, its prompt and the rows of keys below it show
// without scrolling wherever a cell of MIN_CELL px fits the window's width. In a narrower
// window (a phone held upright) the cells keep MIN_CELL px in a box the user pans, the cursor
// kept in sight, and the page asks to turn the device. The cursor is placed in cells (ch and
// the row's height), so it stays on its cell at any size.
// A classic script: sets quib.fit (also under Node, for its test); attach(window) runs it.
"use strict";
(function (quib) {
  const { rows: ROWS, columns: COLUMNS } = quib.constants.screen;
  const MIN_CELL = 8;        // px: the narrowest cell a screen is drawn in
  const ROW_RATIO = 1.15;    // a row's height in the font's size: the box lines join

  // A row's height, in whole pixels, for a font of size px: never taller than ROW_RATIO
  // of it, so that the box-drawing glyphs (taller than that) still meet.
  const rowOf = (font) => Math.floor(font * ROW_RATIO + 1e-9);
  // The smallest cell the screen takes to leave room for the tools beside it (style.css's
  // #tools: 20em and a gap of 1em); a smaller one and the tools go below the screen.
  const BESIDE_CELL = 10;

  // The size that fits. room: { width, height } of the window; cellRatio: a cell's width in
  // the font's size; margin: the page's margin on either side; padding: the screen's on
  // either side; top: the screen's top in the page; below: the height of what must show
  // under it. Returns { mode, cell, font, row, rowsFit, beside }: mode "fit" (within the margins),
  // "tight" (the screen across the whole width, no margin, no padding) or "pan" (MIN_CELL px
  // cells in a box narrower than the screen); rowsFit, whether the rows and what is below
  // them fit the height (else the cells are MIN_CELL px, or the widest, if narrower).
  // beside: the room the tools take beside the screen (their width and the gap), given where a
  // screen of BESIDE_CELL px cells still fits beside them; 0 puts them below.
  function cellFor({ width, height, cellRatio, margin, padding, top, below, beside = 0 }) {
    let mode = "fit";
    let widest = Math.floor((width - 2 * margin - 2 * padding) / COLUMNS);
    const besideCell = Math.floor((width - 2 * margin - 2 * padding - beside) / COLUMNS);
    const besides = beside > 0 && besideCell >= BESIDE_CELL;
    if (besides) widest = besideCell;
    if (widest < MIN_CELL) {
      mode = "tight";
      padding = 0;
      widest = Math.floor(width / COLUMNS);
    }
    if (widest < MIN_CELL) mode = "pan";
    const tall = height - top - below - 2 * padding;
    let cell = Math.max(widest, MIN_CELL);
    const fits = (c) => ROWS * rowOf(c / cellRatio) <= tall;
    while (cell > MIN_CELL && !fits(cell)) --cell;
    const font = cell / cellRatio;
    return { mode, cell, font, row: rowOf(font), rowsFit: fits(cell), beside: besides };
  }

  // Where a box of width view scrolled to left shows the cell at x (px in the box, cell
  // wide): left itself while the cell shows whole, else the least scroll that shows it with a
  // few cells' margin.
  function follow(left, view, x, cell) {
    const margin = Math.min(4 * cell, Math.max(0, (view - cell) / 2));
    if (x < left) return Math.max(0, x - margin);
    if (x + cell > left + view) return x + cell + margin - view;
    return left;
  }

  function attach(window) {
    const document = window.document;
    const $ = (id) => document.getElementById(id);
    const terminal = $("terminal");
    const screen = $("screen");
    const body = document.body;
    if (!terminal || !screen) return;
    const px = (element, property) =>
      element ? parseFloat(window.getComputedStyle(element)[property]) || 0 : 0;
    const shown = (element) => element && element.getClientRects().length > 0;
    const editorView = () => body.dataset.view === "editor";
    // What must show under the screen: the rows of keys.
    const below = () => ["keys", "touch-keys"].map($).filter(shown).reduce(
        (sum, e) => sum + e.getBoundingClientRect().height + px(e, "marginTop") +
            px(e, "marginBottom"), 0) + px(body, "marginBottom");

    // A cell's width in px at a font size, measured in the screen's own font (shown or not:
    // the start view measures ahead, while it waits).
    function cellAt(font) {
      const probe = document.createElement("span");
      probe.textContent = "0".repeat(COLUMNS);
      probe.style.cssText = "position:absolute;visibility:hidden;white-space:pre;font-size:" +
          font + "px;font-family:" + window.getComputedStyle(terminal).fontFamily;
      body.appendChild(probe);
      const width = probe.getBoundingClientRect().width / COLUMNS;
      probe.remove();
      return width;
    }
    // The font's measures, kept until its fonts change: a cell's width in the font's size, and
    // for each whole cell the font size that draws it (a font's advance is rounded at each
    // size: the size nudged so that a cell is whole).
    let ratio = null;
    const fonts = new Map();
    function cellRatio() {
      if (ratio === null) ratio = cellAt(100) / 100 || 0.6;
      return ratio;
    }
    function fontFor(cell, font) {
      if (fonts.has(cell)) return fonts.get(cell);
      for (let tries = 0; tries < 3; ++tries) {
        const width = cellAt(font);
        if (!(width > 0) || Math.abs(width - cell) < 0.001) break;
        font *= cell / width;
      }
      fonts.set(cell, font);
      return font;
    }
    function fontsChanged() {
      ratio = null;
      fonts.clear();
    }

    let size = null;
    function fit() {
      if (!editorView() || !shown(terminal)) return;
      const root = document.documentElement;
      size = cellFor({
        width: root.clientWidth, height: window.innerHeight, cellRatio: cellRatio(),
        margin: px(body, "marginLeft"), padding: 4,
        top: terminal.getBoundingClientRect().top + window.scrollY, below: below(),
        beside: 21 * px(root, "fontSize"),
      });
      size.font = fontFor(size.cell, size.font);
      body.dataset.fit = size.mode;
      if (size.beside) body.dataset.beside = "";
      else delete body.dataset.beside;
      if (size.rowsFit) body.dataset.rowsFit = "";
      else delete body.dataset.rowsFit;
      const touchKeys = $("touch-keys");
      const under = shown(touchKeys) ? touchKeys.getBoundingClientRect().height : 0;
      body.style.setProperty("--under-keys", under + "px");
      terminal.style.fontSize = size.font + "px";
      terminal.style.setProperty("--row", size.row + "px");
      const turn = $("turn-note");
      if (turn) turn.hidden = size.mode !== "pan";
      keepCursor();
    }
    // In a box narrower than the screen, the cursor's cell is kept in sight.
    function keepCursor() {
      if (!size || size.mode !== "pan" || terminal.scrollWidth <= terminal.clientWidth) return;
      const column = Math.min(Math.max(Number(screen.dataset.col) || 1, 1), COLUMNS);
      terminal.scrollLeft = follow(terminal.scrollLeft, terminal.clientWidth,
                                   (column - 1) * size.cell, size.cell);
    }

    // Fitted in the next frame, before it is drawn: laying the page out waits for that frame.
    let queued = false;
    function refit() {
      if (queued) return;
      queued = true;
      window.requestAnimationFrame(() => { queued = false; fit(); });
    }
    window.addEventListener("resize", refit);
    window.addEventListener("orientationchange", refit);
    if (document.fonts) {
      document.fonts.addEventListener("loadingdone", () => { fontsChanged(); refit(); });
      // The style sheet's fonts (the screen's) read and measured while the start view waits
      // for a campaign, not when the editor's view first shows.
      const faces = typeof document.fonts.forEach === "function" ? [] : null;
      if (faces) document.fonts.forEach((face) => faces.push(face.load()));
      Promise.all(faces || []).then(() => {
        const measure = () => { if (!editorView()) cellRatio(); };
        if (window.requestIdleCallback) window.requestIdleCallback(measure, { timeout: 1000 });
        else window.setTimeout(measure, 0);
      }, () => {});
    }
    new window.MutationObserver(refit).observe(body, { attributeFilter: ["data-view"] });
    new window.MutationObserver(keepCursor).observe(screen, { attributeFilter: ["data-col"] });
    if (window.ResizeObserver) {
      // What stands above the screen or must show below it changed its height.
      const watched = new window.ResizeObserver(refit);
      const ids = ["message", "save-note", "turn-note", "storage-note", "keys", "touch-keys"];
      for (const id of ids) if ($(id)) watched.observe($(id));
      const header = document.querySelector("header");
      if (header) watched.observe(header);
    }
    fit();
  }

  quib.fit = { MIN_CELL, BESIDE_CELL, ROW_RATIO, cellFor, follow, attach };
})(globalThis.quib = globalThis.quib || {});
if (typeof document !== "undefined" && document.getElementById("terminal")) {
  globalThis.quib.fit.attach(window);
}
