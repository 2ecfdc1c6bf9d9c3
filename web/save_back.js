// Saving back to the file the user opened, where the browser lets the page write it (the File
// System Access API: a handle from showOpenFilePicker, written through createWritable, which
// the browser swaps in whole when it is closed); elsewhere the page downloads. The handles of
// kept edits are kept in IndexedDB where the browser can store them (by the run's id), so that
// kept edits can be written back after a reload. The words the page says of it are here too.
// A classic script: sets quib.saveBack (also under Node, for its test).
"use strict";
(function (quib) {
  const READ_WRITE = { mode: "readwrite" };

  // Whether the browser can give the page a file it may write.
  const canWrite = (window) => typeof window.showOpenFilePicker === "function";

  // An error in words that go inside a sentence of the page's.
  const reason = (error) =>
    String(error && error.message ? error.message : error).replace(/\.+$/, "");

  // Leave to write the file of handle, asked of the user where the browser has not given it
  // yet (which needs a user's gesture: a click, a key): { granted, why }.
  async function askToWrite(handle) {
    try {
      if (await handle.queryPermission(READ_WRITE) === "granted") return { granted: true, why: "" };
      if (await handle.requestPermission(READ_WRITE) === "granted") {
        return { granted: true, why: "" };
      }
      return { granted: false, why: "permission refused" };
    } catch (error) {
      return { granted: false, why: reason(error) };
    }
  }

  // Writes bytes over the file of handle through the browser's whole-file swap: the file holds
  // its old bytes or the new ones, never a part. opened: what the file held when it was opened;
  // a file changed since is not written over. Rejects with an Error that says why.
  async function write(handle, bytes, opened) {
    const leave = await askToWrite(handle);
    if (!leave.granted) throw new Error(leave.why);
    if (opened) {
      let now;
      try {
        now = new Uint8Array(await (await handle.getFile()).arrayBuffer());
      } catch (error) {
        throw new Error("it cannot be read (" + reason(error) + ")");
      }
      if (!quib.files.sameBytes(now, opened)) {
        throw new Error("it changed since it was opened, and is left as it is");
      }
    }
    const writable = await handle.createWritable();
    try {
      await writable.write(bytes);
      await writable.close();
    } catch (error) {
      await Promise.resolve().then(() => writable.abort()).catch(() => {});
      throw error;
    }
  }

  // The handles kept by run id over backend ({ get, put, delete, keys }, each a promise:
  // IndexedDB's, or a test's). Never throws: a handle the browser cannot store (or no storage
  // at all) is simply not kept, and the page says nothing more than that S downloads.
  function Handles(backend) {
    const quiet = (promise, otherwise) => Promise.resolve().then(promise).catch(() => otherwise);
    return {
      put: (id, handle) => quiet(async () => {
        if (!backend) return false;
        await backend.put(id, handle);
        return true;
      }, false),
      get: (id) => quiet(() => (backend ? backend.get(id) : null), null).then((h) => h || null),
      remove: (id) => quiet(() => backend && backend.delete(id), undefined),
      // The ids of kept handles; those of no record in live (a Set) are let go.
      async ids(live) {
        const ids = await quiet(() => (backend ? backend.keys() : []), []);
        const kept = new Set();
        for (const id of ids) {
          if (live.has(id)) kept.add(id);
          else await this.remove(id);
        }
        return kept;
      },
    };
  }

  // IndexedDB as a Handles backend: the database quibtask, its store handles.
  function indexedBackend(indexedDB) {
    if (!indexedDB) return null;
    let opened = null;
    const database = () => opened || (opened = new Promise((resolve, reject) => {
      const request = indexedDB.open("quibtask", 1);
      request.onupgradeneeded = () => request.result.createObjectStore("handles");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    }));
    const run = (mode, act) => database().then((db) => new Promise((resolve, reject) => {
      const transaction = db.transaction("handles", mode);
      const request = act(transaction.objectStore("handles"));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    }));
    return {
      get: (id) => run("readonly", (store) => store.get(id)),
      put: (id, handle) => run("readwrite", (store) => store.put(handle, id)),
      delete: (id) => run("readwrite", (store) => store.delete(id)),
      keys: () => run("readonly", (store) => store.getAllKeys()),
    };
  }

  // What S does for a run, said in the editor's view before the first save. target: the
  // run's file ({ handle, granted, why }), null when it has none.
  function before(name, target, isNew) {
    if (target && target.granted) return "S writes " + name + " back to the file you opened.";
    if (target) {
      return "S downloads " + name + ": the browser did not let the page write to the file " +
          "you opened (" + target.why + "), which stays as it was.";
    }
    if (isNew) return "S downloads " + name + ": a new campaign has no file to write back to.";
    return "S downloads " + name + " under its name: the browser gave the page no way to " +
        "write to the file you opened, which stays as it was.";
  }
  const written = (name) => name + " saved: written back to the file you opened.";
  const notWritten = (name, why) => name + " saved, but not written back to the file you " +
      "opened: " + why + ". The saved copy stays in this browser: write it back or download " +
      "it from the list.";

  // The page's part of it: opens through the browser's picker where it can write, keeps the
  // handles of runs, writes a save back. page: { window, say(text), forget(id) (lets a kept
  // record go, its handle too: forget below), showKept(), running() (the id of the run the
  // editor runs, else null: its handle stays while it runs, record or none) }.
  function forPage({ window, say, forget, showKept, running }) {
    const handles = Handles(indexedBackend(window.indexedDB));
    const document = window.document;

    // A click on input (a file input) picks through the browser's picker instead, where the
    // page may write what is picked; open(file, target) then opens it (file: a File).
    // A picker the browser refuses (not one the user cancelled) leaves the file input its own.
    function pickInstead(input, open) {
      if (!canWrite(window)) return;
      let usable = true;
      input.addEventListener("click", async (event) => {
        if (!usable) return;
        event.preventDefault();
        let handle;
        try {
          [handle] = await window.showOpenFilePicker();
        } catch (error) {
          if (error && error.name === "AbortError") return;
          usable = false;
          say("The browser's file picker failed (" + reason(error) + "): pick the campaign " +
              "again, and S will download it.");
          return;
        }
        const target = Object.assign({ handle }, await askToWrite(handle));
        let file;
        try {
          file = await handle.getFile();
        } catch (error) {
          say(handle.name + " cannot be read: " + reason(error));
          return;
        }
        open(file, target);
      });
    }

    // The run's file, remembered with its kept edits where the browser can store it.
    function remember(id, target) {
      if (target) handles.put(id, target.handle);
    }
    // The file of kept edits, the leave to write it asked again (on the user's click).
    async function reopen(id) {
      const handle = await handles.get(id);
      return handle ? Object.assign({ handle }, await askToWrite(handle)) : null;
    }

    // A save of bytes by run ({ id, name, from, target }): written back to its file, the kept
    // saved copy let go once the write has succeeded. False when the run has no file the page
    // may write (the caller downloads). The page says how it went.
    function save(run, bytes) {
      if (!run.target || !run.target.granted) return false;
      say("Writing " + run.name + " back to the file you opened…");
      writeBack(run.id, run.name, run.target.handle, bytes, run.from);
      return true;
    }
    async function writeBack(id, name, handle, bytes, opened) {
      try {
        await write(handle, bytes, opened);
      } catch (error) {
        say(notWritten(name, reason(error)));
        showKept();
        return;
      }
      forget(id);
      say(written(name));
      showKept();
    }

    // Adds to each saved record of list (the start view's) that has a file a button that
    // writes it back there. records: the kept records by id.
    async function decorate(list, records) {
      const ids = await handles.ids(new Set([...records.keys(), running()]));
      for (const item of list.querySelectorAll("li[data-run]")) {
        const record = records.get(item.dataset.run);
        if (!record || record.state !== "saved" || !ids.has(record.id) ||
            item.querySelector(".write-kept")) continue;
        const button = document.createElement("button");
        button.className = "write-kept";
        button.dataset.name = record.name;
        button.dataset.run = record.id;
        button.textContent = "Write it back to " + record.name;
        button.addEventListener("click", async () => {
          const target = await reopen(record.id);
          if (!target) return showKept();
          say("Writing " + record.name + " back to the file you opened…");
          writeBack(record.id, record.name, target.handle, record.bytes, record.from);
        });
        item.append(" ", button);
      }
    }

    // The handle of a kept record let go (not that of the run the editor runs).
    function forgetHandle(id) {
      if (id !== running()) handles.remove(id);
    }

    return { pickInstead, remember, reopen, save, decorate, forget: forgetHandle };
  }

  quib.saveBack = {
    canWrite, askToWrite, write, Handles, indexedBackend, before, written, notWritten, forPage,
  };
})(globalThis.quib = globalThis.quib || {});
