// The driver's WebKit side: WebKitGTK's MiniBrowser, started by WebKitWebDriver under a virtual
// X server of its own (Xvfb; MiniBrowser has no headless mode), driven over classic W3C
// WebDriver: plain HTTP and JSON from Node's own fetch, no client library. It takes the
// driver's commands (driver.mjs) and answers as the puppeteer side does, within what W3C
// WebDriver gives (engines.cjs: webkit):
//   - a page is a new session (a new MiniBrowser, its storage its own), downloads land in the
//     driver's HOME, a folder of its own, and are found there (DownloadFolder);
//   - no events: console errors are those a catcher installed after each load saw, requests
//     are the documents' resource timing, failed requests and dialogs are never seen (WebDriver
//     accepts a leave dialog itself);
//   - no script before the page's, no PDF, screenshots of the window only;
//   - a tab is a new window of the session (New Window), acted on after Switch To Window; the
//     viewport is the window's rect less what the window's frame takes.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import engines from './engines.cjs';
import {
  DownloadFolder, READ_SCREEN, SETTLE, keyStrokes, selectorOf, sleep, withTimeout,
} from './protocol.mjs';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';   // W3C's key of an element reference

// W3C WebDriver's key values (the WebDriver standard's table of keys): NAMED_KEYS' names to them.
const W3C_KEYS = {
  ArrowUp: '\uE013', ArrowDown: '\uE015', ArrowLeft: '\uE012', ArrowRight: '\uE014',
  PageUp: '\uE00E', PageDown: '\uE00F', Home: '\uE011', End: '\uE010', Insert: '\uE016',
  Delete: '\uE017', Backspace: '\uE003', Enter: '\uE006', Escape: '\uE00C', Tab: '\uE004',
  Alt: '\uE00A',
};
for (let n = 1; n <= 12; n++) W3C_KEYS['F' + n] = String.fromCharCode(0xE031 + n - 1);

// Installed after each load: what the page logs as an error from then on, kept in the page.
const CATCHER = `
  if (!window.__quibLog) {
    const log = window.__quibLog = [];
    addEventListener('error', (e) => log.push('uncaught: ' + e.message +
      (e.filename ? ' (' + e.filename + ')' : '')));
    addEventListener('unhandledrejection', (e) => log.push('uncaught: ' + e.reason));
    const original = console.error;
    console.error = (...args) => { log.push(args.map(String).join(' ')); original.apply(console, args); };
  }`;
// What the document asked for and logged so far.
const HARVEST = `
  const named = performance.getEntriesByType('navigation').map((e) => e.name);
  return { errors: window.__quibLog ? window.__quibLog.slice() : [],
           requests: (named.length ? named : [location.href]).concat(
             performance.getEntriesByType('resource').map((e) => e.name)) };`;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The display number Xvfb chose, which it writes on the descriptor -displayfd names.
function startXvfb(program) {
  const xvfb = spawn(program, ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten',
                               'tcp'],
                     { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  return new Promise((resolve, reject) => {
    let text = '';
    let err = '';
    xvfb.stderr.on('data', (d) => { err += d; });
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve({ xvfb, display: ':' + text.trim() });
    });
    xvfb.once('exit', (code) => reject(new Error('Xvfb ended (' + code + '): ' + err.trim())));
  });
}

export class WebDriverDriver {
  constructor(engine, scratch) {
    this.engine = engine;
    this.scratch = scratch;
    this.home = fs.mkdtempSync(path.join(scratch, 'home-'));
    this.kept = fs.mkdtempSync(path.join(scratch, 'downloads-'));
    this.session = null;
    this.pageCount = 0;
  }

  async start() {
    const programs = engines.programs(this.engine);
    const { xvfb, display } = await startXvfb(programs.xvfb);
    this.xvfb = xvfb;
    this.display = display;
    await this.startDriver();
    await this.newSession();
    this.fresh = true;      // the first page may take the session start made
  }

  // The driver in a process group of its own (it starts a browser per session), on a free port.
  async startDriver() {
    const programs = engines.programs(this.engine);
    this.port = await freePort();
    this.base = 'http://127.0.0.1:' + this.port;
    this.server = spawn(programs.driver, ['--host=127.0.0.1', '--port=' + this.port], {
      env: { ...process.env, DISPLAY: this.display, HOME: this.home, XDG_DOWNLOAD_DIR: this.home,
             WAYLAND_DISPLAY: '' },
      stdio: ['ignore', 'ignore', 'ignore'], detached: true });
    this.pids = [this.server.pid, this.xvfb.pid];
    for (let tries = 0; ; tries++) {
      try {
        await this.http('GET', '/status');
        break;
      } catch (e) {
        if (tries > 200) throw e;
        await sleep(25);
      }
    }
  }

