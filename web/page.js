// The page around the two WebAssembly modules: the editor (quibtask, a fresh instance per
// campaign, suspended in its key wait between keys) and the toolbox (quibchl, a fresh instance
// per command, loaded when first used). The page draws nothing of its own on the screen: the
// editor's console hands it each frame as code page 437 glyphs (Module.quibPage.draw) and
// awaits each key from it (Module.quibPage.key); its kept edits tell where the watched
// campaign lies in the module's memory (Module.quibPage.watch), and the page keeps it in
// localStorage while it is unsaved. Nothing leaves the browser.
"use strict";
(() => {
  const $ = (id) => document.getElementById(id);
  const ROWS = 25;
  const COLUMNS = 80;
  const KEPT_PREFIX = "quibtask.kept:";

  // --- The modules: each compiled once, instantiated afresh for every run. -----------------
  // Over HTTP the .wasm is fetched; from file://, where nothing can be fetched, a script of
  // its own holds it as base64 (window.quibWasm[name]).
  const fromFile = location.protocol === "file:";
  const compiled = {};

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = src;
      script.onload = () => resolve();
      script.onerror = () => reject(new Error("cannot load " + src));
      document.head.appendChild(script);
    });
  }

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function compile(name) {
    if (!compiled[name]) {
      compiled[name] = (async () => {
        // The module's script and its wasm come side by side; over HTTP the wasm compiles
        // while it downloads.
        const script = loadScript(name + ".js");
        let module;
        if (fromFile) {
          await loadScript(name + ".wasm.js");
          const bytes = fromBase64(window.quibWasm[name]);
          delete window.quibWasm[name];
          module = WebAssembly.compile(bytes);
        } else {
          module = fetch(name + ".wasm").then((response) => {
            if (!response.ok) throw new Error("cannot load " + name + ".wasm: " + response.status);
            // A host that serves .wasm under another type: compiled once it is all here.
            const copy = response.clone();
            return WebAssembly.compileStreaming(response).catch(
              () => copy.arrayBuffer().then((bytes) => WebAssembly.compile(bytes)));
          });
        }
        await script;
        return module;
      })();
      compiled[name].catch(() => delete compiled[name]);  // a later use tries again
    }
    return compiled[name];
  }

  // The editor's module is fetched and compiled from the start, beside the rest of the page, so
  // that it is ready when the first campaign opens.
  compile("quibtask").catch((error) => say(error.message));

  // A fresh instance of module name (factory: its MODULARIZE factory's name), its standard
  // input empty, its standard output and error as lines into out (stdout also into stdout).
  async function instantiate(name, factory, out, extra) {
    const wasm = await compile(name);
    const options = Object.assign({
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
        return {};
      },
      stdin: () => null,
      print: (line) => { out.all.push(line); out.stdout.push(line); },
      printErr: (line) => { out.all.push(line); },
    }, extra);
    return window[factory](options);
  }

  const lines = (list) => list.map((line) => line + "\n").join("");
  const newOutput = () => ({ all: [], stdout: [] });

  // --- Files in and out of the browser. --------------------------------------------------------
  function download(name, bytes) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  async function bytesOf(file) {
    return new Uint8Array(await file.arrayBuffer());
  }

  const baseName = (name) => name.replace(/\.[^.]*$/, "");
  // A name the module's file system takes as one file name.
  const safeName = (name) => name.replace(/[\/\0]/g, "_") || "camp.chl";

  function toBase64(bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 8192) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return btoa(binary);
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  function say(text) {
    $("message").textContent = text;
  }

  // --- The current campaign: the last one opened, created or saved. ----------------------------
  let current = null;  // { name, bytes }

  function setCurrent(name, bytes) {
    current = { name, bytes: new Uint8Array(bytes) };
    $("current").textContent = name;
  }

  // --- The kept edits: localStorage, one entry per campaign name. ------------------------------
  function keptEntries() {
    const entries = [];
    for (let i = 0; i < localStorage.length; ++i) {
      const key = localStorage.key(i);
      if (key.startsWith(KEPT_PREFIX)) entries.push(key.slice(KEPT_PREFIX.length));
    }
    return entries.sort();
  }

  function keptBytes(name) {
    const text = localStorage.getItem(KEPT_PREFIX + name);
    return text === null ? null : fromBase64(text);
  }

  function keep(name, bytes) {
    try {
      if (bytes === null) localStorage.removeItem(KEPT_PREFIX + name);
      else localStorage.setItem(KEPT_PREFIX + name, toBase64(bytes));
    } catch (error) {
      say("The unsaved edits could not be kept in this browser: " + error.message);
    }
  }

  function showKept() {
    const list = $("kept");
    list.replaceChildren();
    for (const name of keptEntries()) {
      const item = document.createElement("li");
      const open = document.createElement("button");
      open.className = "open-kept";
      open.dataset.name = name;
      open.textContent = "Unsaved edits of " + name + " kept: open them";
      open.addEventListener("click", () => {
        const bytes = keptBytes(name);
        if (bytes !== null) runEditor(name, bytes);
      });
      const drop = document.createElement("button");
      drop.className = "drop-kept";
      drop.dataset.name = name;
      drop.textContent = "Discard them";
      drop.addEventListener("click", () => {
        keep(name, null);
        showKept();
      });
      item.append(open, " ", drop);
      list.appendChild(item);
    }
  }

  // --- The screen: 25 rows of 80 characters and the cursor. ------------------------------------
  const screen = $("screen");
  const rows = [];
  for (let r = 0; r < ROWS; ++r) {
    const row = document.createElement("div");
    row.textContent = " ".repeat(COLUMNS);
    screen.appendChild(row);
    rows.push(row);
  }
  let frames = 0;

  // restartBlink: the blink starts again where the cursor lands (which lays the page out at once;
  // not before the first frame, so that laying out waits for the page to load).
  function placeCursor(column, row, restartBlink = true) {
    screen.dataset.col = String(column);
    screen.dataset.row = String(row);
    const cursor = $("cursor");
    cursor.style.left = (Math.min(Math.max(column, 1), COLUMNS) - 1) + "ch";
    cursor.style.top = "calc(" + (Math.min(Math.max(row, 1), ROWS) - 1) + " * var(--row))";
    if (!restartBlink) return;
    cursor.style.animation = "none";
    void cursor.offsetWidth;
    cursor.style.animation = "";
  }
  placeCursor(1, 1, false);

  // --- The editor. ----------------------------------------------------------------------------
  let session = null;  // the editor's run, while one runs

  // Stores the campaign while it differs from its bytes as loaded or saved; otherwise puts back
  // what the storage held for that name before the run. True while unsaved.
  function keepIfUnsaved(run) {
    const w = run.watched;
    if (!w || run.module === null) return false;
    // A save under way: the file is the editor's to settle; what is stored stays.
    if (run.module.HEAP32[w.saving >> 2] !== 0) return run.unsaved;
    const heap = run.module.HEAPU8;
    const watching = run.module.HEAP32[w.watching >> 2] !== 0;
    const campaign = heap.subarray(w.campaign, w.campaign + w.size);
    const loaded = heap.subarray(w.asLoaded, w.asLoaded + w.size);
    const unsaved = watching && !sameBytes(campaign, loaded);
    if (unsaved) {
      if (run.stored === null || !sameBytes(run.stored, campaign)) {
        run.stored = new Uint8Array(campaign);
        keep(run.name, run.stored);
      }
    } else if (run.stored !== null) {
      run.stored = null;
      keep(run.name, run.keptBefore);
    }
    return unsaved;
  }

  const quibPage = (run) => ({
    draw(glyphs, column, row) {
      const heap = run.module.HEAPU16;
      const first = glyphs >> 1;
      for (let r = 0; r < ROWS; ++r) {
        const start = first + r * COLUMNS;
        const text = String.fromCharCode.apply(null, heap.subarray(start, start + COLUMNS));
        if (rows[r].textContent !== text) rows[r].textContent = text;
      }
      placeCursor(column, row);
      run.unsaved = keepIfUnsaved(run);
      screen.dataset.frames = String(++frames);
    },
    key() {
      return new Promise((resolve) => {
        if (run.keys.length > 0) resolve(run.keys.shift());
        else run.waiter = resolve;
      });
    },
    watch(campaign, asLoaded, size, watching, saving) {
      run.watched = { campaign, asLoaded, size, watching, saving };
      // The campaign opened, or a new one as the editor made it.
      const bytes = run.bytes !== null
          ? run.bytes : run.module.HEAPU8.slice(asLoaded, asLoaded + size);
      setCurrent(run.name, bytes);
    },
  });

  function sendKey(packed) {
    const run = session;
    if (run === null) return;
    if (run.waiter !== null) {
      const waiter = run.waiter;
      run.waiter = null;
      waiter(packed);
    } else {
      run.keys.push(packed);
    }
  }

  // A key as the console takes it: the Windows virtual key (bits 0..7), the character typed
  // (8..23, 0 for none), Alt, Ctrl and Shift (24, 25, 26). An Alt letter or digit is told by
  // the key's place (code), as a Mac's Option key composes a character in key.
  function packKey(keyCode, character, alt, ctrl, shift) {
    return (keyCode & 0xff) | ((character & 0xffff) << 8) |
        (alt ? 1 << 24 : 0) | (ctrl ? 1 << 25 : 0) | (shift ? 1 << 26 : 0);
  }

  function keyOfEvent(event) {
    let keyCode = event.keyCode;
    const place = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(event.code || "");
    if (event.altKey && place) keyCode = (place[1] || place[2]).charCodeAt(0);
    let character = event.key.length === 1 ? event.key.charCodeAt(0) : 0;
    // Ctrl with a letter types its control code, as a Windows console gives it.
    if (event.ctrlKey && !event.altKey) {
      character = /^[a-zA-Z]$/.test(event.key) ? event.key.charCodeAt(0) & 0x1f : 0;
    }
    return packKey(keyCode, character, event.altKey, event.ctrlKey, event.shiftKey);
  }

  // The on-screen keys: M-x for Alt with x, else the key's name.
  const NAMED_KEYS = {
    Esc: 27, Enter: 13, Backspace: 8, PgUp: 33, PgDn: 34, End: 35, Home: 36, Left: 37, Up: 38,
    Right: 39, Down: 40, Ins: 45, Del: 46,
  };
  function keyOfName(name) {
    const alt = /^M-(.)$/.exec(name);
    if (alt) return packKey(alt[1].toUpperCase().charCodeAt(0), alt[1].charCodeAt(0), true);
    const f = /^F([1-9]|10)$/.exec(name);
    if (f) return packKey(0x6f + Number(f[1]), 0);
    if (name in NAMED_KEYS) return packKey(NAMED_KEYS[name], 0);
    return packKey(name.toUpperCase().charCodeAt(0), name.charCodeAt(0));
  }

  document.addEventListener("keydown", (event) => {
    if (session === null) return;
    event.preventDefault();
    sendKey(keyOfEvent(event));
  });
  for (const button of document.querySelectorAll("button.key")) {
    button.addEventListener("mousedown", (event) => event.preventDefault());  // keeps focus
    button.addEventListener("click", () => sendKey(keyOfName(button.dataset.key)));
  }

  function setView(view) {
    document.body.dataset.view = view;
  }

  // Runs the editor on name: bytes as opened, or null for a new campaign under that name.
  async function runEditor(name, bytes) {
    if (session !== null) return;
    name = safeName(name);
    const run = {
      name, bytes, module: null, keys: [], waiter: null, watched: null, unsaved: false,
      stored: null, keptBefore: keptBytes(name),
    };
    session = run;
    setView("editor");
    say("");
    const out = newOutput();
    let status = null;
    try {
      // An abort (a fault in the module) ends the run as its end would, with what it said.
      let aborted;
      const abort = new Promise((resolve, reject) => { aborted = reject; });
      run.module = await instantiate("quibtask", "createQuibtask", out, {
        quibPage: quibPage(run),
        onAbort: (what) => aborted(new Error(String(what))),
      });
      const fs = run.module.FS;
      fs.mkdir("/campaign");
      fs.chdir("/campaign");
      const path = "/campaign/" + name;
      if (bytes !== null) fs.writeFile(path, bytes);
      const before = bytes !== null ? fs.stat(path) : null;
      const argv = run.module._malloc(12);
      const args = ["quibtask", name].map((word) => {
        const utf8 = new TextEncoder().encode(word + "\0");
        const at = run.module._malloc(utf8.length);
        run.module.HEAPU8.set(utf8, at);
        return at;
      });
      run.module.HEAP32.set([args[0], args[1], 0], argv >> 2);
      status = await Promise.race([
        run.module.ccall("main", "number", ["number", "number"], [2, argv], { async: true }),
        abort,
      ]);
      afterEditor(run, path, before, status, out);
    } catch (error) {
      say(lines(out.all) + "The editor stopped: " + (error && error.message ? error.message : error));
      keepIfUnsaved(run);
    } finally {
      run.module = null;
      session = null;
      setView("start");
      showKept();
    }
  }

  function afterEditor(run, path, before, status, out) {
    const fs = run.module.FS;
    let after = null;
    try { after = fs.stat(path); } catch (error) { after = null; }
    const text = lines(out.all);
    if (after !== null) {
      const saved = fs.readFile(path);
      // A save writes a new file under the name (a new inode), or the same one anew.
      const changed = before === null || after.ino !== before.ino ||
          after.mtime.getTime() !== before.mtime.getTime() || !sameBytes(saved, run.bytes);
      if (changed) {
        keep(run.name, null);
        run.stored = null;
        setCurrent(run.name, saved);
        download(run.name, saved);
      }
    }
    // Kept edits the editor wrote itself (a way out of its own): the newest FILE.save*.
    let newest = null;
    for (const entry of fs.readdir("/campaign")) {
      if (!entry.startsWith(run.name + ".save")) continue;
      const stat = fs.stat("/campaign/" + entry);
      if (newest === null || stat.mtime >= newest.mtime) newest = { entry, mtime: stat.mtime };
    }
    if (newest !== null) keep(run.name, fs.readFile("/campaign/" + newest.entry));
    if (status !== 0 || text !== "") say(text);
  }

  window.addEventListener("beforeunload", (event) => {
    if (session === null || !keepIfUnsaved(session)) return;
    event.preventDefault();
    event.returnValue = "The unsaved edits are kept in this browser.";
  });

  // --- The toolbox: one command in a fresh instance. --------------------------------------------
  let runs = 0;
  let busy = false;

  // Runs quibchl with args in /files, files (name: bytes) written there first, the folders of
  // the files asked back made; resolves to the exit status, the text printed, standard output
  // alone and the files asked back.
  async function quibchl(args, files, back) {
    const out = newOutput();
    let exited = null;
    const module = await instantiate("quibchl", "createQuibchl", out, {
      onExit: (code) => { exited = code; },
    });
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
      else throw error;
    }
    if (exited !== null) status = exited;
    const got = {};
    for (const name of back) {
      try { got[name] = module.FS.readFile("/files/" + name); } catch (error) { /* not made */ }
    }
    return { status, text: lines(out.all), stdout: lines(out.stdout), files: got };
  }

  function showOutput(text, status) {
    const output = $("output");
    output.textContent = text;
    output.dataset.status = String(status);
    output.dataset.runs = String(++runs);
  }

  // A toolbox button's work, never while the editor runs or another command does.
  function command(id, work) {
    $(id).addEventListener("click", () => toolbox(work));
  }
  async function toolbox(work) {
    if (session !== null || busy) return;
    busy = true;
    say("");
    try {
      await work();
    } catch (error) {
      showOutput(String(error && error.message ? error.message : error) + "\n", 1);
    } finally {
      busy = false;
    }
  }

  function needCurrent() {
    if (current === null) throw new Error("Open, create or extract a campaign first.");
    return current;
  }
  async function needFile(id, what) {
    const file = $(id).files[0];
    if (!file) throw new Error("Pick " + what + " first.");
    return { name: safeName(file.name), bytes: await bytesOf(file) };
  }

  // Files named as picked, side by side in the command's folder; one whose name another
  // already has goes into a folder of its own, "other".
  const beside = (name, taken) => (name === taken ? "other/" + name : name);

  command("install", async () => {
    const camp = needCurrent();
    const game = await needFile("game-file", "the game's qbst.exe");
    const campaign = beside(camp.name, game.name);
    const files = { [game.name]: game.bytes, [campaign]: camp.bytes };
    const dry = await quibchl(["install", "--dry-run", campaign, game.name], files, []);
    if (dry.status !== 0) return showOutput(dry.text, dry.status);
    const done = await quibchl(["install", campaign, game.name], files, [game.name]);
    showOutput(dry.text + done.text, done.status);
    if (done.status === 0 && done.files[game.name]) download(game.name, done.files[game.name]);
  });

  command("extract", async () => {
    const game = await needFile("game-file", "the game's qbst.exe");
    const name = baseName(game.name) + ".chl";
    const path = beside(name, game.name);
    const result = await quibchl(["extract", game.name, path], { [game.name]: game.bytes }, [path]);
    showOutput(result.text, result.status);
    if (result.status === 0 && result.files[path]) {
      setCurrent(name, result.files[path]);
      download(name, result.files[path]);
    }
  });

  command("export", async () => {
    const camp = needCurrent();
    const result = await quibchl(["export", camp.name], { [camp.name]: camp.bytes }, []);
    showOutput(result.text, result.status);
    if (result.status === 0) {
      download(baseName(camp.name) + ".json", new TextEncoder().encode(result.stdout));
    }
  });

  for (const id of ["check", "show"]) {
    command(id, async () => {
      const camp = needCurrent();
      const result = await quibchl([id, camp.name], { [camp.name]: camp.bytes }, []);
      showOutput(result.text, result.status);
    });
  }

  command("diff", async () => {
    const camp = needCurrent();
    const other = await needFile("other-file", "the campaign to compare with");
    const otherPath = beside(other.name, camp.name);
    const result = await quibchl(["diff", camp.name, otherPath],
                                 { [camp.name]: camp.bytes, [otherPath]: other.bytes }, []);
    showOutput(result.text, result.status);
  });

  // The report of the current campaign (against the campaign picked to compare with, when
  // there is one), downloaded as NAME.html and shown below, sandboxed: it has no script.
  // quibchl writes it into a folder of its own (the command makes no folder; the page does).
  command("report", async () => {
    const camp = needCurrent();
    const files = { [camp.name]: camp.bytes };
    const args = ["report"];
    const picked = $("other-file").files[0];
    if (picked) {
      const other = await needFile("other-file", "the campaign to compare with");
      const otherPath = beside(other.name, camp.name);
      files[otherPath] = other.bytes;
      args.push("--against", otherPath);
    }
    const name = baseName(camp.name) + ".html";
    const path = "report/" + name;  // a folder no picked file is in
    args.push(camp.name, path);
    const result = await quibchl(args, files, [path]);
    showOutput(result.text, result.status);
    // The frame is made with the first report: a frame in the page costs its load a document.
    let view = $("report-view");
    if (result.status === 0 && result.files[path]) {
      download(name, result.files[path]);
      if (!view) {
        view = document.createElement("iframe");
        view.id = "report-view";
        view.title = "The campaign's report";
        view.setAttribute("sandbox", "");
        $("output").after(view);
      }
      view.srcdoc = new TextDecoder().decode(result.files[path]);
      view.hidden = false;
    } else if (view) {
      view.hidden = true;
    }
  });

  $("json-file").addEventListener("change", () => toolbox(async () => {
    const json = await needFile("json-file", "a JSON file");
    const name = baseName(json.name) + ".chl";
    const path = beside(json.name, name);
    const result = await quibchl(["import", path, name], { [path]: json.bytes }, [name]);
    showOutput(result.text, result.status);
    if (result.status === 0 && result.files[name]) {
      setCurrent(name, result.files[name]);
      download(name, result.files[name]);
    }
    $("json-file").value = "";
  }));

  // --- Opening a campaign. --------------------------------------------------------------------
  async function openFile(file) {
    if (session !== null || busy || !file) return;
    runEditor(file.name, await bytesOf(file));
  }
  $("campaign-file").addEventListener("change", () => {
    const file = $("campaign-file").files[0];
    $("campaign-file").value = "";
    openFile(file);
  });
  $("new").addEventListener("click", () => {
    if (session === null && !busy) runEditor($("new-name").value.trim() || "camp.chl", null);
  });
  $("new-name").addEventListener("keydown", (event) => {
    if (event.key === "Enter") $("new").click();
  });
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) openFile(file);
  });

  setView("start");
  showKept();
})();
