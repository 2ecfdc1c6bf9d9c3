// Running a module, over a module of the test's own (a factory with an in-memory FS): the
// toolbox's files in and out, its exit status however it comes, an abort as a ModuleAbort with
// what was printed; the editor's run told by the module what happened (saved, kept edits).
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const quib = require("./load").load("files", "console", "modules");

// An in-memory FS with the calls the page makes.
function memoryFs() {
  const files = new Map();
  const folders = new Set(["/"]);
  let cwd = "/";
  const full = (p) => (p.startsWith("/") ? p : cwd.replace(/\/$/, "") + "/" + p);
  return {
    files, folders,
    mkdir: (p) => folders.add(full(p)),
    mkdirTree: (p) => { let at = ""; for (const part of full(p).split("/").slice(1)) folders.add(at += "/" + part); },
    chdir: (p) => { cwd = full(p); },
    writeFile: (p, bytes) => {
      const path = full(p);
      if (!folders.has(path.slice(0, path.lastIndexOf("/")) || "/")) throw new Error("no folder for " + path);
      files.set(path, new Uint8Array(bytes));
    },
    readFile: (p) => {
      if (!files.has(full(p))) throw new Error("no file " + p);
      return files.get(full(p));
    },
  };
}

// A loader whose factory makes a module from program(module, options, args) for callMain.
function loader(program) {
  return {
    compile: async () => ({}),
    factory: () => (options) => {
      const module = { FS: memoryFs(), options };
      module.callMain = (args) => program(module, options, args);
      return Promise.resolve(module);
    },
  };
}

test("the toolbox gets its files in folders and gives back those asked for", async () => {
  const modules = quib.modules.Modules(loader((module, options, args) => {
    assert.deepEqual(args, ["report", "camp.chl", "report/camp.html"]);
    assert.deepEqual(module.FS.readFile("/files/camp.chl"), new Uint8Array([1, 2]));
    module.FS.writeFile("report/camp.html", new Uint8Array([60]));
    options.print("written");
    options.printErr("a warning");
    return 0;
  }));
  const result = await modules.toolbox(["report", "camp.chl", "report/camp.html"],
                                       { "camp.chl": new Uint8Array([1, 2]) },
                                       ["report/camp.html", "never.html"]);
  assert.equal(result.status, 0);
  assert.equal(result.text, "written\na warning\n");
  assert.equal(result.stdout, "written\n");
  assert.deepEqual(Object.keys(result.files), ["report/camp.html"]);
});

test("the toolbox's exit status, however it ends", async () => {
  const exit = (status) => Object.assign(new Error("exit"), { name: "ExitStatus", status });
  const cases = [
    ["returned", () => 3, 3],
    ["thrown as ExitStatus", () => { throw exit(54); }, 54],
    ["told through onExit", (m, options) => { options.onExit(2); return 0; }, 2],
  ];
  for (const [what, program, status] of cases) {
    const modules = quib.modules.Modules(loader(program));
    assert.equal((await modules.toolbox(["check", "x"], {}, [])).status, status, what);
  }
});

test("an abort in the toolbox rejects with a ModuleAbort holding what it printed", async () => {
  // The runtime's abort: onAbort told the reason, "Aborted(...)" printed, a RuntimeError thrown.
  const runtimeAbort = (options, why) => {
    options.onAbort(why);
    options.printErr("Aborted(" + why + ")");
    throw new Error("Aborted(" + why + "). Build with -s ASSERTIONS=1 for more info.");
  };
  const oom = "it ran out of memory: the browser gave it no more";
  const cases = [
    ["through onAbort", (m, options) => { options.print("reading"); options.onAbort("OOM"); return 0; },
     "OOM", "reading\n", oom],
    ["through onAbort, then thrown", (m, options) => { options.print("reading"); runtimeAbort(options, "OOM"); },
     "OOM", "reading\nAborted(OOM)\n", oom],
    ["as a trap", (m, options) => { options.print("reading"); throw new Error("unreachable"); },
     "unreachable", "reading\n", "a fault of its own: unreachable"],
    ["a C++ exception nothing caught", (m, options) => { options.print("reading"); throw 12643264; },
     "12643264", "reading\n", "a C++ exception nothing caught"],
  ];
  for (const [what, program, message, text, words] of cases) {
    const modules = quib.modules.Modules(loader(program));
    await assert.rejects(modules.toolbox(["import", "x.json", "x.chl"], {}, []), (error) => {
      assert.ok(error instanceof quib.modules.ModuleAbort, what);
      assert.equal(error.message, message, what);
      assert.equal(error.text, text, what);
      assert.equal(error.words(), words, what);
      return true;
    });
  }
});

