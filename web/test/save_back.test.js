// Saving back to the file opened, over file handles of the test's own: the leave to write
// asked only where not given, the write through one writable closed whole (aborted when it
// fails), a file changed since it was opened never written over, the kept handles by run id
// (those of no record let go; a store that refuses them is no error), and the words.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { saveBack } = require("./load").load("files", "save_back");

const bytes = (...values) => new Uint8Array(values);

// A file handle holding content: permission the answer queryPermission gives ("granted",
// "prompt"), then requestPermission's; failAt: "write" or "close" to throw there.
function handle({ content = bytes(1, 2, 3), permission = "granted", answer = "granted",
                  failAt = null, unreadable = false } = {}) {
  const log = [];
  const h = {
    name: "camp.chl", content, log,
    async queryPermission(mode) { log.push("query " + mode.mode); return permission; },
    async requestPermission(mode) { log.push("request " + mode.mode); return answer; },
    async getFile() {
      if (unreadable) throw new Error("NotFoundError: gone");
      const now = h.content;
      return { arrayBuffer: async () => now.buffer.slice(0) };
    },
    async createWritable() {
      log.push("create");
      let pending = null;
      return {
        async write(data) {
          if (failAt === "write") throw new Error("The disk is full.");
          pending = new Uint8Array(data);
        },
        async close() {
          if (failAt === "close") throw new Error("The file is locked.");
          h.content = pending;
          log.push("close");
        },
        async abort() { log.push("abort"); },
      };
    },
  };
  return h;
}

test("the leave to write is asked only where the browser has not given it", async () => {
  const cases = [
    ["given", { permission: "granted" }, { granted: true, why: "" }, ["query readwrite"]],
    ["asked and given", { permission: "prompt", answer: "granted" }, { granted: true, why: "" },
     ["query readwrite", "request readwrite"]],
    ["asked and refused", { permission: "prompt", answer: "denied" },
     { granted: false, why: "permission refused" }, ["query readwrite", "request readwrite"]],
  ];
  for (const [what, fields, leave, log] of cases) {
    const h = handle(fields);
    assert.deepEqual(await saveBack.askToWrite(h), leave, what);
    assert.deepEqual(h.log, log, what);
  }
  const throwing = handle();
  throwing.queryPermission = async () => { throw new Error("User activation is required."); };
  assert.deepEqual(await saveBack.askToWrite(throwing),
                   { granted: false, why: "User activation is required" });
});

test("a write replaces the whole file through one writable, closed", async () => {
  const h = handle({ content: bytes(1, 2, 3) });
  await saveBack.write(h, bytes(9, 8), bytes(1, 2, 3));
  assert.deepEqual(h.content, bytes(9, 8));
  assert.deepEqual(h.log, ["query readwrite", "create", "close"]);
});

test("a write that cannot be done leaves the file as it was and says why", async () => {
  const cases = [
    ["refused", { permission: "prompt", answer: "denied" }, bytes(1, 2, 3), /permission refused/],
    ["changed since it was opened", { content: bytes(7) }, bytes(1, 2, 3),
     /it changed since it was opened, and is left as it is/],
    ["unreadable", { unreadable: true }, bytes(1, 2, 3), /it cannot be read \(NotFoundError: gone\)/],
    ["failing to write", { failAt: "write" }, bytes(1, 2, 3), /The disk is full/],
    ["failing to close", { failAt: "close" }, bytes(1, 2, 3), /The file is locked/],
  ];
  for (const [what, fields, opened, said] of cases) {
    const h = handle(fields);
    const before = h.content;
    await assert.rejects(saveBack.write(h, bytes(9, 9, 9), opened), said, what);
    assert.deepEqual(h.content, before, what);
    if (h.log.includes("create")) assert.ok(h.log.includes("abort"), what + ": not aborted");
  }
  // Without the bytes opened (a new file's), what is there is not compared.
  const h = handle({ content: bytes(7) });
  await saveBack.write(h, bytes(5), null);
  assert.deepEqual(h.content, bytes(5));
});

