// The browser tests' driver: one headless Chromium (the system's, never a downloaded one) and
// one page at a time in it, driven by JSON commands, one a line on stdin, one JSON answer a line
// on stdout.
//
// Every answer is an object: {"ok": true, ...} or {"error": "..."}; every wait has a timeout
// (the command's "timeout" in ms, 10000 by default), so a command never hangs. Commands
// ("cmd"), with their fields and what the answer adds:
//
//   page [init]               a fresh page in a fresh browser context (own storage, own
//                             downloads, own logs); the previous page and context are closed;
//                             init, a script, runs in every document before the page's own
//   open url                  loads url, waiting for the load event
//   reload                    reloads, waiting for the load event (the beforeunload dialog, if
//                             any, is accepted and counted in "dialogs" of log)
//   keys keys [wait]          each item a tmux key name (Up Down Left Right PageUp PageDown
//                             Home End IC DC BSpace Enter Escape Tab F1..F12, M-x for Alt+x)
//                             or one character, or {"text": "..."} for literal characters,
//                             each sent as real keyboard
//                             events; {"tap": selector}, a touch on that element, and
//                             {"insert": "..."}, text as an on-screen keyboard gives it
//                             (CDP's Input.insertText: input events, no keydown);
//                             with wait, each key then waits until #screen's
//                             data-frames passes the count it had before the key, and then
//                             for a frame of the browser and a task after it      -> screen
//   screen                    -> rows (25 strings), row, col, frames, view
//   wait_frames above         until data-frames > above                             -> screen
//   wait_for selector [above attr]  until the element exists (and, with attr, its attribute
//                             read as a number is > above)                           -> element
//   upload id path|paths      the files into <input type=file id=...>
//   click id|selector         a click on the element
//   element id|selector       -> exists, text, attributes (an object)
//   downloads count           waits until count downloads of this page have completed
//                             -> downloads: [{name, path}] in the order they began
//   log                       -> console_errors (text and source URL), requests (every URL
//                             asked for), failed (URL and reason: a network error or an HTTP
//                             status of 400 or more), dialogs (beforeunload and the like)
//   eval expression           the expression's value in the page (awaited)   -> value
//   cdp method [params]       a Chrome DevTools Protocol command on the page's session (a
//                             device's size and touch: Emulation.setDeviceMetricsOverride,
//                             Emulation.setTouchEmulationEnabled)             -> result
//   screenshot path           a PNG of the page
//   pdf path [format]         the page printed to PDF, format A4 (default) or Letter
//   close                     closes the browser and ends the driver
//
// The browser: QUIB_CHROMIUM, else `chromium` on PATH; a new empty profile folder, removed at
// the end; --no-sandbox only when running as root. `node driver.mjs [--scratch FOLDER]`: the
// profile and the downloads go under FOLDER.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import puppeteer from 'puppeteer-core';
import chromium from './chromium.cjs';

const DEFAULT_TIMEOUT_MS = 10000;

const NAMED_KEYS = {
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

function altCode(c) {
  if (/^[a-z]$/i.test(c)) return 'Key' + c.toUpperCase();
  if (/^[0-9]$/.test(c)) return 'Digit' + c;
  if (c in PUNCTUATION_CODES) return PUNCTUATION_CODES[c];
  throw new Error('no key for Alt+' + c);
}

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(what + ': no answer within ' + ms + ' ms')), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// A frame of the browser and a task after it: what a key's handler queued has run.
const SETTLE = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

const READ_SCREEN = () => {
  const screen = document.getElementById('screen');
  if (!screen) return { rows: null, row: null, col: null, frames: null,
                        view: document.body ? document.body.dataset.view ?? null : null };
  const number = (name) => {
    const v = screen.getAttribute(name);
    return v === null ? null : Number(v);
  };
  return {
    rows: Array.from(screen.children, (child) => child.textContent),
    row: number('data-row'), col: number('data-col'), frames: number('data-frames'),
    view: document.body.dataset.view ?? null,
  };
};

