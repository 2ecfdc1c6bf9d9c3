// Loads the page's classic scripts under Node for a unit test, as index.html loads them: the
// constants the build generated (QUIB_PAGE_CONSTANTS, the path of constants.js) first. Returns
// globalThis.quib.
"use strict";
const path = require("path");

function load(...scripts) {
  const constants = process.env.QUIB_PAGE_CONSTANTS;
  if (!constants) throw new Error("QUIB_PAGE_CONSTANTS names no constants.js (the build makes it)");
  require(path.resolve(constants));
  for (const script of scripts) require(path.join(__dirname, "..", script + ".js"));
  return globalThis.quib;
}

module.exports = { load };