// An editor module: main draws a screen, awaits one key, then acts on it: "S" saves (the file
// written, saved() told), "K" writes kept edits itself, anything else quits.
function editorLoader(seen) {
  const { rows, columns } = quib.constants.screen;
  return {
    compile: async () => ({}),
    factory: () => (options) => {
      const memory = new ArrayBuffer(1 << 16);
      let next = 1024;
      let keptName = "";
      let unsaved = 1;
      const module = {
        FS: memoryFs(), HEAPU8: new Uint8Array(memory), HEAPU16: new Uint16Array(memory),
        HEAP32: new Int32Array(memory),
        _malloc: (n) => { const at = next; next += (n + 7) & ~7; return at; },
        _quib_page_unsaved: () => unsaved,
        _quib_page_kept_edits: () => 1,
        UTF8ToString: () => keptName,
        async ccall(name, type, types, [argc, argv]) {
          const words = [];
          for (let i = 0; i < argc; ++i) {
            let at = module.HEAP32[(argv >> 2) + i];
            let word = "";
            while (module.HEAPU8[at] !== 0) word += String.fromCharCode(module.HEAPU8[at++]);
            words.push(word);
          }
          seen.words = words;
          const campaign = module._malloc(4);
          module.HEAPU8.set([9, 9, 9, 9], campaign);
          options.quibPage.watch(campaign, campaign, 4);
          const glyphs = module._malloc(rows * columns * 2);
          module.HEAPU16.fill(0x41, glyphs >> 1, (glyphs >> 1) + rows * columns);
          options.quibPage.draw(glyphs, 3, 4);
          const key = await options.quibPage.key();
          const file = words[1].replace(/^\.\//, "");
          if (key === "S") {
            module.FS.writeFile(file, new Uint8Array([9, 9, 9, 9]));
            unsaved = 0;
            options.quibPage.saved();
          } else if (key === "K") {
            keptName = file + ".save";
            module.FS.writeFile(keptName, new Uint8Array([7]));
          } else {
            unsaved = 0;
          }
          return 0;
        },
      };
      return Promise.resolve(module);
    },
  };
}

test("the editor's run: the screen drawn, the module's word on what happened", async () => {
  const cases = [
    ["a save", "S", [9, 9, 9, 9], null],
    ["kept edits of its own", "K", null, { name: "-camp.chl.save", bytes: [7] }],
    ["a quit", "Q", null, null],
  ];
  for (const [what, key, saved, kept] of cases) {
    const seen = {};
    const modules = quib.modules.Modules(editorLoader(seen));
    const draws = [];
    const run = {};
    const page = {
      draw: (texts, column, row) => draws.push([texts[0].slice(0, 2), column, row]),
      key: async () => key,
      drawn: (r) => draws.push(["unsaved", r.unsaved, Array.from(modules.campaignOf(r))]),
    };
    const result = await modules.editor({
      file: "-camp.chl", argument: quib.files.argument("-camp.chl"), bytes: new Uint8Array([1]),
      page, run });
    assert.deepEqual(seen.words, ["quibtask", "./-camp.chl"], what);
    assert.deepEqual(draws, [["AA", 3, 4], ["unsaved", true, [9, 9, 9, 9]]], what);
    assert.deepEqual(result.saved && Array.from(result.saved), saved, what);
    assert.deepEqual(result.keptByModule &&
                     { name: result.keptByModule.name, bytes: Array.from(result.keptByModule.bytes) },
                     kept, what);
    assert.equal(result.status, 0, what);
  }
});

test("the next run's editor is made ahead, once, and taken by that run alone", async () => {
  const made = [];
  const base = editorLoader({});
  const counting = { compile: base.compile,
                     factory: () => (options) => { made.push(options); return base.factory()(options); } };
  const modules = quib.modules.Modules(counting);
  const page = { draw() {}, key: async () => "Q", drawn() {} };
  const run = (name) => modules.editor({ file: name, argument: name, bytes: null, page, run: {} });
  await modules.prepare();
  await modules.prepare();
  assert.equal(made.length, 1, "made ahead once");
  await run("a.chl");
  assert.equal(made.length, 1, "the run took the instance made ahead");
  await run("b.chl");
  assert.equal(made.length, 2, "the next run, with none made ahead, makes its own");
});

test("an abort of the editor made ahead is the run's that takes it", async () => {
  const loader = {
    compile: async () => ({}),
    factory: () => (options) => {
      options.onAbort("OOM");
      return Promise.reject(new Error("Aborted(OOM)"));
    },
  };
  const modules = quib.modules.Modules(loader);
  await assert.rejects(modules.prepare(), (error) => error instanceof quib.modules.ModuleAbort);
  const page = { draw() {}, key: async () => "Q", drawn() {} };
  await assert.rejects(
    modules.editor({ file: "a.chl", argument: "a.chl", bytes: null, page, run: {} }),
    (error) => {
      assert.ok(error instanceof quib.modules.ModuleAbort);
      assert.equal(error.words(), "it ran out of memory: the browser gave it no more");
      return true;
    });
});