class Driver {
  constructor() {
    // Under the folder named by --scratch (its caller removes it, even after a kill), else
    // under a new temporary folder of the driver's own.
    const at = process.argv.indexOf('--scratch');
    this.ownScratch = !(at > 0);
    this.scratch = this.ownScratch ? fs.mkdtempSync(path.join(os.tmpdir(), 'quibweb-driver-'))
                                   : process.argv[at + 1];
    this.profile = fs.mkdtempSync(path.join(this.scratch, 'profile-'));
    this.downloadRoot = fs.mkdtempSync(path.join(this.scratch, 'downloads-'));
    this.browser = null;
    this.context = null;
    this.page = null;
    this.pageCount = 0;
  }

  async start() {
    const args = chromium.chromiumArgs(this.profile);
    this.browser = await puppeteer.launch({
      executablePath: chromium.chromiumPath(), headless: false, args, pipe: true,
      defaultViewport: { width: 1280, height: 900 },
    });
    this.session = await this.browser.target().createCDPSession();
    this.session.on('Browser.downloadWillBegin', (e) => this.downloadBegan(e));
    this.session.on('Browser.downloadProgress', (e) => this.downloadProgressed(e));
  }

  async stop() {
    try {
      if (this.browser) await withTimeout(this.browser.close(), 5000, 'close');
    } catch {
      this.browser?.process()?.kill('SIGKILL');
    }
    fs.rmSync(this.profile, { recursive: true, force: true });
    fs.rmSync(this.downloadRoot, { recursive: true, force: true });
    if (this.ownScratch) fs.rmSync(this.scratch, { recursive: true, force: true });
  }

  // -- the page --------------------------------------------------------------------------------

  async newPage(init) {
    if (this.context) await this.context.close().catch(() => {});
    this.context = await this.browser.createBrowserContext();
    this.page = await this.context.newPage();
    this.pageCount += 1;
    this.downloadDir = path.join(this.downloadRoot, String(this.pageCount));
    fs.mkdirSync(this.downloadDir);
    this.downloads = [];            // {guid, name, path, state} in the order they began
    this.consoleErrors = [];
    this.requests = [];
    this.failed = [];
    this.dialogs = [];
    this.waiters = [];
    await this.session.send('Browser.setDownloadBehavior', {
      behavior: 'allowAndName', downloadPath: this.downloadDir, eventsEnabled: true,
      browserContextId: this.context.id,
    });
    const page = this.page;
    if (init) await page.evaluateOnNewDocument(init);
    page.on('console', (m) => {
      if (m.type() !== 'error') return;
      const where = m.location()?.url;
      this.consoleErrors.push(m.text() + (where ? ' (' + where + ')' : ''));
    });
    page.on('pageerror', (e) => this.consoleErrors.push('uncaught: ' + (e.message || e)));
    page.on('request', (r) => this.requests.push(r.url()));
    page.on('requestfailed', (r) => {
      // A download ends its navigation request with net::ERR_ABORTED: not a failure.
      const reason = r.failure()?.errorText ?? 'failed';
      if (!(reason === 'net::ERR_ABORTED' && /^blob:|^data:/.test(r.url())))
        this.failed.push({ url: r.url(), reason });
    });
    page.on('response', (r) => {
      if (r.status() >= 400) this.failed.push({ url: r.url(), reason: 'HTTP ' + r.status() });
    });
    page.on('dialog', (d) => {
      this.dialogs.push({ type: d.type(), message: d.message() });
      d.accept().catch(() => {});
    });
    return {};
  }

  downloadBegan(e) {
    if (!this.downloads) return;
    this.downloads.push({ guid: e.guid, name: e.suggestedFilename,
                          path: path.join(this.downloadDir, e.guid), state: 'inProgress' });
  }

