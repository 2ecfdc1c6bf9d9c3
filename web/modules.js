// Running a module on the page: the editor (a fresh instance per run, suspended in its key
// wait between keys; the next run's instance made ahead while the page waits, so that a run
// starts with its main) and the toolbox (a fresh instance per command, never the editor's).
// Each module is compiled once, by the page's loader (quib.loader). The modules' script and
// factory names come from quib.constants; what happened in a run the module says.
// A classic script: sets quib.modules (also under Node, with a loader of the test's own).
"use strict";
(function (quib) {
  const MODULES = quib.constants.modules;
  const lines = (list) => list.map((line) => line + "\n").join("");

  // The modules over loader ({ compile(script), factory(name) }).
  function Modules(loader) {
    const compiled = {};
    function compile(which) {
      const script = MODULES[which].script;
      if (!compiled[script]) {
        compiled[script] = loader.compile(script);
        compiled[script].catch(() => delete compiled[script]);  // a later use tries again
      }
      return compiled[script];
    }

    // A fresh instance of the module which ("editor" or "toolbox"), its standard input empty,
    // its standard output and error as lines into out (stdout also into out.stdout). An abort
    // (a fault in the module, its memory exhausted) rejects aborted with its reason.
    async function instantiate(which, out, extra, aborted) {
      const wasm = await compile(which);
      const options = Object.assign({
        instantiateWasm(imports, done) {
          WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
          return {};
        },
        stdin: () => null,
        print: (line) => { out.all.push(line); out.stdout.push(line); },
        printErr: (line) => { out.all.push(line); },
        onAbort: (what) => aborted(new ModuleAbort(which, what)),
      }, extra);
      return loader.factory(MODULES[which].factory)(options);
    }

    // Runs the toolbox with args in /files, files (name: bytes) written there first, the
    // folders of the files asked back made. Resolves to { status, text, stdout, files } (the
    // files asked back that the command made), or rejects with a ModuleAbort.
    async function toolbox(args, files, back) {
      const out = { all: [], stdout: [] };
      let exited = null;
      let told = false;
      let aborted;
      const abort = new Promise((resolve, reject) => {
        aborted = (error) => { told = true; reject(error); };
      });
      abort.catch(() => {});  // answered where the run looks
      const module = await Promise.race([
        instantiate("toolbox", out, { onExit: (code) => { exited = code; } }, aborted), abort]);
      module.FS.mkdir("/files");
      module.FS.chdir("/files");
      const folderOf = (name) => {
        const path = "/files/" + name;
        const folder = path.slice(0, path.lastIndexOf("/"));
        if (folder !== "/files") module.FS.mkdirTree(folder);
        return path;
      };
      for (const [name, bytes] of Object.entries(files)) module.FS.writeFile(folderOf(name), bytes);
      for (const name of back) folderOf(name);
      let status;
      try {
        status = module.callMain(args);
      } catch (error) {
        if (error && error.name === "ExitStatus") status = error.status;
        // An abort told through onAbort is answered below, with its own reason.
        else if (!told) throw new ModuleAbort("toolbox", reasonOf(error), out);
      }
      // An abort inside callMain is reported through onAbort and may also return.
      await Promise.race([abort, Promise.resolve()]).catch((error) => {
        error.text = lines(out.all);
        throw error;
      });
      if (exited !== null) status = exited;
      const got = {};
      for (const name of back) {
        try { got[name] = module.FS.readFile("/files/" + name); } catch (error) { /* not made */ }
      }
      return { status, text: lines(out.all), stdout: lines(out.stdout), files: got };
    }

    // An editor instance whose main has not run, its page calls and its abort to be given by
    // the run that takes it (slot.page, slot.aborted): { module, slot }. An abort before a run
    // takes it waits in slot.early.
    function editorInstance() {
      const slot = { out: { all: [], stdout: [] }, page: null, early: null,
                     aborted: (error) => { slot.early = error; } };
      const quibPage = {
        draw: (glyphs, column, row) => slot.page.draw(glyphs, column, row),
        key: () => slot.page.key(),
        watch: (campaign, asLoaded, size) => slot.page.watch(campaign, asLoaded, size),
        saved: () => slot.page.saved(),
      };
      return instantiate("editor", slot.out, { quibPage }, (error) => slot.aborted(error))
          .then((module) => ({ module, slot }), (error) => { throw slot.early || error; });
    }
    // The next run's instance, made at most once ahead (prepare()), taken by the next run.
    let next = null;
    function prepare() {
      if (next === null) {
        next = editorInstance();
        next.catch(() => { next = null; });   // the run makes its own, and says why
      }
      return next;
    }
    function takeInstance() {
      const made = next || editorInstance();
      next = null;
      return made;
    }

    // Runs the editor on file (a name in its folder, /campaign, holding bytes; null: none, a
    // new campaign) given as argument. page: { draw(texts, column, row), key() -> packed key,
    // drawn(run) after each drawn screen's drawing }. Resolves, once the editor ends, to
    //   { status, text, saved, keptByModule, unsaved }
    // saved: the file's bytes when a save put them there, else null; keptByModule: { name,
    // bytes } of the kept edits the editor wrote itself, else null. Rejects with a ModuleAbort.
    async function editor({ file, argument, bytes, page, run }) {
      let aborted;
      const abort = new Promise((resolve, reject) => { aborted = reject; });
      abort.catch(() => {});  // answered where the run looks
      let saved = false;
      run.module = null;
      run.watched = null;
      const { module, slot } = await Promise.race([takeInstance(), abort]);
      const out = slot.out;
      slot.aborted = aborted;
      if (slot.early !== null) aborted(slot.early);
      slot.page = {
        draw(glyphs, column, row) {
          page.draw(quib.console.frameRows(run.module.HEAPU16, glyphs >> 1), column, row);
          run.unsaved = run.module._quib_page_unsaved() !== 0;
          page.drawn(run);
        },
        key: () => page.key(),
        watch(campaign, asLoaded, size) {
          run.watched = { campaign, asLoaded, size };
        },
        saved() { saved = true; },
      };
      run.module = module;
      const fs = module.FS;
      fs.mkdir("/campaign");
      fs.chdir("/campaign");
      const path = "/campaign/" + file;
      if (bytes !== null) fs.writeFile(path, bytes);
      const words = [MODULES.editor.script, argument];
      const argv = module._malloc(4 * (words.length + 1));
      const pointers = words.map((word) => {
        const utf8 = new TextEncoder().encode(word + "\0");
        const at = module._malloc(utf8.length);
        module.HEAPU8.set(utf8, at);
        return at;
      });
      module.HEAP32.set([...pointers, 0], argv >> 2);
      let status;
      try {
        status = await Promise.race([
          module.ccall("main", "number", ["number", "number"], [words.length, argv],
                       { async: true }),
          abort,
        ]);
      } catch (error) {
        const abortError = error instanceof ModuleAbort
            ? error : new ModuleAbort("editor", reasonOf(error));
        abortError.text = lines(out.all);
        throw abortError;
      }
      let keptByModule = null;
      const keptName = module.UTF8ToString(module._quib_page_kept_edits());
      if (keptName !== "") {
        keptByModule = { name: keptName, bytes: fs.readFile("/campaign/" + keptName) };
      }
      let savedBytes = null;
      if (saved) savedBytes = fs.readFile(path);
      return {
        status, text: lines(out.all), saved: savedBytes, keptByModule,
        unsaved: module._quib_page_unsaved() !== 0,
      };
    }

    // The campaign as the editor holds it now (a copy), while it runs; null before it is
    // watched.
    function campaignOf(run) {
      const w = run.watched;
      return w && run.module ? run.module.HEAPU8.slice(w.campaign, w.campaign + w.size) : null;
    }
    function asLoadedOf(run) {
      const w = run.watched;
      return w && run.module ? run.module.HEAPU8.slice(w.asLoaded, w.asLoaded + w.size) : null;
    }

    return { compile, prepare, toolbox, editor, campaignOf, asLoadedOf };
  }

  // A module that stopped by a fault of its own (an abort: its memory exhausted, a trap).
  // message: the runtime's reason ("OOM" for memory the browser would not give), the trap's
  // message, or, for a C++ exception nothing caught (the modules catch none), its number.
  class ModuleAbort extends Error {
    constructor(which, what, out) {
      super(String(what));
      this.name = "ModuleAbort";
      this.which = which;
      this.uncaught = typeof what === "number";
      this.text = out ? lines(out.all) : "";
    }

    // What happened, in words for the page's line ("it ran out of memory").
    words() {
      if (this.message === "OOM") return "it ran out of memory: the browser gave it no more";
      if (this.uncaught) return "a C++ exception nothing caught";
      return "a fault of its own: " + this.message;
    }
  }

  // The reason an error thrown out of a module gives: its message, or the thrown value itself
  // (a number: a C++ exception).
  const reasonOf = (error) => (error && error.message ? error.message : error);

  quib.modules = { Modules, ModuleAbort };
})(globalThis.quib = globalThis.quib || {});
