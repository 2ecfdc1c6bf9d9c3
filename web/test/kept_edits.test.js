// The kept records over an in-memory storage: one per run (two runs of one name both stay),
// newest first, saved ones marked and capped with those dropped returned, the old page's
// records taken over, a refused storage told, a full one making room by dropping saved records
// (never unsaved ones) and thrown to the caller when none is left.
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
  assert.deepEqual(dropped.map((r) => [r.id, r.why]), [["s1", "most"]]);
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
  assert.throws(() => store.put("b", record("b.chl", "unsaved", 2, 2)), (error) => {
    assert.match(error.message, /QuotaExceeded/);
    assert.deepEqual(error.dropped, []);
    return true;
  });
  storage.setItem = set;
  assert.deepEqual(store.list().map((r) => r.id), ["a"]);
});

// A storage that holds at most room characters (keys and values), as a browser's quota does.
function boundedStorage(room) {
  const storage = keptEdits.memoryStorage();
  const set = storage.setItem;
  const used = () => storageKeys(storage).reduce(
    (n, k) => n + k.length + storage.getItem(k).length, 0);
  storage.setItem = (key, value) => {
    const before = storage.getItem(key);
    const grows = key.length + String(value).length -
        (before === null ? 0 : key.length + before.length);
    if (used() + grows > room) throw new Error("QuotaExceededError: the storage is full");
    set(key, value);
  };
  return storage;
}
function storageKeys(storage) {
  const keys = [];
  for (let i = 0; i < storage.length; ++i) keys.push(storage.key(i));
  return keys;
}

test("a full storage makes room by dropping saved records, oldest first, never unsaved ones", () => {
  const size = (id, r) => (keptEdits.RUN_PREFIX + id).length + JSON.stringify({
    name: r.name, state: r.state, time: r.time, bytes: files.toBase64(r.bytes),
    from: r.from ? files.toBase64(r.from) : null }).length;
  const kept = [["u1", record("u1.chl", "unsaved", 0, 5)], ["s1", record("s1.chl", "saved", 1, 1)],
                ["s2", record("s2.chl", "saved", 2, 2)], ["u2", record("u2.chl", "unsaved", 3, 6)]];
  const fresh = { name: "new.chl", state: "unsaved", time: 9, bytes: bytes(7, 256), from: null };
  const K = kept.reduce((n, [id, r]) => n + size(id, r), 0);
  const F = size("new", fresh);
  const S1 = size("s1", kept[1][1]);
  assert.ok(F > S1 + size("s2", kept[2][1]), "the fixture: the new record outgrows both saved");
  const cases = [
    // [what, the storage's room, dropped ids, the new record stored]
    ["room to spare", K + F, [], true],
    ["room made by the oldest saved", K + F - 1, ["s1"], true],
    ["room made by both saved", K + F - S1 - 1, ["s1", "s2"], true],
    ["no saved one left to drop", K, ["s1", "s2"], false],
  ];
  for (const [what, room, droppedIds, stored] of cases) {
    const store = keptEdits.openStore(() => boundedStorage(room));
    for (const [id, r] of kept) store.put(id, r);
    let dropped;
    if (stored) {
      dropped = store.put("new", fresh);
    } else {
      assert.throws(() => store.put("new", fresh), (error) => { dropped = error.dropped; return true; }, what);
    }
    assert.deepEqual(dropped.map((r) => [r.id, r.why]), droppedIds.map((id) => [id, "full"]), what);
    const ids = store.list().map((r) => r.id);
    assert.ok(ids.includes("u1") && ids.includes("u2"), what + ": an unsaved record dropped");
    assert.equal(ids.includes("new"), stored, what);
    assert.deepEqual(store.get("u1").bytes, bytes(5), what);
  }
});

