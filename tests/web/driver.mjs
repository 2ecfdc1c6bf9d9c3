// The browser tests' driver: one browser of one engine (the system's, never a downloaded one)
// and one page at a time in it, driven by JSON commands, one a line on stdin, one JSON answer a
// line on stdout. The engines and what each one's driver can do: engines.cjs; Chromium and
// Firefox are driven here through puppeteer-core, WebKit by webdriver.mjs.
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
//   screen                    -> rows (25 strings), row, col, draws, view
//   wait_draws above         until data-frames > above                             -> screen
//   wait_for selector [above attr]  until the element exists (and, with attr, its attribute
//                             read as a number is > above)                           -> element
//   upload id path|paths      the files into <input type=file id=...>
//   click id|selector         a click on the element
//   element id|selector       -> exists, text, attributes (an object)
//   downloads count           waits until count downloads of this page have completed
//                             -> downloads: [{name, path}] in the order they began (where
//                             the engine gives no download events, in the order found in
//                             the page's download folder, each under the name it was given)
//   log                       -> console_errors (text and source URL), requests (every URL
//                             asked for), failed (URL and reason: a network error or an HTTP
//                             status of 400 or more), dialogs (beforeunload and the like)
//   eval expression           the expression's value in the page (awaited)   -> value
//   cdp method [params]       a Chrome DevTools Protocol command on the page's session (a
//                             device's size and touch: Emulation.setDeviceMetricsOverride,
//                             Emulation.setTouchEmulationEnabled)             -> result
//   screenshot path           a PNG of the page
//   pdf path [format]         the page printed to PDF, format A4 (default) or Letter
//   cdp method [params]       a DevTools protocol command on the page's own session (e.g.
//                             Page.getAppManifest, Network.emulateNetworkConditions)
//                                                                          -> result
//   viewport width height     the page's viewport resized to width x height CSS pixels
//   tab                       a second page (a tab) in the page's browser context: same
//                             storage, locks and downloads, its logs into the same lists ->
//                             tab, its index (the first page is 0)
//   tab_close tab             closes that tab (its beforeunload dialog, if any, accepted)
//   Any command with "tab": N acts on that tab, brought to the front (a tab behind runs no
//                             draws), which stays the one acted on.
//   close                     closes the browser and ends the driver
//
// A command the engine's driver cannot do (engines.cjs) answers an error. The ready line, the
// first answer, carries the browser's version, the pids of the processes to kill should the
// driver hang, and the engine's entry of engines.cjs (engine, can, cannot, leave_text).
//
// `node driver.mjs [--engine chromium|firefox|webkit] [--scratch FOLDER]`: the engine (else
// QUIB_BROWSER, else chromium); the profile and the downloads go under FOLDER, each removed at
// the end. Chromium: QUIB_CHROMIUM, else `chromium` on PATH, --no-sandbox only as root;
// Firefox: QUIB_FIREFOX, else firefox-esr or firefox on PATH.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import engines from './engines.cjs';
import chromium from './chromium.cjs';
import {
  DEFAULT_TIMEOUT_MS, DownloadFolder, READ_SCREEN, SETTLE, altCode, keyStrokes, selectorOf,
  withTimeout,
} from './protocol.mjs';

// Chromium over the DevTools protocol and Firefox over WebDriver BiDi, both through
// puppeteer-core; engine is "chromium" or "firefox".
class PuppeteerDriver {
  constructor(engine, scratch) {
    this.engine = engine;
    this.profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
    this.downloadRoot = fs.mkdtempSync(path.join(scratch, 'downloads-'));
    this.browser = null;
    this.context = null;
    this.page = null;
    this.pageCount = 0;
  }

  async start() {
    const { default: puppeteer } = await import('puppeteer-core');
    const viewport = { width: 1280, height: 900 };
    if (this.engine === 'chromium') {
      this.browser = await puppeteer.launch({
        executablePath: chromium.chromiumPath(), headless: false,
        args: chromium.chromiumArgs(this.profile), pipe: true, defaultViewport: viewport,
      });
      this.session = await this.browser.target().createCDPSession();
      this.session.on('Browser.downloadWillBegin', (e) => this.downloadBegan(e));
      this.session.on('Browser.downloadProgress', (e) => this.downloadProgressed(e));
    } else {
      this.browser = await puppeteer.launch({
        browser: 'firefox', executablePath: engines.programs('firefox').browser, headless: true,
        userDataDir: this.profile, defaultViewport: viewport,
        // Whole-microsecond clocks, as the other engines have (the bench's key times), and
        // no first-run pages or update checks.
        extraPrefsFirefox: { 'privacy.reduceTimerPrecision': false, 'app.update.auto': false,
                             'browser.shell.checkDefaultBrowser': false },
      });
    }
    this.version = await this.browser.version();
    this.pids = [this.browser.process()?.pid].filter(Boolean);
  }

