// The page as an installable app, served over HTTP from localhost or HTTPS: its manifest, the
// service worker that keeps the whole page_folder (service_worker.js) so that it opens and works with
// no network after the first visit, and the offer of a new version, taken only while no editor
// runs in any of the page's tabs (each run holds a Web Lock named LOCK_PREFIX + its id). From
// file:// there is none of it. Everywhere, the browser is asked once to keep the page's storage
// through its clean-up, when an editor first runs. A classic script: sets quib.app (also under
// Node, for its test); start(window) runs it.
"use strict";
(function (quib) {
  const LOCK_PREFIX = "quibtask.open:";   // views.js's lock of a run open in a tab
  // The browser's answer, once asked, in localStorage (beside the kept records, not among them).
  const ASKED = "quibpage.persist";

  const PERSIST_REFUSED = "This browser keeps no promise to hold the page's storage: when it " +
      "runs short of space it may clear the kept edits. Save with S to keep a campaign.";
  const UPDATE_READY = "A new version of the page is ready.";
  const UPDATE_WAITS = "A new version of the page is ready: it is taken once no editor is open " +
      "in this page or another tab of it (save or leave the editor first).";

  // Whether the page can be an app here: over HTTP(S) where the browser gives it workers (it
  // does on localhost and HTTPS only).
  function installable(location, navigator) {
    return (location.protocol === "http:" || location.protocol === "https:") &&
        !!navigator.serviceWorker;
  }

  // Whether an editor runs in a tab of the page, by the runs' locks (false without Web Locks:
  // then only this tab's view tells).
  async function editorOpen(locks) {
    if (!locks) return false;
    try {
      const state = await locks.query();
      return state.held.some((lock) => String(lock.name).startsWith(LOCK_PREFIX));
    } catch (error) {
      return false;
    }
  }

  // Asks the browser once (ever, for this storage) to keep the page's storage; resolves to
  // true when it keeps it, false when it refused (then said, by say), null when nothing was
  // asked (asked before, or the browser has no such thing, or no storage to note it in).
  async function askPersistOnce(storage, store, say) {
    if (!storage || typeof storage.persist !== "function") return null;
    let noted;
    try {
      noted = store().getItem(ASKED);
    } catch (error) {
      return null;   // no storage: the page says so already
    }
    if (noted !== null) return null;
    let kept = false;
    try {
      kept = (typeof storage.persisted === "function" && await storage.persisted()) ||
          await storage.persist();
    } catch (error) {
      kept = false;
    }
    try {
      store().setItem(ASKED, kept ? "kept" : "refused");
    } catch (error) { /* asked again on a later visit */ }
    if (!kept) say(PERSIST_REFUSED);
    return kept;
  }

  function start(window) {
    const document = window.document;
    const navigator = window.navigator;
    const $ = (id) => document.getElementById(id);
    const editorView = () => document.body.dataset.view === "editor";

    // The first editor run asks for lasting storage (a browser may ask the user).
    let asked = false;
    new window.MutationObserver(() => {
      if (asked || !editorView()) return;
      asked = true;
      askPersistOnce(navigator.storage, () => window.localStorage, (text) => {
        $("persist-note").textContent = text;
        $("persist-note").hidden = false;
      });
    }).observe(document.body, { attributes: true, attributeFilter: ["data-view"] });

    if (!installable(window.location, navigator)) return;
    const manifest = document.createElement("link");
    manifest.rel = "manifest";
    manifest.href = "manifest.webmanifest";
    document.head.appendChild(manifest);

    const workers = navigator.serviceWorker;
    let controlled = !!workers.controller;
    workers.addEventListener("controllerchange", () => {
      // The first visit's worker taking the page changes nothing; a new version reloads the
      // page where no editor runs (the old page would fetch the new version's files).
      const was = controlled;
      controlled = true;
      if (was && !editorView()) window.location.reload();
    });

    function offer(registration) {
      const waiting = registration.waiting;
      if (!waiting || !workers.controller) return;
      $("update-text").textContent = UPDATE_READY;
      $("update").hidden = false;
      $("update-now").onclick = async () => {
        if (editorView() || await editorOpen(navigator.locks)) {
          $("update-text").textContent = UPDATE_WAITS;
          return;
        }
        waiting.postMessage("take-update");
      };
    }
    workers.register("service_worker.js").then((registration) => {
      offer(registration);
      registration.addEventListener("updatefound", () => {
        const worker = registration.installing;
        if (!worker) return;
        worker.addEventListener("statechange", () => {
          if (worker.state === "installed") offer(registration);
        });
      });
    }, () => { /* no worker (a browser's setting): the page works as from file:// */ });
  }

  quib.app = {
    LOCK_PREFIX, ASKED, PERSIST_REFUSED, UPDATE_READY, UPDATE_WAITS, installable, editorOpen,
    askPersistOnce, start,
  };
})(globalThis.quib = globalThis.quib || {});
if (typeof document !== "undefined" && document.getElementById("update")) {
  globalThis.quib.app.start(window);
}
