// The kept edits on the page: each editor run keeps its campaign in the browser's storage
// under a key of its own while it is unsaved, and its saved bytes, marked as saved, until the
// user dismisses them (the page cannot know that a download landed). The names, which is
// unsaved and which kept edits the editor wrote come from the module; this keeps the records.
//
// A record, under "quibtask.run:" + the run's id, as JSON:
//   name    the campaign's name as picked (shown and downloaded)
//   state   "unsaved" | "saved"
//   time    when it was kept, in ms since 1970
//   bytes   the campaign, base64
//   from    the file it came from as opened, base64; null for a new campaign
// Kept edits of the page before runs had keys ("quibtask.kept:" + name, base64 bytes) are
// taken over as unsaved records of their own.
// A classic script: sets quib.keptEdits (also under Node, for its test).
"use strict";
(function (quib) {
  const RUN_PREFIX = "quibtask.run:";
  const OLD_PREFIX = "quibtask.kept:";
  // How many records stay. Unsaved records never go but by the user's hand. Saved ones (their
  // download offered already) stay up to the MOST_SAVED newest; and when the storage is full,
  // they go, oldest first, to make room for another record. When no saved one is left to go,
  // the record is not stored, and the caller is told. The page says each.
  const MOST_SAVED = 5;

  // A new run's id: unique across tabs and visits.
  function newRunId(now = Date.now(), random = Math.random) {
    return now.toString(36) + "-" + Math.floor(random() * 0x100000000).toString(36);
  }

  // The browser's storage as the page can use it: storage() returns localStorage or throws
  // (Firefox with site storage off has none; Chromium blocking site data throws). Refused,
  // the records live in memory for the page's life and refused says why.
  function openStore(storage) {
    let backing = null;
    let refused = "";
    try {
      backing = storage();
      if (!backing) throw new Error("the browser gives the page no storage");
      const probe = RUN_PREFIX + "probe";
      backing.setItem(probe, "");
      backing.removeItem(probe);
    } catch (error) {
      refused = (error && error.message) || String(error);
      backing = memoryStorage();
    }
    return new Store(backing, refused);
  }

  function memoryStorage() {
    const map = new Map();
    return {
      get length() { return map.size; },
      key: (i) => Array.from(map.keys())[i] ?? null,
      getItem: (k) => (map.has(k) ? map.get(k) : null),
      setItem: (k, v) => { map.set(k, String(v)); },
      removeItem: (k) => { map.delete(k); },
    };
  }

  class Store {
    constructor(backing, refused) {
      this.backing = backing;
      this.refused = refused;  // "" when the browser's storage is in use
    }

    keys() {
      const found = [];
      for (let i = 0; i < this.backing.length; ++i) found.push(this.backing.key(i));
      return found;
    }

    // Every record, newest first: [{ id, name, state, time, bytes, from }].
    list() {
      const records = [];
      for (const key of this.keys()) {
        if (!key || !key.startsWith(RUN_PREFIX)) continue;
        const record = this.get(key.slice(RUN_PREFIX.length));
        if (record) records.push(record);
      }
      return records.sort((a, b) => b.time - a.time || (a.id < b.id ? -1 : 1));
    }

    get(id) {
      let parsed;
      try {
        parsed = JSON.parse(this.backing.getItem(RUN_PREFIX + id));
      } catch (error) {
        return null;
      }
      if (!parsed || typeof parsed.bytes !== "string") return null;
      return {
        id, name: String(parsed.name), state: parsed.state === "saved" ? "saved" : "unsaved",
        time: Number(parsed.time) || 0, bytes: quib.files.fromBase64(parsed.bytes),
        from: typeof parsed.from === "string" ? quib.files.fromBase64(parsed.from) : null,
      };
    }

    // Stores the record, making room by the rule above: returns the saved records dropped,
    // oldest first, each with why ("full": to make room; "most": beyond MOST_SAVED). Throws
    // what the storage threw (a full one: QuotaExceededError) when no saved record is left
    // to drop; those dropped by then stay dropped, and the error holds them (error.dropped).
    put(id, { name, state, time, bytes, from }) {
      const text = JSON.stringify({
        name, state, time, bytes: quib.files.toBase64(bytes),
        from: from ? quib.files.toBase64(from) : null,
      });
      const dropped = [];
      for (;;) {
        try {
          this.backing.setItem(RUN_PREFIX + id, text);
          break;
        } catch (error) {
          const oldest = this.list().filter((r) => r.state === "saved" && r.id !== id).pop();
          if (!oldest) {
            if (error && typeof error === "object") error.dropped = dropped;
            throw error;
          }
          this.remove(oldest.id);
          dropped.push(Object.assign(oldest, { why: "full" }));
        }
      }
      if (state === "saved") dropped.push(...this.dropOldSaved());
      return dropped;
    }

    remove(id) {
      this.backing.removeItem(RUN_PREFIX + id);
    }

    dropOldSaved() {
      const saved = this.list().filter((r) => r.state === "saved");
      const dropped = saved.slice(MOST_SAVED).reverse();
      for (const record of dropped) this.remove(record.id);
      return dropped.map((record) => Object.assign(record, { why: "most" }));
    }

    // The old page's records (one per name) taken over as runs of their own.
    takeOverOld(now = Date.now()) {
      for (const key of this.keys()) {
        if (!key || !key.startsWith(OLD_PREFIX)) continue;
        try {
          const bytes = quib.files.fromBase64(this.backing.getItem(key));
          this.put(newRunId(now), {
            name: key.slice(OLD_PREFIX.length), state: "unsaved", time: now, bytes, from: null,
          });
          this.backing.removeItem(key);
        } catch (error) {
          // Left as it was: taken over on a later visit, or never, but never lost.
        }
      }
    }
  }

  // How a record differs from the file it came from, in words.
  function difference(record) {
    if (record.from === null) return "a new campaign";
    const count = quib.files.bytesDiffering(record.bytes, record.from);
    if (count === 0) return "the same as the file opened";
    return count + (count === 1 ? " byte differs" : " bytes differ") + " from the file opened";
  }

  quib.keptEdits = { RUN_PREFIX, MOST_SAVED, newRunId, openStore, memoryStorage, difference };
})(globalThis.quib = globalThis.quib || {});