  async stop() {
    try {
      if (this.browser) await withTimeout(this.browser.close(), 5000, 'close');
    } catch {
      this.browser?.process()?.kill('SIGKILL');
    }
    fs.rmSync(this.profile, { recursive: true, force: true });
    fs.rmSync(this.downloadRoot, { recursive: true, force: true });
  }

  // -- the page --------------------------------------------------------------------------------

  async newPage(init) {
    if (this.context) await this.context.close().catch(() => {});
    this.pageCount += 1;
    this.downloadDir = path.join(this.downloadRoot, String(this.pageCount));
    fs.mkdirSync(this.downloadDir);
    this.downloads = [];            // {guid, name, path, state} in the order they began
    this.consoleErrors = [];
    this.requests = [];
    this.failed = [];
    this.dialogs = [];
    this.waiters = [];
    this.tabs = [];
    if (this.engine === 'chromium') {
      this.context = await this.browser.createBrowserContext();
      await this.session.send('Browser.setDownloadBehavior', {
        behavior: 'allowAndName', downloadPath: this.downloadDir, eventsEnabled: true,
        browserContextId: this.context.id,
      });
      this.folder = null;
    } else {
      // BiDi names no download: they land in the context's folder, watched there.
      this.context = await this.browser.createBrowserContext({
        downloadBehavior: { policy: 'allow', downloadPath: this.downloadDir } });
      this.folder = new DownloadFolder(this.downloadDir, this.downloadDir + '-kept');
    }
    this.page = await this.context.newPage();
    const page = this.page;
    if (init) await page.evaluateOnNewDocument(init);
    page.on('console', (m) => {
      // Firefox's word on the icon it asks for itself (the request dropped below) is not the
      // page's.
      if (m.type() !== 'error' || /^Failed to load ‘[^’]*\/favicon\.ico’/.test(m.text()))
        return;
      const where = m.location()?.url;
      this.consoleErrors.push(m.text() + (where ? ' (' + where + ')' : ''));
    });
    page.on('pageerror', (e) => this.consoleErrors.push('uncaught: ' + (e.message || e)));
    page.on('request', (r) => this.requests.push(r.url()));
    page.on('requestfailed', (r) => {
      // A download ends its navigation request aborted (net::ERR_ABORTED in Chromium,
      // NS_BINDING_ABORTED in Firefox): not a failure.
      // Nor is the icon Firefox asks for itself, for a document naming none (a text file),
      // aborted when the page moves on (or, answered, missing: below).
      const reason = r.failure()?.errorText ?? 'failed';
      if (!(/ABORTED/.test(reason) && /^blob:|^data:|\/favicon\.ico$/.test(r.url())))
        this.failed.push({ url: r.url(), reason });
    });
    page.on('response', (r) => {
      if (r.status() >= 400 && !/\/favicon\.ico$/.test(r.url()))
        this.failed.push({ url: r.url(), reason: 'HTTP ' + r.status() });
    });
    page.on('dialog', (d) => {
      this.dialogs.push({ type: d.type(), message: d.message() });
      d.accept().catch(() => {});
    });
    this.tabs.push(page);
    return {};
  }

