// The page's views: the start view (open or start a campaign, the kept edits, the toolbox and
// the game's buttons) and the editor's screen, wired to the browser. What the editor did comes
// from the module (quib.modules), the kept records from quib.keptEdits, keys from
// quib.console. A classic script: sets quib.views; start(window) runs the page.
"use strict";
(function (quib) {
  const { files, keptEdits } = quib;
  const LOCK_PREFIX = "quibtask.open:";   // a Web Lock held by the tab a run is open in
  const CHANNEL = "quibtask.kept";        // told of every change to the kept records

  // When a record was kept, in words of the user's locale.
  const when = (time) => new Date(time).toLocaleString();

  // The lines a kept record shows (the start view's list): [what, about].
  function keptWords(record, openElsewhere) {
    const about = "kept " + when(record.time) + "; " + keptEdits.difference(record) +
        (openElsewhere ? "; open in another tab" : "");
    if (record.state === "saved") return [record.name + " saved: download it again", about];
    return ["Unsaved edits of " + record.name + " kept: open them", about];
  }

  // A report as its view shows it: its links within it (#mission-N) resolved against the
  // view's own document, about:srcdoc, not the tools page's address, which would load the
  // page into the view. The downloaded report is quibchl's bytes, unchanged.
  const FRAME_BASE = '<base href="about:srcdoc">';
  function reportInFrame(html) {
    const head = /<head(\s[^>]*)?>/i.exec(html);
    if (head === null) return FRAME_BASE + html;
    const at = head.index + head[0].length;
    return html.slice(0, at) + FRAME_BASE + html.slice(at);
  }

  function start(window) {
    const document = window.document;
    const $ = (id) => document.getElementById(id);
    const modules = quib.modules.Modules(quib.loader.page);
    // The editor fetched, compiled and its first instance made from the start, so that it is
    // ready when the first campaign opens; after each run, the next run's.
    function prepareEditor() {
      modules.prepare().catch((error) => {
        if (!(error instanceof quib.modules.ModuleAbort)) say(error.message);
      });
    }
    prepareEditor();
    const store = keptEdits.openStore(() => window.localStorage);
    const channel = "BroadcastChannel" in window ? new window.BroadcastChannel(CHANNEL) : null;
    const locks = window.navigator.locks || null;
    // Saving back to the file opened, where the browser lets the page write it.
    const back = quib.saveBack.forPage({ window, say, forget, showKept,
                                         running: () => (session ? session.id : null) });

    function say(text) {
      $("message").textContent = text;
    }
    function told() {
      if (channel) channel.postMessage("changed");
    }
    // Stores a record by the store's rule (kept_edits.js); every record dropped and a record
    // not stored is said, never silent. True when stored.
    let full = null;  // the id of the run whose edits the full storage refused, while it does
    function keep(id, record) {
      let dropped;
      try {
        dropped = store.put(id, record);
      } catch (error) {
        sayDropped(error.dropped || []);
        const why = "its storage is full (" + (error && error.message ? error.message : error) + ")";
        if (record.state === "saved") {
          say("The saved copy of " + record.name + " cannot be kept in this browser: " + why +
              ". Only its download is offered.");
        } else {
          // Said until this run's edits are kept again.
          full = id;
          note("The unsaved edits of " + record.name + " cannot be kept in this browser: " +
               why + ". Save with S to download them, and discard kept edits you no longer need.");
        }
        return false;
      }
      sayDropped(dropped);
      if (full === id) {
        full = null;
        note("");
      }
      told();
      return true;
    }
    function sayDropped(dropped) {
      if (dropped.length === 0) return;
      say(dropped.map((old) => "The saved copy of " + old.name + " kept " + when(old.time) +
          " is no longer kept: " + (old.why === "full" ? "the browser's storage is full"
          : "the page keeps the " + keptEdits.MOST_SAVED + " newest") + ".").join("\n"));
    }
    // The note where the user looks, in both views: a refused or full storage ("" clears).
    function note(text) {
      $("storage-note").textContent = text;
      $("storage-note").hidden = text === "";
    }
    function forget(id) {
      store.remove(id);
      back.forget(id);
      told();
    }

    if (store.refused) {
      note("Edits cannot be kept in this browser: it refuses the page its storage (" +
           store.refused + "). The editor runs; save with S to download them.");
    } else {
      store.takeOverOld();
    }


    // --- The current campaign: the last one opened, created, saved or made. -----------------
    let current = null;  // { name, bytes }
    function setCurrent(name, bytes) {
      current = { name, bytes: new Uint8Array(bytes) };
      $("current").textContent = name;
      const view = $("report-view");
      if (view) view.hidden = true;   // a report of another campaign
    }

    // --- Web Locks: which runs are open in a tab. ---------------------------------------------
    // Holds the lock of run id until the function it resolves to is called (which resolves
    // once the lock is free); null when another tab holds it.
    function hold(id) {
      if (!locks) return Promise.resolve(async () => {});
      return new Promise((resolve) => {
        let release;
        const held = new Promise((r) => { release = r; });
        const request = locks.request(LOCK_PREFIX + id, { ifAvailable: true }, (lock) => {
          if (!lock) return resolve(null);
          resolve(() => { release(); return request; });
          return held;
        });
        request.catch(() => resolve(async () => {}));
      });
    }
    // Once another tab lets run id go (its editor ended, or the tab closed), the list is
    // shown again: the lock is taken as soon as it is free, and let go at once.
    const awaited = new Set();
    function awaitRelease(id) {
      if (!locks || awaited.has(id)) return;
      awaited.add(id);
      locks.request(LOCK_PREFIX + id, () => {}).catch(() => {}).finally(() => {
        awaited.delete(id);
        if (session === null) showKept();
      });
    }
    async function heldIds() {
      if (!locks) return new Set();
      try {
        const state = await locks.query();
        return new Set(state.held.map((l) => l.name).filter((n) => n.startsWith(LOCK_PREFIX))
                       .map((n) => n.slice(LOCK_PREFIX.length)));
      } catch (error) {
        return new Set();
      }
    }

    // --- The kept edits' list. ------------------------------------------------------------------
    async function showKept() {
      const held = await heldIds();
      const list = $("kept");
      list.replaceChildren();
      for (const record of store.list()) {
        if (session !== null && session.id === record.id) continue;
        const elsewhere = held.has(record.id);
        if (elsewhere) awaitRelease(record.id);
        const [what, about] = keptWords(record, elsewhere);
        const item = document.createElement("li");
        item.dataset.run = record.id;
        item.dataset.state = elsewhere ? "open" : record.state;
        const main = button(record.state === "saved" ? "download-kept" : "open-kept", what, record);
        const words = document.createElement("span");
        words.className = "kept-about";
        words.textContent = about;
        if (record.state === "saved") {
          main.addEventListener("click", () => files.download(record.name, record.bytes));
          const dismiss = button("dismiss-kept", "Dismiss", record);
          dismiss.addEventListener("click", () => { forget(record.id); showKept(); });
          item.append(main, " ", words, " ", dismiss);
        } else {
          main.disabled = elsewhere;
          main.addEventListener("click", () => openKept(record.id));
          item.append(main, " ", words);
          if (!elsewhere) {
            const drop = button("drop-kept", "Discard them", record);
            drop.addEventListener("click", () => { forget(record.id); showKept(); });
            item.append(" ", drop);
          }
        }
        list.appendChild(item);
      }
      await back.decorate(list, new Map(store.list().map((r) => [r.id, r])));
    }
    function button(className, text, record) {
      const b = document.createElement("button");
      b.className = className;
      b.dataset.name = record.name;
      b.dataset.run = record.id;
      b.textContent = text;
      return b;
    }
    if (channel) channel.onmessage = () => { if (session === null) showKept(); };

    async function openKept(id) {
      const record = store.get(id);
      if (session !== null || busy || record === null) return;
      const release = await hold(id);
      if (release === null) {
        say("These edits of " + record.name + " are open in another tab.");
        return showKept();
      }
      runEditor(record.name, record.bytes,
                { id, from: record.from, before: record, release, target: await back.reopen(id) });
    }

    // --- The screen and the keys. ---------------------------------------------------------------
    const screen = quib.console.Screen($("screen"), $("cursor"), document);
    let session = null;  // the editor's run, while one runs
    let reported = null;  // the campaign the report shown is of

    function sendKey(packed) {
      const run = session;
      if (run === null || packed === null) return;
      if (run.waiter !== null) {
        const waiter = run.waiter;
        run.waiter = null;
        waiter(packed);
      } else {
        run.keys.push(packed);
      }
    }
    // The keys go to the editor but for the leave key, zoom and a control the keyboard is on
    // (quib.keyboard).
    const keyboard = quib.keyboard.Keyboard(window, $("screen"), $("bench"));
    document.addEventListener("keydown", (event) => {
      if (session === null) return;
      const where = keyboard.route(event);
      if (where === "leave") {
        event.preventDefault();
        keyboard.leave();
      }
      if (where !== "editor") return;
      const packed = keyboard.keyOfEvent(event);
      if (packed === null) return;  // an input method's: its characters come as input events
      event.preventDefault();
      sendKey(packed);
    });
    for (const key of document.querySelectorAll("button.key")) {
      key.addEventListener("mousedown", (event) => event.preventDefault());  // keeps focus
      key.addEventListener("click", () => sendKey(quib.console.keyOfName(key.dataset.key)));
    }
    quib.touchKeys.attach(window, sendKey);  // the on-screen keyboard's characters

    function setView(view) {
      document.body.dataset.view = view;
    }

    // --- The editor. ----------------------------------------------------------------------------
    // Stores the run's campaign under its key while the module says it is unsaved; once it is
    // not, the run's key holds what it held before the run (nothing for a new run).
    function keepRun(run) {
      if (run.unsaved) {
        const bytes = modules.campaignOf(run);
        if (bytes !== null && (run.stored === null || !files.sameBytes(run.stored, bytes))) {
          run.stored = bytes;
          run.kept = keep(run.id, { name: run.name, state: "unsaved", time: Date.now(), bytes,
                                   from: run.from });
        }
      } else if (run.stored !== null) {
        run.stored = null;
        putBack(run);
      }
    }
    function putBack(run) {
      if (run.before) keep(run.id, run.before);
      else forget(run.id);
    }

    // Runs the editor on name (as picked): bytes as opened, or null for a new campaign. kept:
    // the kept record it continues ({ id, from, before, release, target }), else a new run;
    // target: the file a save is written back to (quib.saveBack), null where it downloads.
    async function runEditor(name, bytes, kept = null, target = null) {
      if (session !== null) return;
      const id = kept ? kept.id : keptEdits.newRunId();
      const release = kept ? kept.release : await hold(id);
      const file = files.runName(name);
      const run = {
        id, name, file, from: kept ? kept.from : bytes, before: kept ? kept.before : null,
        release: release || (async () => {}), keys: [], waiter: null, unsaved: false, stored: null,
        kept: true, module: null, watched: null, target: kept ? kept.target : target,
      };
      session = run;
      setView("editor");
      keyboard.focusScreenSoon();
      say("");
      back.remember(id, run.target);
      $("save-note").textContent = quib.saveBack.before(name, run.target, bytes === null);
      let first = true;
      const page = {
        draw: (texts, column, row) => screen.draw(texts, column, row),
        key: () => new Promise((resolve) => {
          if (run.keys.length > 0) resolve(run.keys.shift());
          else run.waiter = resolve;
        }),
        drawn(r) {
          if (first) {
            first = false;
            setCurrent(name, bytes !== null ? bytes : modules.asLoadedOf(r));
          }
          keepRun(r);
          // A report of the campaign before this edit goes.
          const view = $("report-view");
          if (view && !view.hidden && reported !== null) {
            const now = modules.campaignOf(r);
            if (now !== null && !files.sameBytes(now, reported)) view.hidden = true;
          }
          screen.counted();
        },
      };
      try {
        const result = await modules.editor({ file, argument: files.argument(file), bytes, page, run });
        afterEditor(run, result);
      } catch (error) {
        // A fault in the module: what it said, one line, and the kept edits left as they are.
        const kept = run.stored !== null && run.kept
            ? " Its unsaved edits are kept as they were at the last screen." : "";
        const why = error instanceof quib.modules.ModuleAbort
            ? error.words() : String(error && error.message ? error.message : error);
        say((error.text || "") + "The editor stopped (" + why + ")." + kept);
      } finally {
        run.module = null;
        session = null;
        if (full === run.id) {   // the run is over: its edits are no longer waiting for room
          full = null;
          note("");
        }
        setView("start");
        prepareEditor();
        await run.release();
        showKept();
      }
    }

    function afterEditor(run, result) {
      let line = "";
      if (result.saved !== null) {
        // Kept, marked as saved, until dismissed: the page cannot know the download landed.
        say("");
        const kept = keep(run.id, { name: run.name, state: "saved", time: Date.now(),
                                    bytes: result.saved, from: run.from });
        const keptSaid = $("message").textContent;  // copies dropped, or this one not kept
        setCurrent(run.name, result.saved);
        if (!back.save(run, result.saved)) {
          files.download(run.name, result.saved);
          line = (kept ? run.name + " saved: the download is offered; the saved copy stays in " +
              "this browser (Download again) until you dismiss it." : "") +
              (kept && keptSaid ? "\n" : "") + keptSaid;
        }
      } else if (result.keptByModule !== null) {
        keep(run.id, { name: run.name, state: "unsaved", time: Date.now(),
                       bytes: result.keptByModule.bytes, from: run.from });
      } else {
        putBack(run);  // the user chose to leave without saving: nothing more is kept
      }
      const text = result.text + line;
      if (result.status !== 0 || text !== "") say(text);
    }

    window.addEventListener("beforeunload", (event) => {
      if (session === null || !session.unsaved) return;
      event.preventDefault();
      event.returnValue = session.kept && !store.refused
          ? "The unsaved edits are kept in this browser." : "The unsaved edits are not kept.";
    });

    // --- The toolbox: one command in a fresh instance of its own. ---------------------------
    let runs = 0;
    let busy = false;

    function showOutput(text, status) {
      const output = $("output");
      output.textContent = text;
      output.dataset.status = String(status);
      output.dataset.runs = String(++runs);
    }

    // A toolbox button's work, never while another command runs.
    function command(id, work) {
      $(id).addEventListener("click", () => toolbox(work));
    }
    async function toolbox(work) {
      if (busy) return;
      busy = true;
      say("");
      try {
        await work();
      } catch (error) {
        if (error instanceof quib.modules.ModuleAbort) {
          showOutput((error.text || "") + "The toolbox stopped (" + error.words() + "): " +
                     "nothing was changed or downloaded, and the kept edits are as they " +
                     "were.\n", 1);
        } else {
          showOutput(String(error && error.message ? error.message : error) + "\n", 1);
        }
      } finally {
        busy = false;
        // The keys go back to the editor, if it runs: the focus to its screen.
        if (session !== null) keyboard.focusScreen();
      }
    }
    const quibchl = (args, given, back) => modules.toolbox(args, given, back);

    // The current campaign; while the editor runs, as edited (read from the editor's memory,
    // its own instance never called: the toolbox runs in an instance of its own).
    function needCurrent() {
      if (current === null) throw new Error("Open, create or extract a campaign first.");
      const edited = session !== null ? modules.campaignOf(session) : null;
      return { name: current.name, file: files.runName(current.name),
               bytes: edited !== null ? edited : current.bytes };
    }
    async function needFile(id, what) {
      const file = $(id).files[0];
      if (!file) throw new Error("Pick " + what + " first.");
      return { name: file.name, file: files.runName(file.name), bytes: await files.bytesOf(file) };
    }
    // A second file's place: beside the first, or in a folder no file name takes.
    function beside(name, taken) {
      return name === taken ? files.freeFolder("other", [taken, name]) + "/" + name : name;
    }
    const arg = files.argument;

    command("install", async () => {
      const camp = needCurrent();
      const game = await needFile("game-file", "the game's qbst.exe");
      const campaign = beside(camp.file, game.file);
      const given = { [game.file]: game.bytes, [campaign]: camp.bytes };
      const dry = await quibchl(["install", "--dry-run", arg(campaign), arg(game.file)], given, []);
      if (dry.status !== 0) return showOutput(dry.text, dry.status);
      const done = await quibchl(["install", arg(campaign), arg(game.file)], given, [game.file]);
      showOutput(dry.text + done.text, done.status);
      if (done.status === 0 && done.files[game.file]) {
        files.download(game.name, done.files[game.file]);
        // The line's qbst.exe.original is the game as picked: offered under that name.
        original = { name: game.name + ".original", bytes: game.bytes };
        $("download-original").textContent =
            "Download the game as it was (" + original.name + ")";
        $("download-original").hidden = false;
      }
    });

    let original = null;  // the game as it was before the last install
    $("download-original").addEventListener("click", () => {
      if (original !== null) files.download(original.name, original.bytes);
    });
    $("clear-other").addEventListener("click", () => { $("other-file").value = ""; });

    command("extract", async () => {
      const game = await needFile("game-file", "the game's qbst.exe");
      const name = files.baseName(game.name) + ".chl";
      const file = files.runName(name);
      const path = beside(file, game.file);
      const result = await quibchl(["extract", arg(game.file), arg(path)],
                                   { [game.file]: game.bytes }, [path]);
      showOutput(result.text, result.status);
      if (result.status === 0 && result.files[path]) {
        setCurrent(name, result.files[path]);
        files.download(name, result.files[path]);
        say("Extracted " + name + " from " + game.name + ": downloaded, and the current campaign.");
      }
    });

    command("export", async () => {
      const camp = needCurrent();
      const result = await quibchl(["export", arg(camp.file)], { [camp.file]: camp.bytes }, []);
      showOutput(result.text, result.status);
      if (result.status === 0) {
        files.download(files.baseName(camp.name) + ".json", new TextEncoder().encode(result.stdout));
      }
    });

    for (const id of ["check", "show"]) {
      command(id, async () => {
        const camp = needCurrent();
        const result = await quibchl([id, arg(camp.file)], { [camp.file]: camp.bytes }, []);
        showOutput(result.text, result.status);
      });
    }

    command("diff", async () => {
      const camp = needCurrent();
      const other = await needFile("other-file", "the campaign to compare with");
      const otherPath = beside(other.file, camp.file);
      const result = await quibchl(["diff", arg(camp.file), arg(otherPath)],
                                   { [camp.file]: camp.bytes, [otherPath]: other.bytes }, []);
      showOutput(result.text, result.status);
    });

    // The report of the current campaign (against the campaign picked to compare with, when
    // there is one), downloaded as NAME.html and shown below, sandboxed: it runs no script.
    // quibchl writes it into a folder of its own (the command makes no folder; the page does).
    command("report", async () => {
      const camp = needCurrent();
      const given = { [camp.file]: camp.bytes };
      const args = ["report"];
      const picked = $("other-file").files[0];
      const taken = [camp.file];
      if (picked) {
        const other = await needFile("other-file", "the campaign to compare with");
        const otherPath = beside(other.file, camp.file);
        given[otherPath] = other.bytes;
        taken.push(otherPath.split("/")[0]);
        args.push("--against", arg(otherPath));
      }
      const name = files.baseName(camp.name) + ".html";
      const path = files.freeFolder("report", taken) + "/" + files.runName(name);
      args.push(arg(camp.file), path);
      const result = await quibchl(args, given, [path]);
      showOutput(result.text, result.status);
      // The report's view is made with the first report: an iframe in the page costs its load a document.
      let view = $("report-view");
      if (result.status === 0 && result.files[path]) {
        files.download(name, result.files[path]);
        if (!view) {
          view = document.createElement("iframe");
          view.id = "report-view";
          view.title = "The campaign's report";
          // No script runs in it; of the page's origin, so that the page can read where it is.
          view.setAttribute("sandbox", "allow-same-origin");
          $("output").after(view);
        }
        view.srcdoc = reportInFrame(new TextDecoder().decode(result.files[path]));
        view.hidden = false;
        reported = camp.bytes;
      } else if (view) {
        view.hidden = true;
      }
    });

    $("json-file").addEventListener("change", () => toolbox(async () => {
      const json = await needFile("json-file", "a JSON file");
      const name = files.baseName(json.name) + ".chl";
      const file = files.runName(name);
      const path = beside(json.file, file);
      const result = await quibchl(["import", arg(path), arg(file)], { [path]: json.bytes }, [file]);
      showOutput(result.text, result.status);
      if (result.status === 0 && result.files[file]) {
        setCurrent(name, result.files[file]);
        files.download(name, result.files[file]);
        say("Made " + name + " from " + json.name + ": downloaded, and the current campaign.");
      }
      $("json-file").value = "";
    }));

    // --- Share codes and links: the Share button and the offer of a shared campaign. --------
    quib.share.wire({
      window, quibchl, toolbox, needCurrent, showOutput, editing: () => session !== null,
      open(name, bytes) {
        if (session !== null || busy) return false;
        runEditor(name, bytes);
        return true;
      },
    });

    // --- Opening a campaign. ------------------------------------------------------------------
    // target: the file to write a save back to (quib.saveBack), null where S downloads.
    async function openFile(file, target = null) {
      if (session !== null || busy || !file) return;
      runEditor(file.name, await files.bytesOf(file), null, target);
    }
    back.pickInstead($("campaign-file"), openFile);
    $("campaign-file").addEventListener("change", () => {
      const file = $("campaign-file").files[0];
      $("campaign-file").value = "";
      openFile(file);
    });
    $("new").addEventListener("click", () => {
      if (session !== null || busy) return;
      const name = $("new-name").value.trim() || "camp.chl";
      runEditor(files.withExtension(name, ".chl"), null);
    });
    $("new-name").addEventListener("keydown", (event) => {
      if (event.key === "Enter") $("new").click();
    });
    document.addEventListener("dragover", (event) => event.preventDefault());
    document.addEventListener("drop", (event) => {
      event.preventDefault();
      const file = event.dataTransfer && event.dataTransfer.files[0];
      if (file) openFile(file);
      else say("The browser gave the page no file from that drop: pick the campaign with " +
               "\"Open a campaign\" instead.");
    });

    setView("start");
    showKept();
  }

  quib.views = { start, keptWords, reportInFrame };
})(globalThis.quib = globalThis.quib || {});
if (typeof document !== "undefined" && document.getElementById("screen")) {
  globalThis.quib.views.start(window);
}
