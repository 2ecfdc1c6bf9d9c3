// What a screen reader is told after a drawn screen: the rows that changed and the cursor's row, in
// words, on screens written out by hand.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const quib = require("./load").load("announce");
const { spoken, difference } = quib.announce;

test("a row is spoken without its box lines and with its blanks run together", () => {
  const cases = [
    ["╔════════╗", ""],
    ["║ Team Name.....1 : TEAMNAME   ║", "Team Name.....1 : TEAMNAME"],
    ["  Enter   Option :  ", "Enter Option :"],
    ["▓▓ a ░ b", "a b"],
    ["", ""],
  ];
  for (const [row, words] of cases) assert.equal(spoken(row), words, row);
});

test("only the rows that changed are said, then where the cursor is", () => {
  const before = ["╔══╗", "║ Menu ║", "  1. Texts", "  Enter Option :", ""];
  const cases = [
    ["nothing changed: the cursor's row", before, 16, 4,
     "Cursor on row 4, column 16: Enter Option :"],
    ["the cursor's row changed: said once",
     ["╔══╗", "║ Menu ║", "  1. Texts", "  Enter Option : 2", ""], 18, 4,
     "Enter Option : 2\nCursor on row 4, column 18."],
    ["another row changed, and one went blank",
     ["╔══╗", "║ Team ║", "", "  Enter Option :", ""], 16, 4,
     "Team\nCursor on row 4, column 16: Enter Option :"],
    ["a cursor on a blank row", before, 1, 5, "Cursor on row 5, column 1."],
  ];
  for (const [what, after, column, row, said] of cases) {
    assert.equal(difference(before, after, column, row), said, what);
  }
});

test("the first drawn screen says every row that is not blank", () => {
  assert.equal(difference(null, ["╔══╗", " Quibstrike ", "", " Enter Option :"], 16, 4),
               "Quibstrike\nEnter Option :\nCursor on row 4, column 16.");
});

test("the announcer says each drawn screen, and a drawn screen like the last one again", () => {
  const rows = ["a", "b"].map((text) => ({ textContent: text }));
  const screen = { children: rows, dataset: { col: "1", row: "1" } };
  const live = { textContent: "" };
  let observed = null;
  class Observer {
    constructor(callback) { observed = callback; }
    observe(target, options) {
      assert.equal(target, screen);
      assert.deepEqual(options.attributeFilter, ["data-frames"]);
    }
  }
  quib.announce.Announcer(screen, live, Observer);
  observed();
  assert.equal(live.textContent, "a\nb\nCursor on row 1, column 1.");
  rows[1].textContent = "c";
  screen.dataset.row = "2";
  observed();
  assert.equal(live.textContent, "c\nCursor on row 2, column 1.");
  observed();
  assert.equal(live.textContent, "Cursor on row 2, column 1: c");
  observed();
  assert.equal(live.textContent, "Cursor on row 2, column 1: c\u00a0");
});
