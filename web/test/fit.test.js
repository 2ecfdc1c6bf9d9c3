// The screen's size for a window, worked out by hand with a font whose cell is 0.6 of its size
// (a row's height is then floor(cell / 0.6 * 1.15)), a margin of 16 px, a padding of 4 px,
// 100 px above the screen and 50 px below it; and the scroll that keeps the cursor in sight.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { fit } = require("./load").load("fit");

const room = (width, height) => ({ width, height, cellRatio: 0.6, margin: 16, padding: 4,
                                   top: 100, below: 50 });

test("the widest whole cell whose rows fit the height", () => {
  const cases = [
    // 1240 / 80 gives 15 px; 633 - 158 leaves 475 px: 25 rows of 19 (cells of 10).
    ["a 1280x720 laptop window", room(1280, 633), { mode: "fit", cell: 10, row: 19, rowsFit: true }],
    // 1880 / 80 gives 23; 811 px take rows of 32 (17 px cells), not of 34 (18).
    ["a large window", room(1920, 969), { mode: "fit", cell: 17, row: 32, rowsFit: true }],
    // Width bound: 760 / 80 gives 9; the height would allow more.
    ["a tall narrow window", room(800, 2000), { mode: "fit", cell: 9, row: 17, rowsFit: true }],
    // 600 / 80 is under 8: the whole width, no margin or padding, gives 8.
    ["640 px wide", room(640, 2000), { mode: "tight", cell: 8, row: 15, rowsFit: true }],
    // Under 8 px even so: cells of 8 in a box to pan.
    ["a phone upright", room(390, 844), { mode: "pan", cell: 8, row: 15, rowsFit: true }],
    // Too low for 25 rows of 15: the cells stay at 8, and the rows do not all fit.
    ["a phone sideways", room(844, 390), { mode: "fit", cell: 8, row: 15, rowsFit: false }],
    // The tools (336 px) beside the screen: 904 / 80 gives 11 (at least 10): rows of 21.
    ["the tools beside", { ...room(1280, 2000), beside: 336 },
     { mode: "fit", cell: 11, row: 21, rowsFit: true }],
    // 624 / 80 is under 10: the tools go below, and the screen takes the width: 960 / 80, 12.
    ["the tools below", { ...room(1000, 2000), beside: 336 },
     { mode: "fit", cell: 12, row: 23, rowsFit: true }],
  ];
  for (const [what, given, want] of cases) {
    const got = fit.cellFor(given);
    assert.deepEqual({ mode: got.mode, cell: got.cell, row: got.row, rowsFit: got.rowsFit },
                     want, what);
    assert.ok(Math.abs(got.font * 0.6 - got.cell) < 1e-9, what + ": the font gives the cell");
    assert.ok(got.row <= got.font * fit.ROW_RATIO, what + ": a row taller than the glyphs");
  }
});

test("a box narrower than the screen scrolls only as far as the cursor needs", () => {
  // A 390 px box of 8 px cells: a margin of four cells (32 px) past the cursor.
  const cases = [
    ["in sight", 0, 100, 0],
    ["the last whole cell", 0, 382, 0],
    ["past the right edge (column 60)", 0, 472, 122],
    ["left of the box", 122, 50, 18],
    ["near the start", 122, 10, 0],
  ];
  for (const [what, left, x, want] of cases) assert.equal(fit.follow(left, 390, x, 8), want, what);
});
