// What both of the driver's engine sides share (driver.mjs over puppeteer-core, webdriver.mjs
// over W3C WebDriver): the key names, the scripts run in the page to read and wait for the
// screen, bounded waits, and the download folder that is watched where a browser gives no
// download events.

import fs from 'node:fs';
import path from 'node:path';

export const DEFAULT_TIMEOUT_MS = 10000;

// tmux key name -> the KeyboardEvent key (puppeteer's key names).
export const NAMED_KEYS = {
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight',
  PageUp: 'PageUp', PageDown: 'PageDown', PPage: 'PageUp', NPage: 'PageDown',
  Home: 'Home', End: 'End', IC: 'Insert', DC: 'Delete', BSpace: 'Backspace',
  Enter: 'Enter', Escape: 'Escape', Tab: 'Tab', Space: ' ',
};
for (let n = 1; n <= 12; n++) NAMED_KEYS['F' + n] = 'F' + n;

// The `code` of the key that types c on a US keyboard, for Alt+c.
const PUNCTUATION_CODES = {
  ',': 'Comma', '.': 'Period', '/': 'Slash', ';': 'Semicolon', "'": 'Quote', '[': 'BracketLeft',
  ']': 'BracketRight', '\\': 'Backslash', '-': 'Minus', '=': 'Equal', '`': 'Backquote',
};

export function altCode(c) {
  if (/^[a-z]$/i.test(c)) return 'Key' + c.toUpperCase();
  if (/^[0-9]$/.test(c)) return 'Digit' + c;
  if (c in PUNCTUATION_CODES) return PUNCTUATION_CODES[c];
  throw new Error('no key for Alt+' + c);
}

// A key of the command ("Up", "M-n", "x", {"text": "ab"}) as what to press: a list of
// {key} (a name of NAMED_KEYS' values or one character) or {alt: c}. Throws on an unknown name.
export function keyStrokes(key) {
  if (typeof key === 'object' && key !== null && typeof key.text === 'string')
    return [...key.text].map((c) => ({ key: c }));
  if (typeof key !== 'string') throw new Error('a key is a name or {"text": ...}');
  const alt = /^M-(.)$/.exec(key);
  if (alt) {
    altCode(alt[1]);   // throws for a key no keyboard has
    return [{ alt: alt[1] }];
  }
  if (key in NAMED_KEYS) return [{ key: NAMED_KEYS[key] }];
  if ([...key].length === 1) return [{ key }];   // one character: itself, as tmux
  throw new Error('unknown key name ' + JSON.stringify(key));
}

export function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(what + ': no answer within ' + ms + ' ms')), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A frame of the browser and a task after it: what a key's handler queued has run.
export const SETTLE = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

export const READ_SCREEN = () => {
  const screen = document.getElementById('screen');
  if (!screen) return { rows: null, row: null, col: null, draws: null,
                        view: document.body ? document.body.dataset.view ?? null : null };
  const number = (name) => {
    const v = screen.getAttribute(name);
    return v === null ? null : Number(v);
  };
  return {
    rows: Array.from(screen.children, (child) => child.textContent),
    row: number('data-row'), col: number('data-col'), draws: number('data-frames'),
    view: document.body.dataset.view ?? null,
  };
};

export function CSS_escape(id) {
  return String(id).replace(/[^a-zA-Z0-9_-]/g, (c) => '\\' + c.codePointAt(0).toString(16) + ' ');
}

// The selector a command names its element by: "#id" or its selector.
export function selectorOf(command) {
  if (command.id !== undefined) return '#' + CSS_escape(command.id);
  if (command.selector !== undefined) return command.selector;
  throw new Error('name the element by id or selector');
}

// A name as a download was given it, where a browser wrote it as NAME(N).EXT because NAME.EXT
// was there already (Firefox): seen holds the names already in the folder.
function givenName(name, seen) {
  const m = /^(.*)\((\d+)\)(\.[^.]*)?$/.exec(name);
  if (!m) return name;
  const plain = m[1] + (m[3] ?? '');
  return seen.has(plain) ? plain : name;
}

// Downloads found in a folder the browser writes them to: a file that appears, or is written
// anew (WebKit overwrites a name), is a download, complete once no partial file of it is left
// (NAME.part, Firefox's) and its size and time held between two looks; each complete one is
// copied at once under keep/, so that a later one of the same name leaves its bytes alone.
// Dot files and folders are not downloads (WebKit's HOME holds its caches).
export class DownloadFolder {
  constructor(folder, keep) {
    this.folder = folder;
    this.keep = keep;
    fs.mkdirSync(keep, { recursive: true });
    this.stamps = new Map();     // name -> "size mtime" of the last download taken from it
    this.looks = new Map();      // name -> "size mtime" at the previous look
    this.list = [];              // {name, path, state} in the order found
    for (const name of this.names()) this.stamps.set(name, this.stamp(name));
  }

  names() {
    let entries;
    try {
      entries = fs.readdirSync(this.folder, { withFileTypes: true });
    } catch {
      return [];
    }
    return entries.filter((e) => e.isFile() && !e.name.startsWith('.')).map((e) => e.name);
  }

  stamp(name) {
    try {
      const s = fs.statSync(path.join(this.folder, name), { bigint: true });
      return s.size + ' ' + s.mtimeNs;
    } catch {
      return null;
    }
  }

  look() {
    const names = this.names();
    const partial = new Set(names.filter((n) => n.endsWith('.part')).map((n) => n.slice(0, -5)));
    for (const name of names.sort()) {
      if (name.endsWith('.part') || partial.has(name)) continue;
      const now = this.stamp(name);
      if (now === null || now === this.stamps.get(name)) continue;
      if (this.looks.get(name) !== now) {      // new or still changing: look again
        this.looks.set(name, now);
        continue;
      }
      this.stamps.set(name, now);
      const kept = path.join(this.keep, String(this.list.length + 1));
      fs.copyFileSync(path.join(this.folder, name), kept);
      const seen = new Set(this.list.map((d) => d.file));
      this.list.push({ name: givenName(name, seen), file: name, path: kept, state: 'completed' });
    }
  }

  async wait(count, timeout) {
    const deadline = Date.now() + timeout;
    for (;;) {
      this.look();
      if (this.list.length >= count) break;
      if (Date.now() > deadline)
        throw new Error('downloads: ' + count + ' not completed (' + this.list.length + ' found)');
      await sleep(20);
    }
    return this.list.map(({ name, path: p, state }) => ({ name, path: p, state }));
  }
}
