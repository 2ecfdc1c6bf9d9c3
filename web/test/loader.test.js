// Loading a module over a window of the test's own: the script the page's head names is waited
// for, not added again; any other is added; a failed load is tried again; from file:// the
// wasm comes from its script's base64 and is compiled.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const quib = require("./load").load("files", "loader");

const WASM = new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]);   // an empty module

// A document whose head holds scripts by src (named: those the page names itself); a script
// added to it loads at once (fails where fail says so), running run(src) first.
function fakeWindow({ protocol = "http:", named = [], fail = new Set(), run = () => {} } = {}) {
  const element = (src) => {
    const listeners = {};
    return {
      src, listeners, getAttribute: () => src,
      addEventListener(kind, listener) { (listeners[kind] = listeners[kind] || []).push(listener); },
      fire(kind) { for (const listener of listeners[kind] || []) listener(); },
    };
  };
  const head = named.map(element);
  const added = [];
  const document = {
    head: {
      appendChild(script) {
        added.push(script.src);
        head.push(script);
        setImmediate(() => {
          if (fail.has(script.src)) return script.fire("error");
          run(script.src);
          script.fire("load");
        });
      },
    },
    createElement: () => element(null),
    querySelectorAll: () => head.slice(),
    querySelector: (selector) => head.find((s) => selector === 'script[src="' + s.src + '"]') || null,
  };
  const window = {
    document, location: { protocol },
    fetch: async (url) => (fail.has(url) ? { ok: false, status: 404 }
                                        : new Response(WASM, { headers: { "content-type": "application/wasm" } })),
  };
  return { window, head, added };
}

test("the script the page names is waited for, not added again; any other is added", async () => {
  const page = fakeWindow({ named: ["quibtask.js"] });
  const loader = quib.loader.browserLoader(page.window);
  const editor = loader.compile("quibtask");
  const toolbox = loader.compile("quibchl");
  page.head[0].fire("load");                  // the page's own deferred script has run
  assert.ok((await editor) instanceof WebAssembly.Module);
  assert.ok((await toolbox) instanceof WebAssembly.Module);
  assert.deepEqual(page.added, ["quibchl.js"]);
  assert.equal(loader.compile("quibtask"), editor, "each module loaded once");
});

test("a load that failed is tried again by the next use, its script added anew", async () => {
  const fail = new Set(["quibtask.wasm"]);
  const page = fakeWindow({ named: ["quibtask.js"], fail });
  const loader = quib.loader.browserLoader(page.window);
  const first = loader.compile("quibtask");
  page.head[0].fire("load");
  await assert.rejects(first, /cannot load quibtask.wasm: 404/);
  fail.delete("quibtask.wasm");
  assert.ok((await loader.compile("quibtask")) instanceof WebAssembly.Module);
  assert.deepEqual(page.added, ["quibtask.js"], "the named script, once it was used, is added");
  // A script that does not load says which.
  const missing = fakeWindow({ fail: new Set(["quibchl.js"]) });
  await assert.rejects(quib.loader.browserLoader(missing.window).compile("quibchl"),
                       /cannot load quibchl.js/);
});

test("from file:// the wasm comes from its script, as base64, and is compiled", async () => {
  let page;
  page = fakeWindow({
    protocol: "file:",
    run: (src) => {
      if (src === "quibtask.wasm.js") {
        page.window.quibWasm = { quibtask: quib.files.toBase64(WASM) };
      }
    },
  });
  const compiled = await quib.loader.browserLoader(page.window).compile("quibtask");
  assert.ok(compiled instanceof WebAssembly.Module);
  assert.deepEqual(page.added.sort(), ["quibtask.js", "quibtask.wasm.js"]);
  assert.equal(page.window.quibWasm.quibtask, undefined, "the base64 let go");
});