function mapBackend({ refuse = false } = {}) {
  const map = new Map();
  return {
    map,
    get: async (id) => map.get(id),
    put: async (id, value) => {
      if (refuse) throw new Error("DataCloneError");
      map.set(id, value);
    },
    delete: async (id) => { map.delete(id); },
    keys: async () => Array.from(map.keys()),
  };
}

test("handles are kept by run id, and those of no record let go", async () => {
  const backend = mapBackend();
  const handles = saveBack.Handles(backend);
  assert.equal(await handles.put("a", "A"), true);
  await handles.put("b", "B");
  await handles.put("c", "C");
  assert.equal(await handles.get("a"), "A");
  assert.equal(await handles.get("none"), null);
  assert.deepEqual(await handles.ids(new Set(["a", "c", "x"])), new Set(["a", "c"]));
  assert.deepEqual(Array.from(backend.map.keys()), ["a", "c"]);
  await handles.remove("a");
  assert.equal(await handles.get("a"), null);
});

test("a store that refuses handles, or none at all, is no error", async () => {
  for (const handles of [saveBack.Handles(mapBackend({ refuse: true })), saveBack.Handles(null)]) {
    assert.equal(await handles.put("a", "A"), false);
    assert.equal(await handles.get("a"), null);
    assert.deepEqual(await handles.ids(new Set(["a"])), new Set());
    await handles.remove("a");
  }
  assert.equal(saveBack.indexedBackend(undefined), null);
});

test("what S does is said before the first save", () => {
  const cases = [
    [{ handle: {}, granted: true, why: "" }, false, "S writes camp.chl back to the file you opened."],
    [{ handle: {}, granted: false, why: "permission refused" }, false,
     "S downloads camp.chl: the browser did not let the page write to the file you opened " +
     "(permission refused), which stays as it was."],
    [null, false, "S downloads camp.chl under its name: the browser gave the page no way to " +
     "write to the file you opened, which stays as it was."],
    [null, true, "S downloads camp.chl: a new campaign has no file to write back to."],
  ];
  for (const [target, isNew, words] of cases) {
    assert.equal(saveBack.before("camp.chl", target, isNew), words);
  }
  assert.equal(saveBack.written("camp.chl"), "camp.chl saved: written back to the file you opened.");
  assert.match(saveBack.notWritten("camp.chl", "The disk is full"),
               /^camp\.chl saved, but not written back to the file you opened: The disk is full\. /);
});

test("the browser's picker is used only where it can give a file to write", () => {
  assert.equal(saveBack.canWrite({ showOpenFilePicker() {} }), true);
  assert.equal(saveBack.canWrite({}), false);
});

test("a click on the file input picks through the browser's picker, asking to write", async () => {
  const said = [];
  let answer = async () => [handle({ permission: "prompt", answer: "granted" })];
  const window = { showOpenFilePicker: () => answer(), indexedDB: undefined, document: {} };
  const page = saveBack.forPage({ window, say: (t) => said.push(t), forget() {}, showKept() {},
                                  running: () => null });
  const input = new EventTarget();
  const opened = [];
  page.pickInstead(input, (file, target) => opened.push([file, target]));
  const click = async () => {
    const event = new Event("click", { cancelable: true });
    input.dispatchEvent(event);
    await new Promise((resolve) => setTimeout(resolve, 0));
    return event.defaultPrevented;
  };
  assert.equal(await click(), true);
  assert.equal(opened.length, 1);
  const [file, target] = opened[0];
  assert.deepEqual(new Uint8Array(await file.arrayBuffer()), bytes(1, 2, 3));
  assert.deepEqual([target.granted, target.handle.log], [true, ["query readwrite", "request readwrite"]]);
  // Cancelled: nothing opened, nothing said.
  answer = async () => { throw Object.assign(new Error("The user aborted a request."), { name: "AbortError" }); };
  assert.equal(await click(), true);
  assert.deepEqual([opened.length, said], [1, []]);
  // Refused by the browser: said, and the file input is the browser's own from then on.
  answer = async () => { throw Object.assign(new Error("Not allowed here."), { name: "SecurityError" }); };
  assert.equal(await click(), true);
  assert.deepEqual(said, ["The browser's file picker failed (Not allowed here): pick the " +
                          "campaign again, and S will download it."]);
  assert.equal(await click(), false);
  assert.equal(opened.length, 1);
});
