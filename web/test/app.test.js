// The installable app's decisions: where the page is one, whether an editor is open in any tab
// (by the runs' locks), and the one request for lasting storage, with doubles of the browser.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const quib = require("./load").load("app");
const { installable, editorOpen, askPersistOnce, ASKED, PERSIST_REFUSED } = quib.app;

test("the page is an app over HTTP(S) where the browser gives it workers, never from file://", () => {
  const workers = { serviceWorker: {} };
  const cases = [
    ["localhost", "http:", workers, true],
    ["HTTPS", "https:", workers, true],
    ["an HTTP host that is not secure: no workers", "http:", {}, false],
    ["file://", "file:", workers, false],
  ];
  for (const [what, protocol, navigator, expected] of cases) {
    assert.equal(installable({ protocol }, navigator), expected, what);
  }
});

test("an editor is open while a run's lock is held, in any tab", async () => {
  const locks = (names) => ({ query: async () => ({ held: names.map((name) => ({ name })),
                                                     pending: [] }) });
  assert.equal(await editorOpen(locks(["quibtask.open:lx2-9a"])), true);
  assert.equal(await editorOpen(locks(["another.lock"])), false);
  assert.equal(await editorOpen(locks([])), false);
  assert.equal(await editorOpen(null), false, "no Web Locks: only the view tells");
  assert.equal(await editorOpen({ query: async () => { throw new Error("refused"); } }), false);
});

function storageDouble(persisted, granted) {
  const calls = [];
  return {
    calls,
    persisted: async () => { calls.push("persisted"); return persisted; },
    persist: async () => { calls.push("persist"); return granted; },
  };
}
function localDouble(items = {}) {
  return { getItem: (k) => (k in items ? items[k] : null), setItem: (k, v) => { items[k] = v; },
           items };
}

test("lasting storage is asked for once, and a refusal is said", async () => {
  const cases = [
    // [what, persisted, granted, noted before, answer, noted after, said, calls]
    ["granted", false, true, null, true, "kept", [], ["persisted", "persist"]],
    ["refused", false, false, null, false, "refused", [PERSIST_REFUSED], ["persisted", "persist"]],
    ["kept already", true, false, null, true, "kept", [], ["persisted"]],
    ["asked before", false, false, "refused", null, "refused", [], []],
  ];
  for (const [what, persisted, granted, before, answer, after, said, calls] of cases) {
    const storage = storageDouble(persisted, granted);
    const local = localDouble(before === null ? {} : { [ASKED]: before });
    const saying = [];
    assert.equal(await askPersistOnce(storage, () => local, (t) => saying.push(t)), answer, what);
    assert.equal(local.items[ASKED], after, what);
    assert.deepEqual(saying, said, what);
    assert.deepEqual(storage.calls, calls, what);
  }
});

test("with no storage to note it in, or no such request, nothing is asked", async () => {
  const storage = storageDouble(false, false);
  const refused = () => { throw new Error("SecurityError"); };
  assert.equal(await askPersistOnce(storage, refused, assert.fail), null);
  assert.deepEqual(storage.calls, []);
  assert.equal(await askPersistOnce(undefined, () => localDouble(), assert.fail), null);
  assert.equal(await askPersistOnce({}, () => localDouble(), assert.fail), null);
});

test("a request that throws counts as refused", async () => {
  const local = localDouble();
  const saying = [];
  const storage = { persist: async () => { throw new Error("not allowed"); } };
  assert.equal(await askPersistOnce(storage, () => local, (t) => saying.push(t)), false);
  assert.equal(local.items[ASKED], "refused");
  assert.deepEqual(saying, [PERSIST_REFUSED]);
});