  // A second page in the context: its errors and dialogs logged with the first's.
  async newTab() {
    const page = await this.context.newPage();
    page.on('console', (m) => {
      if (m.type() !== 'error') return;
      this.consoleErrors.push(m.text() + ' (tab ' + this.tabs.indexOf(page) + ')');
    });
    page.on('pageerror', (e) => this.consoleErrors.push('uncaught: ' + (e.message || e)));
    page.on('request', (r) => this.requests.push(r.url()));
    page.on('response', (r) => {
      if (r.status() >= 400) this.failed.push({ url: r.url(), reason: 'HTTP ' + r.status() });
    });
    page.on('dialog', (d) => {
      this.dialogs.push({ type: d.type(), message: d.message() });
      d.accept().catch(() => {});
    });
    this.tabs.push(page);
    this.page = page;
    return { tab: this.tabs.length - 1 };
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

  // The tab acted on brought to the front, as a user's would be: a tab behind runs no draws.
  async useTab(index) {
    const page = this.tabTo(index);
    if (page !== this.page) await page.bringToFront();
    this.page = page;
  }

  tabTo(index) {
    const page = this.tabs?.[index];
    if (!page || page.isClosed()) throw new Error('no open tab ' + index);
    return page;
  }

  needPage() {
    if (!this.page) throw new Error('no page: send {"cmd": "page"} first');
    return this.page;
  }

  async screen() {
    return this.needPage().evaluate(READ_SCREEN);
  }

  async draws() {
    return (await this.screen()).draws ?? -1;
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
                      (s && s.rows ? ' (draws ' + s.draws + '):\n' + s.rows.join('\n') : ''));
    }
    return this.screen();
  }

  async sendKey(key) {
    const keyboard = this.needPage().keyboard;
    // A touch device's keys (Chromium): a tap on an element, or text from the on-screen keyboard.
    if (typeof key === 'object' && key !== null && typeof key.tap === 'string') {
      const target = await this.needPage().$(key.tap);
      if (!target) throw new Error('nothing to tap at ' + key.tap);
      return target.tap();
    }
    if (typeof key === 'object' && key !== null && typeof key.insert === 'string') {
      return keyboard.sendCharacter(key.insert);
    }
    for (const stroke of keyStrokes(key)) {
      if (stroke.alt === undefined) {
        await keyboard.press(stroke.key);
        continue;
      }
      await keyboard.down('Alt');
      try {
        await keyboard.press(altCode(stroke.alt));
      } finally {
        await keyboard.up('Alt');
      }
    }
  }

  element(command) {
    return this.needPage().$(selectorOf(command));
  }

  // -- commands --------------------------------------------------------------------------------

  async run(command) {
    const timeout = command.timeout ?? DEFAULT_TIMEOUT_MS;
    if (command.tab !== undefined && command.cmd !== 'tab_close') await this.useTab(command.tab);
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
          const before = command.wait ? await this.draws() : 0;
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
      case 'wait_draws':
        return { screen: await this.waitFrames(command.above ?? -1, timeout) };
      case 'wait_for': {
        const page = this.needPage();
        const where = selectorOf(command);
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
        // Emptied first: Firefox takes no new file whose name is the one already picked.
        await handle.evaluate((e) => { e.value = ''; });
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
        if (this.folder) return { downloads: await this.folder.wait(count, timeout) };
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
      case 'screenshot':
        await this.needPage().screenshot({ path: command.path, fullPage: true });
        return {};
      case 'pdf':
        await this.needPage().pdf({ path: command.path, format: command.format ?? 'A4',
                                    printBackground: true, timeout });
        return {};
      case 'cdp': {
        if (this.engine !== 'chromium') throw new Error(engines.describe(this.engine).cannot.cdp);
        const page = this.needPage();
        if (!this.pageSessions) this.pageSessions = new WeakMap();
        if (!this.pageSessions.has(page)) this.pageSessions.set(page, await page.createCDPSession());
        return { result: await this.pageSessions.get(page).send(command.method, command.params ?? {}) };
      }
      case 'viewport':
        await this.needPage().setViewport({ width: command.width, height: command.height });
        return {};
      case 'tab':
        return this.newTab();
      case 'tab_close': {
        const page = this.tabTo(command.tab);
        await page.close({ runBeforeUnload: true });
        await withTimeout(new Promise((resolve) => {
          if (page.isClosed()) resolve(); else page.once('close', resolve);
        }), timeout, 'tab_close');
        if (this.page === page) this.page = this.tabs.find((t) => !t.isClosed()) ?? null;
        return {};
      }
      case 'close':
        return { closing: true };
      default:
        throw new Error('unknown command ' + JSON.stringify(command.cmd));
    }
  }
}

function answer(object) {
  process.stdout.write(JSON.stringify(object) + '\n');
}

function option(name, otherwise) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : otherwise;
}

async function main() {
  // Under the folder named by --scratch (its caller removes it, even after a kill), else
  // under a new temporary folder of the driver's own.
  const named = option('--scratch', null);
  const scratch = named ?? fs.mkdtempSync(path.join(os.tmpdir(), 'quib-web-driver-'));
  let engine = option('--engine', process.env.QUIB_BROWSER || 'chromium');
  let driver = null;
  try {
    const entry = engines.describe(engine);
    engines.programs(engine);
    if (entry.protocol === 'webdriver') {
      const { WebDriverDriver } = await import('./webdriver.mjs');
      driver = new WebDriverDriver(engine, scratch);
    } else {
      driver = new PuppeteerDriver(engine, scratch);
    }
    await withTimeout(driver.start(), 30000, 'starting ' + engine);
    answer({ ok: true, ready: true, version: driver.version, pids: driver.pids, ...entry });
  } catch (e) {
    answer({ error: 'cannot start the browser: ' + (e.message || e) });
    await driver?.stop().catch(() => {});
    if (!named) fs.rmSync(scratch, { recursive: true, force: true });
    process.exit(1);
  }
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
  if (!named) fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(0);
}

main();
