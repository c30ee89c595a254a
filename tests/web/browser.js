// Drives Debian's headless Chromium over the DevTools protocol (on a pipe,
// no extra packages) and serves the built page from this machine only. Used
// by the page's tests and by scripts/web-screenshots.
'use strict';

const {spawn} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--remote-debugging-pipe', '--hide-scrollbars', '--mute-audio',
];

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.hex': 'text/plain', '.json': 'application/json',
};

// A static server of `dir` on 127.0.0.1 and a free port. The page is also
// served under /kits/NAME/, where each NAME is a kit with memory of its own.
// While `refuse(pathname)` (a property of the server, null at first) is
// true for a request, it is answered 503, as by a server in trouble.
function serve(dir) {
  let refuse = null;
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    if (refuse && refuse(url.pathname)) {
      res.writeHead(503).end();
      return;
    }
    let file = path.join(dir, decodeURIComponent(url.pathname).replace(/^\/kits\/[^/]+\//, '/'));
    if (!file.startsWith(dir)) {
      res.writeHead(403).end();
      return;
    }
    if (file.endsWith('/'))
      file += 'index.html';
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    server.unref();
    resolve({url: `http://localhost:${server.address().port}/`, close: () => server.close(),
             set refuse(f) { refuse = f; }});
  }));
}

class Browser {
  constructor() {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-chromium-'));
    this.downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-downloads-'));
    this.proc = spawn(CHROMIUM, [...FLAGS, `--user-data-dir=${this.profile}`, 'about:blank'],
                      {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
    this.proc.stderr.resume();
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
    let buffered = '';
    this.proc.stdio[4].on('data', (chunk) => {
      buffered += chunk.toString('utf8');
      let end;
      while ((end = buffered.indexOf('\0')) >= 0) {
        const message = JSON.parse(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
        this.dispatch(message);
      }
    });
    // 'close' comes once every process of the browser has let go of its pipes.
    // Downloads finished so far (their events may come in one read with the
    // one that starts them).
    this.finished = new Set();
    this.listeners.add((m) => {
      if (m.method === 'Browser.downloadProgress' && m.params.state === 'completed')
        this.finished.add(m.params.guid);
    });
    this.exited = new Promise((resolve) => this.proc.on('close', resolve));
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const p = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.error)
        p.reject(new Error(`${p.method}: ${message.error.message}`));
      else
        p.resolve(message.result);
      return;
    }
    for (const listener of this.listeners)
      listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId)
      message.sessionId = sessionId;
    this.proc.stdio[3].write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => this.pending.set(id, {resolve, reject, method}));
  }

  // The next event `method` (of `sessionId`, if given) that `accept` takes.
  waitEvent(method, sessionId, accept = () => true, ms = 10000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.listeners.delete(listener);
        reject(new Error(`no ${method} within ${ms} ms`));
      }, ms);
      const listener = (m) => {
        if (m.method === method && (!sessionId || m.sessionId === sessionId) && accept(m.params)) {
          clearTimeout(timer);
          this.listeners.delete(listener);
          resolve(m.params);
        }
      };
      this.listeners.add(listener);
    });
  }

  async downloaded(guid, ms = 10000) {
    const until = Date.now() + ms;
    while (!this.finished.has(guid)) {
      if (Date.now() > until)
        throw new Error(`download ${guid} not finished within ${ms} ms`);
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  async newPage(url, {width = 1000, height = 800, mobile = false, scale = 1} = {}) {
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    const page = new Page(this, sessionId, targetId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    page.errors = [];
    this.listeners.add((m) => {
      if (m.sessionId !== sessionId)
        return;
      if (m.method === 'Runtime.exceptionThrown')
        page.errors.push(m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text);
    });
    await page.send('Emulation.setDeviceMetricsOverride',
                    {width, height, deviceScaleFactor: scale, mobile});
    await this.send('Browser.setDownloadBehavior',
                    {behavior: 'allowAndName', downloadPath: this.downloads, eventsEnabled: true});
    if (url)
      await page.goto(url);
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 2000))]);
    } catch {
      // already gone
    }
    if (this.proc.exitCode === null)
      this.proc.kill('SIGKILL');
    await this.exited;
    fs.rmSync(this.profile, {recursive: true, force: true, maxRetries: 10});
    fs.rmSync(this.downloads, {recursive: true, force: true});
  }
}

