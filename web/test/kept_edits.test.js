// The kept records over an in-memory storage: one per run (two runs of one name both stay),
// newest first, saved ones marked and capped with those dropped returned, the old page's
// records taken over, a refused storage told and a full one thrown to the caller.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { keptEdits, files } = require("./load").load("files", "kept_edits");

const bytes = (fill, size = 16) => new Uint8Array(size).fill(fill);
const record = (name, state, time, fill, from = null) => ({ name, state, time, bytes: bytes(fill), from });

test("two runs of one name keep a record each", () => {
  const store = keptEdits.openStore(() => keptEdits.memoryStorage());
  assert.equal(store.refused, "");
  store.put("a", record("camp.chl", "unsaved", 1, 1));
  store.put("b", record("camp.chl", "unsaved", 2, 2));
  assert.deepEqual(store.list().map((r) => [r.id, r.name, r.bytes[0]]),
                   [["b", "camp.chl", 2], ["a", "camp.chl", 1]]);
  store.remove("b");
  assert.deepEqual(store.list().map((r) => r.id), ["a"]);
});

test("saved records beyond the most kept go, oldest first, and are returned", () => {
  const store = keptEdits.openStore(() => keptEdits.memoryStorage());
  store.put("live", record("camp.chl", "unsaved", 0, 9));
  for (let i = 1; i <= keptEdits.MOST_SAVED; ++i) {
    assert.deepEqual(store.put("s" + i, record("s" + i + ".chl", "saved", i, i)), []);
  }
  const dropped = store.put("new", record("new.chl", "saved", 100, 7));
  assert.deepEqual(dropped.map((r) => r.id), ["s1"]);
  const ids = store.list().map((r) => r.id);
  assert.ok(ids.includes("live"), "an unsaved record never goes by itself");
  assert.equal(ids.length, keptEdits.MOST_SAVED + 1);
});

test("a record keeps its bytes, the file it came from and its state", () => {
  const store = keptEdits.openStore(() => keptEdits.memoryStorage());
  store.put("x", record("x.chl", "saved", 5, 3, bytes(4)));
  const got = store.get("x");
  assert.equal(got.state, "saved");
  assert.deepEqual(got.bytes, bytes(3));
  assert.deepEqual(got.from, bytes(4));
  assert.equal(keptEdits.difference(got), "16 bytes differ from the file opened");
  assert.equal(keptEdits.difference(record("n.chl", "unsaved", 0, 1)), "a new campaign");
});

test("the old page's records are taken over as runs of their own", () => {
  const storage = keptEdits.memoryStorage();
  storage.setItem("quibtask.kept:camp.chl", files.toBase64(bytes(5)));
  storage.setItem("other", "left alone");
  const store = keptEdits.openStore(() => storage);
  store.takeOverOld(1000);
  const [only] = store.list();
  assert.equal(only.name, "camp.chl");
  assert.equal(only.state, "unsaved");
  assert.deepEqual(only.bytes, bytes(5));
  assert.equal(storage.getItem("quibtask.kept:camp.chl"), null);
  assert.equal(storage.getItem("other"), "left alone");
});

test("a refused storage is said, and the records live in memory", () => {
  const cases = [
    ["null", () => null, "the browser gives the page no storage"],
    ["throws", () => { throw new Error("The operation is insecure."); }, "The operation is insecure."],
    ["refuses writes", () => Object.assign(keptEdits.memoryStorage(),
                                           { setItem() { throw new Error("denied"); } }), "denied"],
  ];
  for (const [what, storage, why] of cases) {
    const store = keptEdits.openStore(storage);
    assert.equal(store.refused, why, what);
    store.put("a", record("a.chl", "unsaved", 1, 1));
    assert.equal(store.list().length, 1, what);
  }
});

test("a full storage throws to the caller, and what was kept stays", () => {
  const storage = keptEdits.memoryStorage();
  const store = keptEdits.openStore(() => storage);
  store.put("a", record("a.chl", "unsaved", 1, 1));
  const set = storage.setItem;
  storage.setItem = () => { throw new Error("QuotaExceededError"); };
  assert.throws(() => store.put("b", record("b.chl", "unsaved", 2, 2)), /QuotaExceeded/);
  storage.setItem = set;
  assert.deepEqual(store.list().map((r) => r.id), ["a"]);
});

test("run ids differ", () => {
  assert.notEqual(keptEdits.newRunId(1, () => 0.1), keptEdits.newRunId(1, () => 0.2));
  assert.notEqual(keptEdits.newRunId(1, () => 0.1), keptEdits.newRunId(2, () => 0.1));
});