  downloadProgressed(e) {
    const d = this.downloads?.find((x) => x.guid === e.guid);
    if (!d) return;
    if (e.state === 'completed' || e.state === 'canceled') d.state = e.state;
    this.waiters = this.waiters.filter((w) => !w());
  }

  needPage() {
    if (!this.page) throw new Error('no page: send {"cmd": "page"} first');
    return this.page;
  }

  async screen() {
    return this.needPage().evaluate(READ_SCREEN);
  }

  async frames() {
    return (await this.screen()).frames ?? -1;
  }

  async waitFrames(above, timeout) {
    const page = this.needPage();
    try {
      await page.waitForFunction((n) => {
        const s = document.getElementById('screen');
        return s !== null && Number(s.getAttribute('data-frames')) > n;
      }, { timeout, polling: 'mutation' }, above);
    } catch (e) {
      const s = await this.screen().catch(() => null);
      throw new Error('data-frames never passed ' + above + ' within ' + timeout + ' ms' +
                      (s && s.rows ? ' (frames ' + s.frames + '):\n' + s.rows.join('\n') : ''));
    }
    return this.screen();
  }

  async sendKey(key) {
    const keyboard = this.needPage().keyboard;
    if (typeof key === 'object' && key !== null && typeof key.text === 'string') {
      for (const c of key.text) await keyboard.press(c === ' ' ? ' ' : c);
      return;
    }
    if (typeof key === 'object' && key !== null && typeof key.tap === 'string') {
      const target = await this.needPage().$(key.tap);
      if (!target) throw new Error('nothing to tap at ' + key.tap);
      return target.tap();
    }
    if (typeof key === 'object' && key !== null && typeof key.insert === 'string') {
      return keyboard.sendCharacter(key.insert);
    }
    if (typeof key !== 'string') throw new Error('a key is a name, {"text"}, {"tap"} or {"insert"}');
    const alt = /^M-(.)$/.exec(key);
    if (alt) {
      await keyboard.down('Alt');
      try {
        await keyboard.press(altCode(alt[1]));
      } finally {
        await keyboard.up('Alt');
      }
      return;
    }
    if (key in NAMED_KEYS) return keyboard.press(NAMED_KEYS[key]);
    if ([...key].length === 1) return keyboard.press(key);   // one character: itself, as tmux
    throw new Error('unknown key name ' + JSON.stringify(key));
  }

  element(command) {
    const page = this.needPage();
    if (command.id !== undefined) return page.$('#' + CSS_escape(command.id));
    if (command.selector !== undefined) return page.$(command.selector);
    throw new Error('name the element by id or selector');
  }

  // -- commands --------------------------------------------------------------------------------