// The key events of one key, as a keyboard sends them.
function keyEvent(key, {ctrl = false, shift = false, alt = false, numpad = false} = {}) {
  const modifiers = (alt ? 1 : 0) | (ctrl ? 2 : 0) | (shift ? 8 : 0);
  const named = {Enter: [13, 'Enter', '\r'], Escape: [27, 'Escape', ''], Tab: [9, 'Tab', ''],
                 Space: [32, 'Space', ' '], ArrowLeft: [37, 'ArrowLeft', ''], ArrowUp: [38, 'ArrowUp', ''],
                 ArrowRight: [39, 'ArrowRight', ''], ArrowDown: [40, 'ArrowDown', ''], Home: [36, 'Home', ''],
                 End: [35, 'End', ''], PageUp: [33, 'PageUp', ''], PageDown: [34, 'PageDown', '']};
  let code, keyCode, text, keyName = key;
  if (named[key]) {
    [keyCode, code, text] = named[key];
    if (key === 'Space')
      keyName = ' ';
    if (numpad && key === 'Enter')
      code = 'NumpadEnter';
  } else if (/^[0-9]$/.test(key)) {
    keyCode = numpad ? 96 + Number(key) : key.charCodeAt(0);
    code = numpad ? `Numpad${key}` : `Digit${key}`;
    text = key;
  } else {
    const upper = key.toUpperCase();
    keyCode = upper.charCodeAt(0);
    code = `Key${upper}`;
    keyName = shift ? upper : key.toLowerCase();
    text = keyName;
  }
  if (ctrl || alt)
    text = '';
  return {modifiers, key: keyName, code, windowsVirtualKeyCode: keyCode, text,
          location: numpad ? 3 : 0};
}

class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
  }

  send(method, params) {
    return this.browser.send(method, params, this.sessionId);
  }

  async goto(url) {
    const loaded = this.browser.waitEvent('Page.loadEventFired', this.sessionId);
    await this.send('Page.navigate', {url});
    await loaded;
  }

  async reload() {
    const loaded = this.browser.waitEvent('Page.loadEventFired', this.sessionId);
    await this.send('Page.reload');
    await loaded;
  }

  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', {expression, awaitPromise: true, returnByValue: true});
    if (r.exceptionDetails)
      throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  }

  // Waits until `expression` is true in the page.
  async waitFor(expression, ms = 10000) {
    const until = Date.now() + ms;
    for (;;) {
      if (await this.evaluate(`!!(${expression})`))
        return;
      if (Date.now() > until)
        throw new Error(`waited ${ms} ms for ${expression}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  // Presses and releases one key: 'a', '7', 'Enter', 'Escape', with options
  // {ctrl, shift, alt, numpad}.
  async key(key, options = {}) {
    const e = keyEvent(key, options);
    await this.send('Input.dispatchKeyEvent', {type: e.text ? 'keyDown' : 'rawKeyDown', ...e});
    await this.send('Input.dispatchKeyEvent', {type: 'keyUp', ...e, text: undefined});
  }

  // The middle of `selector`, scrolled into view first as a user would.
  centre(selector) {
    return this.evaluate(`(() => { const e = document.querySelector(${JSON.stringify(selector)});
      e.scrollIntoView({block: 'nearest', inline: 'nearest'});
      const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
  }

  async click(selector) {
    const box = await this.centre(selector);
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', {type, x: box[0], y: box[1], button: 'left', clickCount: 1});
  }

  // Gives the file input `selector` the files at `paths`, as picking them in
  // the browser's file chooser does (the input then reports a change).
  async setFiles(selector, paths) {
    const {result} = await this.send('Runtime.evaluate',
                                     {expression: `document.querySelector(${JSON.stringify(selector)})`});
    await this.send('DOM.setFileInputFiles', {files: paths, objectId: result.objectId});
  }

  // Drags the files at `paths` onto the middle of `selector` and drops them
  // there, as the mouse does.
  async dropFiles(selector, paths) {
    const [x, y] = await this.centre(selector);
    const data = {items: [], files: paths, dragOperationsMask: 1};
    for (const type of ['dragEnter', 'dragOver', 'drop'])
      await this.send('Input.dispatchDragEvent', {type, x, y, data});
  }

  // Clicks `selector` and waits for the download it starts: its suggested
  // file name and its bytes.
  async download(selector) {
    return this.downloadBy(() => this.click(selector));
  }

  // Does `action` and waits for the download it starts, as download() does.
  async downloadBy(action) {
    const begins = this.browser.waitEvent('Browser.downloadWillBegin');
    await action();
    const {guid, suggestedFilename} = await begins;
    await this.browser.downloaded(guid);
    return {name: suggestedFilename, bytes: fs.readFileSync(path.join(this.browser.downloads, guid))};
  }

  async close() {
    await this.browser.send('Target.closeTarget', {targetId: this.targetId});
  }

  async screenshot(file) {
    const {data} = await this.send('Page.captureScreenshot', {format: 'png', captureBeyondViewport: false});
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }
}

module.exports = {Browser, serve};