  // The driver and the browsers it started killed.
  killDriver() {
    try {
      process.kill(-this.server.pid, 'SIGKILL');
    } catch {
      this.server?.kill('SIGKILL');
    }
    this.session = null;
  }

  async stop() {
    if (this.session) await withTimeout(this.http('DELETE', this.at('')), 5000, 'close')
      .catch(() => {});
    this.session = null;
    if (this.server) this.killDriver();
    this.xvfb?.kill('SIGKILL');
    fs.rmSync(this.home, { recursive: true, force: true });
    fs.rmSync(this.kept, { recursive: true, force: true });
  }

  // -- W3C WebDriver over HTTP -------------------------------------------------------------------

  async http(method, where, body) {
    const reply = await fetch(this.base + where, {
      method, headers: { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body) });
    const json = await reply.json().catch(() => ({}));
    if (reply.status >= 400) {
      const v = json.value ?? {};
      throw new Error((v.error ?? 'HTTP ' + reply.status) + (v.message ? ': ' + v.message : ''));
    }
    return json.value;
  }

  at(where) {
    if (!this.session) throw new Error('no page: send {"cmd": "page"} first');
    return '/session/' + this.session + where;
  }

  // A new session: a new browser with nothing of the last one's. The driver holds one session
  // at a time: one it cannot close in time, or a session it does not start in time (both seen
  // on a loaded machine), and the driver is started again.
  async newSession() {
    if (this.session) {
      const closed = await withTimeout(this.http('DELETE', this.at('')), 8000, 'closing the session')
        .then(() => true, () => false);
      if (!closed) {
        this.killDriver();
        await this.startDriver();
      }
    }
    this.session = null;
    const start = () => withTimeout(this.http('POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { args: ['--automation'] },
      unhandledPromptBehavior: 'accept',
      timeouts: { script: 120000, pageLoad: 60000, implicit: 0 } } } }), 10000, 'a new session');
    let made;
    try {
      made = await start();
    } catch {
      this.killDriver();
      await this.startDriver();
      made = await start();
    }
    this.session = made.sessionId;
    this.version = made.capabilities.browserVersion;
    this.tabs = [await this.http('GET', this.at('/window'))];
    this.current = 0;
    await this.http('POST', this.at('/window/rect'), { width: 1280, height: 900 }).catch(() => {});
  }

  // A script's value: body is a function body given arguments.
  script(body, ...args) {
    return this.http('POST', this.at('/execute/sync'), { script: body, args });
  }

  // An async script's value: body calls done(value).
  scriptAsync(body, ...args) {
    return this.http('POST', this.at('/execute/async'), {
      script: 'const done = arguments[arguments.length - 1];\n' + body, args });
  }

  // A second window of the session (a tab), the one acted on from now.
  async newTab() {
    const made = await this.http('POST', this.at('/window/new'), { type: 'tab' });
    this.tabs.push(made.handle);
    await this.useTab(this.tabs.length - 1);
    return { tab: this.tabs.length - 1 };
  }

  async useTab(index) {
    const handle = this.tabs?.[index];
    if (!handle) throw new Error('no open tab ' + index);
    if (index !== this.current) {
      await this.http('POST', this.at('/window'), { handle });
      this.current = index;
    }
  }

  async closeTab(index) {
    await this.useTab(index);
    await this.http('DELETE', this.at('/window'));
    this.tabs[index] = null;
    const open = this.tabs.findIndex((h) => h !== null);
    if (open >= 0) {
      await this.http('POST', this.at('/window'), { handle: this.tabs[open] });
      this.current = open;
    }
  }

  // The viewport made width x height: the window's rect set, then grown by what its window's frame
  // takes (the rect is the window's outer size), until the inner size is the one asked for.
  async viewport(width, height) {
    let outer = { width, height };
    for (let tries = 0; tries < 4; tries++) {
      await this.http('POST', this.at('/window/rect'), outer);
      const inner = await this.script('return [innerWidth, innerHeight];');
      if (inner[0] === width && inner[1] === height) return {};
      outer = { width: outer.width + width - inner[0], height: outer.height + height - inner[1] };
    }
    const inner = await this.script('return [innerWidth, innerHeight];');
    throw new Error('the viewport is ' + inner.join('x') + ', not ' + width + 'x' + height);
  }

  call(fn, ...args) {
    return this.script('return (' + fn.toString() + ').apply(null, arguments);', ...args);
  }

  async find(command) {
    const found = await this.script('return document.querySelector(arguments[0]);',
                                    selectorOf(command));
    return found ? found[ELEMENT] : null;
  }

  // -- the page ----------------------------------------------------------------------------------

  async newPage(init) {
    if (init) throw new Error(describe('init'));
    if (!this.fresh) await this.newSession();
    this.fresh = false;
    this.pageCount += 1;
    // What earlier pages downloaded is theirs: the folder starts empty.
    for (const name of fs.readdirSync(this.home)) {
      if (!name.startsWith('.')) fs.rmSync(path.join(this.home, name), { recursive: true, force: true });
    }
    this.folder = new DownloadFolder(this.home, path.join(this.kept, String(this.pageCount)));
    this.past = { errors: [], requests: [] };
    return {};
  }

  // Before the document goes: what it logged and asked for.
  async harvest() {
    try {
      const got = await this.script(HARVEST);
      this.past.errors.push(...got.errors);
      this.past.requests.push(...got.requests.filter((u) => u !== 'about:blank'));
    } catch {
      // no document yet
    }
  }

  async navigated() {
    await this.script(CATCHER);
  }

  screen() {
    return this.call(READ_SCREEN);
  }

  // Until data-frames > above (or the timeout): the screen, then after a frame of the browser and a task.
  async waitFrames(above, timeout, settle = false) {
    const got = await this.scriptAsync(`
      const above = arguments[0], settle = arguments[1];
      const read = ${READ_SCREEN.toString()};
      const passed = () => {
        const s = document.getElementById('screen');
        return s !== null && Number(s.getAttribute('data-frames')) > above;
      };
      const finish = (ok) => {
        observer.disconnect();
        clearTimeout(timer);
        if (ok && settle) (${SETTLE.toString()})().then(() => done({ ok, screen: read() }));
        else done({ ok, screen: read() });
      };
      const observer = new MutationObserver(() => { if (passed()) finish(true); });
      const timer = setTimeout(() => finish(passed()), arguments[2]);
      observer.observe(document, { attributes: true, childList: true, subtree: true });
      if (passed()) finish(true);`, above, settle, timeout);
    if (!got.ok) {
      const s = got.screen;
      throw new Error('data-frames never passed ' + above + ' within ' + timeout + ' ms' +
                      (s && s.rows ? ' (draws ' + s.draws + '):\n' + s.rows.join('\n') : ''));
    }
    return got.screen;
  }

  // Whether the element came (and its attribute passed above) within ms, in this document.
  waitIn(sel, attr, above, ms) {
    return this.scriptAsync(`
      const [sel, attr, above, ms] = arguments;
      const holds = () => {
        const e = document.querySelector(sel);
        return e !== null && (attr == null || Number(e.getAttribute(attr)) > above);
      };
      const finish = (ok) => { observer.disconnect(); clearTimeout(timer); done(ok); };
      const observer = new MutationObserver(() => { if (holds()) finish(true); });
      const timer = setTimeout(() => finish(holds()), ms);
      observer.observe(document, { attributes: true, childList: true, subtree: true,
                                   characterData: true });
      if (holds()) finish(true);`, sel, attr, above, ms);
  }

  async sendKey(key) {
    const actions = [];
    const stroke = (value) => actions.push({ type: 'keyDown', value }, { type: 'keyUp', value });
    for (const s of keyStrokes(key)) {
      if (s.alt !== undefined) {
        actions.push({ type: 'keyDown', value: W3C_KEYS.Alt });
        stroke(s.alt);
        actions.push({ type: 'keyUp', value: W3C_KEYS.Alt });
      } else {
        stroke(W3C_KEYS[s.key] ?? s.key);
      }
    }
    await this.http('POST', this.at('/actions'), {
      actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  // -- commands ----------------------------------------------------------------------------------

  async run(command) {
    const timeout = command.timeout ?? 10000;
    if (command.tab !== undefined && command.cmd !== 'tab_close') await this.useTab(command.tab);
    switch (command.cmd) {
      case 'page':
        return this.newPage(command.init);
      case 'open':
        await this.harvest();
        await this.http('POST', this.at('/url'), { url: command.url });
        await this.navigated();
        return {};
      case 'reload':
        await this.harvest();
        await this.http('POST', this.at('/refresh'), {});
        await this.navigated();
        return {};
      case 'keys': {
        let screen = null;
        for (const key of command.keys ?? []) {
          const before = command.wait ? ((await this.screen()).draws ?? -1) : 0;
          await this.sendKey(key);
          if (command.wait) screen = await this.waitFrames(before, timeout, true);
        }
        return { screen: screen ?? await this.screen() };
      }
      case 'screen':
        return { screen: await this.screen() };
      case 'wait_draws':
        return { screen: await this.waitFrames(command.above ?? -1, timeout) };
      case 'wait_for': {
        const where = selectorOf(command);
        // A document the page itself replaces (a reload) ends the wait in it: it goes on in
        // the next document, the catcher installed there.
        const deadline = Date.now() + timeout;
        let ok;
        for (;;) {
          try {
            ok = await this.waitIn(where, command.attr ?? null, command.above ?? 0,
                                   Math.max(0, deadline - Date.now()));
            break;
          } catch (e) {
            if (!/unload|no such frame|no such window/.test(e.message) || Date.now() > deadline)
              throw e;
            await sleep(20);
            await this.navigated().catch(() => {});
          }
        }
        if (!ok) {
          throw new Error(where + (command.attr ? ' ' + command.attr + ' never passed ' +
                          command.above : ' never appeared') + ' within ' + timeout + ' ms');
        }
        return this.run({ cmd: 'element', selector: where });
      }
      case 'upload': {
        const element = await this.find(command);
        if (!element) throw new Error('no such element');
        const paths = command.paths ?? [command.path];
        await this.script('arguments[0].value = "";', { [ELEMENT]: element });
        await this.http('POST', this.at('/element/' + element + '/value'),
                        { text: paths.join('\n') });
        return {};
      }
      case 'click': {
        const element = await this.find(command);
        if (!element) throw new Error('no such element');
        // Brought into the window first: WebKit's own scrolling into view can leave the click
        // off a control below the fold.
        await this.script("arguments[0].scrollIntoView({ block: 'center' });",
                          { [ELEMENT]: element });
        await this.http('POST', this.at('/element/' + element + '/click'), {});
        return {};
      }
      case 'element': {
        const info = await this.script(`
          const e = document.querySelector(arguments[0]);
          if (!e) return null;
          return { text: e.textContent,
                   attributes: Object.fromEntries(Array.from(e.attributes, (a) => [a.name, a.value])),
                   value: 'value' in e ? e.value : null };`, selectorOf(command));
        return info ? { exists: true, ...info } : { exists: false };
      }
      case 'downloads':
        return { downloads: await this.folder.wait(command.count ?? 0, timeout) };
      case 'log': {
        const now = await this.script(HARVEST).catch(() => ({ errors: [], requests: [] }));
        return { console_errors: [...this.past.errors, ...now.errors],
                 requests: [...this.past.requests,
                            ...now.requests.filter((u) => u !== 'about:blank')],
                 failed: [], dialogs: [] };
      }
      case 'eval': {
        // An expression is the script's own text, not eval's: a page whose policy forbids
        // eval (the report's) still answers. Text that is no expression (statements) is a
        // program, its value its last statement's, through eval.
        const body = isExpression(command.expression) ? '(\n' + command.expression + '\n)'
          : '(0, eval)(' + JSON.stringify(command.expression) + ')';
        const got = await this.scriptAsync(`
          Promise.resolve().then(() => ${body})
            .then((value) => done({ value: value === undefined ? null : value }),
                  (e) => done({ error: String(e && e.stack || e) }));`);
        if (got.error) throw new Error(got.error);
        return { value: got.value };
      }
      case 'screenshot': {
        const png = await this.http('GET', this.at('/screenshot'));
        fs.writeFileSync(command.path, Buffer.from(png, 'base64'));
        return {};
      }
      case 'pdf':
        throw new Error(describe('pdf'));
      case 'cdp':
        throw new Error(describe('cdp'));
      case 'viewport':
        return this.viewport(command.width, command.height);
      case 'tab':
        return this.newTab();
      case 'tab_close':
        await this.closeTab(command.tab);
        return {};
      case 'close':
        return { closing: true };
      default:
        throw new Error('unknown command ' + JSON.stringify(command.cmd));
    }
  }
}

function isExpression(text) {
  try {
    new Function('return (\n' + text + '\n);');   // parsed, never run
    return true;
  } catch {
    return false;
  }
}

function describe(capability) {
  return engines.describe('webkit').cannot[capability];
}