  async run(command) {
    const timeout = command.timeout ?? DEFAULT_TIMEOUT_MS;
    switch (command.cmd) {
      case 'page':
        return this.newPage(command.init);
      case 'open':
        await this.needPage().goto(command.url, { waitUntil: 'load', timeout });
        return {};
      case 'reload':
        await this.needPage().reload({ waitUntil: 'load', timeout });
        return {};
      case 'keys': {
        let screen = null;
        for (const key of command.keys ?? []) {
          const before = command.wait ? await this.frames() : 0;
          await this.sendKey(key);
          if (command.wait) {
            await this.waitFrames(before, timeout);
            // What the key started (a special key's second code, say) runs to its end first.
            await this.needPage().evaluate(SETTLE);
            screen = await this.screen();
          }
        }
        return { screen: screen ?? await this.screen() };
      }
      case 'screen':
        return { screen: await this.screen() };
      case 'wait_frames':
        return { screen: await this.waitFrames(command.above ?? -1, timeout) };
      case 'wait_for': {
        const page = this.needPage();
        const where = command.id !== undefined ? '#' + CSS_escape(command.id) : command.selector;
        try {
          await page.waitForFunction((sel, attr, above) => {
            const e = document.querySelector(sel);
            return e !== null && (attr == null || Number(e.getAttribute(attr)) > above);
          }, { timeout, polling: 'mutation' }, where, command.attr ?? null, command.above ?? 0);
        } catch {
          throw new Error(where + (command.attr ? ' ' + command.attr + ' never passed ' +
                          command.above : ' never appeared') + ' within ' + timeout + ' ms');
        }
        return this.run({ cmd: 'element', selector: where });
      }
      case 'upload': {
        const handle = await this.element(command);
        if (!handle) throw new Error('no such element');
        const paths = command.paths ?? [command.path];
        await handle.uploadFile(...paths);
        return {};
      }
      case 'click': {
        const handle = await this.element(command);
        if (!handle) throw new Error('no such element');
        await handle.click();
        return {};
      }
      case 'element': {
        const handle = await this.element(command);
        if (!handle) return { exists: false };
        const info = await handle.evaluate((e) => ({
          text: e.textContent,
          attributes: Object.fromEntries(Array.from(e.attributes, (a) => [a.name, a.value])),
          value: 'value' in e ? e.value : null,
        }));
        return { exists: true, ...info };
      }
      case 'downloads': {
        const count = command.count ?? 0;
        const done = () => this.downloads.filter((d) => d.state !== 'inProgress').length >= count;
        if (!done()) {
          await withTimeout(new Promise((resolve) => {
            this.waiters.push(() => { if (done()) { resolve(); return true; } return false; });
          }), timeout, 'downloads: ' + count + ' not completed (' + this.downloads.length +
             ' began)');
        }
        return { downloads: this.downloads.map(({ name, path: p, state }) =>
          ({ name, path: p, state })) };
      }
      case 'log':
        return { console_errors: this.consoleErrors, requests: this.requests,
                 failed: this.failed, dialogs: this.dialogs };
      case 'eval': {
        const value = await this.needPage().evaluate(
          (expression) => Promise.resolve((0, eval)(expression)), command.expression);
        return { value: value === undefined ? null : value };
      }
      case 'cdp': {
        if (!this.pageSession || this.pageSession.page !== this.page) {
          this.pageSession = { page: this.page, session: await this.page.createCDPSession() };
        }
        return { result: await this.pageSession.session.send(command.method, command.params ?? {}) };
      }
      case 'screenshot':
        await this.needPage().screenshot({ path: command.path, fullPage: true });
        return {};
      case 'pdf':
        await this.needPage().pdf({ path: command.path, format: command.format ?? 'A4',
                                    printBackground: true, timeout });
        return {};
      case 'close':
        return { closing: true };
      default:
        throw new Error('unknown command ' + JSON.stringify(command.cmd));
    }
  }
}

function CSS_escape(id) {
  return String(id).replace(/[^a-zA-Z0-9_-]/g, (c) => '\\' + c.codePointAt(0).toString(16) + ' ');
}

function answer(object) {
  process.stdout.write(JSON.stringify(object) + '\n');
}

async function main() {
  const driver = new Driver();
  try {
    await withTimeout(driver.start(), 30000, 'starting chromium');
  } catch (e) {
    answer({ error: 'cannot start the browser: ' + (e.message || e) });
    await driver.stop();
    process.exit(1);
  }
  answer({ ok: true, ready: true, version: await driver.browser.version(),
           pid: driver.browser.process()?.pid ?? null });
  const lines = readline.createInterface({ input: process.stdin });
  for await (const line of lines) {
    if (!line.trim()) continue;
    let command;
    try {
      command = JSON.parse(line);
    } catch {
      answer({ error: 'not a JSON line' });
      continue;
    }
    try {
      // Every command is bounded, past its own waits too.
      const limit = (command.timeout ?? DEFAULT_TIMEOUT_MS) + 5000;
      const result = await withTimeout(driver.run(command), limit, String(command.cmd));
      answer({ ok: true, ...result });
    } catch (e) {
      answer({ error: String(e.message || e) });
    }
    if (command.cmd === 'close') break;
  }
  await driver.stop();
  process.exit(0);
}

main();
