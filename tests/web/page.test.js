// The kit's web page in headless Chromium: typed keys, the keyboard rule,
// runs that never freeze the page, memory kept across reloads and tabs, and
// the same results as tavro-cli for the same keys.
//
// Needs the built page (TAVRO_WEB, default build-web), tavro-cli (TAVRO_CLI,
// default build/src/cli/tavro-cli) and the assembled examples (TAVRO_EXAMPLES,
// default build/examples): `make test-web` builds them all.
'use strict';

const assert = require('node:assert/strict');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {after, before, describe, test} = require('node:test');

const {Browser, serve} = require('./browser.js');

const ROOT = path.resolve(__dirname, '../..');
const WEB = process.env.TAVRO_WEB || path.join(ROOT, 'build-web');
const CLI = process.env.TAVRO_CLI || path.join(ROOT, 'build/src/cli/tavro-cli');
// The example programs as the build assembled them from res/examples.
const EXAMPLES = process.env.TAVRO_EXAMPLES || path.join(ROOT, 'build/examples');

let server;
let browser;
let kits = 0;

before(async () => {
  assert.ok(fs.existsSync(path.join(WEB, 'tavro.wasm')), `no page in ${WEB}: run make web`);
  server = await serve(WEB);
  browser = new Browser();
});

after(async () => {
  await browser.close();
  server.close();
});

// A page of a kit of its own (fresh memory), ready for keys.
async function openKit(name = `kit${++kits}`, options = {}) {
  const page = await browser.newPage(`${server.url}kits/${name}/`, options);
  await page.waitFor("document.getElementById('status').textContent.includes('Ready')");
  return page;
}

const display = (page) => page.evaluate("document.getElementById('display').textContent");
const status = (page) => page.evaluate("document.getElementById('status').textContent");
const registers = (page) => page.evaluate("document.getElementById('registers').textContent");
const idle = (page) => page.waitFor("!document.body.classList.contains('running')");

// The words of a key script, one key each: a run of hexadecimal digits
// ("4000", "3e") is one word per digit.
function words(script) {
  return script.trim().split(/\s+/).flatMap((w) => (/^[0-9a-f]{2,}$/i.test(w) ? [...w] : [w]));
}

// Presses the keys of `script` on the page as a user would: the keyboard for
// every kit key, a click for CTL and SHF. Waits for each key (and the program
// it may start) to be done.
async function type(page, script) {
  for (const w of words(script)) {
    const word = w.toUpperCase();
    if (word === 'CTL' || word === 'SHF')
      await page.click(`#key-${word}`);
    else if (word === 'CR')
      await page.key('Enter');
    else if (word === 'ESC')
      await page.key('Escape');
    else if (word === 'PREV')
      await page.key('Enter', {ctrl: true});
    else
      await page.key(w.toLowerCase());
    await idle(page);
  }
}

const EXAMPLE = 'esc s cr cr 4000 cr 3e cr 41 cr cd cr 78 cr 20 cr c3 cr 1c cr 08 cr esc g cr cr 4000 cr';

describe('keys', () => {
  test('the example program typed on the keyboard shows WAITA', async () => {
    const page = await openKit();
    assert.equal(await display(page), 'TAVRO');
    await type(page, EXAMPLE);
    assert.equal(await display(page), 'WAITA');
    assert.match(await registers(page), /^A = 41 {2}F = 00\n[^]*\nP = 081C\nS = 20FF$/);
    assert.match(await status(page), /^Returned to the monitor · 4 instructions · 45 T-states · 0\.000015 s at 3\.072 MHz$/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('only exact key combinations are kit keys', async () => {
    const page = await openKit();
    // At the address prompt every hexadecimal digit shows at once.
    await type(page, 'esc s cr cr');
    assert.equal(await display(page), 'ADDR');
    const notKeys = [
      ['4', {shift: true}], ['4', {ctrl: true}], ['4', {alt: true}], ['4', {numpad: true}],
      ['a', {shift: true}], ['a', {ctrl: true}], ['a', {alt: true}], ['Enter', {shift: true}],
      ['Enter', {alt: true}], ['Escape', {ctrl: true}], ['Escape', {shift: true}], ['x', {}], ['Space', {}],
    ];
    for (const [key, mods] of notKeys) {
      await page.key(key, mods);
      assert.equal(await display(page), 'ADDR', `${JSON.stringify(mods)} ${key} is no kit key`);
    }
    // Plain digits and letters are, in either case; Enter is CR, also on the
    // numeric keypad, and Ctrl+Enter the previous address.
    await type(page, '4 1 0 A');
    assert.equal(await display(page), '410A');
    await page.key('A');
    assert.equal(await display(page), '410A', 'a fifth digit is ignored');
    await page.key('Enter', {numpad: true});
    assert.equal(await display(page), '410A  00');
    await page.key('Enter');
    assert.equal(await display(page), '410B  00');
    await page.key('Enter', {ctrl: true});
    assert.equal(await display(page), '410A  00');
    await page.key('Escape');
    assert.equal(await display(page), 'COMAND=');
    await page.close();
  });

  test('keys typed into a field of the page are not kit keys', async () => {
    const page = await openKit();
    await page.evaluate(`(() => { const i = document.createElement('input'); i.id = 'field';
      document.getElementById('files').append(i); i.focus(); })()`);
    await page.key('Escape');
    await page.key('s');
    assert.equal(await display(page), 'TAVRO');
    await page.close();
  });
});

describe('runs', () => {
  test('ESC stops an endless loop at once and the page stays responsive', async () => {
    const page = await openKit();
    // 4000: JMP 4000
    await type(page, 'esc s cr cr 4000 cr c3 cr 00 cr 40 cr esc g cr cr 4000');
    await page.key('Enter');
    assert.equal(await display(page), 'WAIT');
    assert.ok(await page.evaluate("document.body.classList.contains('running')"));
    // The page keeps painting: animation frames go on during the run (a page
    // held by the program would paint none; the bound leaves room for a busy
    // machine).
    const frames = await page.evaluate(`new Promise((resolve) => { let n = 0;
      const count = () => { n++; requestAnimationFrame(count); }; requestAnimationFrame(count);
      setTimeout(() => resolve(n), 1000); })`);
    assert.ok(frames >= 5, `${frames} frames in 1000 ms`);
    // Keys other than ESC are dropped while the program runs.
    await page.key('s');
    await page.click('#key-5');
    assert.equal(await display(page), 'WAIT');
    const stopped = Date.now();
    await page.key('Escape');
    await idle(page);
    assert.ok(Date.now() - stopped < 3000, `stopped after ${Date.now() - stopped} ms`);
    assert.equal(await display(page), 'COMAND=');
    assert.match(await registers(page), /P = 400[03]/);
    // The kit takes keys again.
    await type(page, 's');
    assert.equal(await display(page), 'SUBSTUT?');
    await page.close();
  });

  test('Kit Speed keeps a run to the clock, and ESC still stops it at once', async () => {
    const page = await openKit();
    // LXI B,2000; DCX B; MOV A,B; ORA C; JNZ 4003; CF: 196,615 T-states,
    // 0.393230 s at 0.5 MHz.
    await type(page, 'esc s cr cr 4000 cr 01 cr 00 cr 20 cr 0b cr 78 cr b1 cr c2 cr 03 cr 40 cr cf cr esc');
    await page.evaluate(`(() => { const c = document.getElementById('clock'); c.value = '0.5';
      document.getElementById('clock-form').requestSubmit(); document.getElementById('kit-speed').click(); })()`);
    assert.match(await status(page), /clock is 0\.500 MHz/);
    await type(page, 'g cr cr 4000');
    const started = Date.now();
    await page.key('Enter');
    await idle(page);
    assert.ok(Date.now() - started >= 390, `the run took ${Date.now() - started} ms`);
    assert.equal(await status(page),
                 'Stopped at the stop opcode, 4009 · 32,769 instructions · 196,615 T-states · 0.393230 s at 0.500 MHz');
    // At the kit's pace an endless loop still stops at ESC.
    await type(page, 'esc s cr cr 4010 cr c3 cr 10 cr 40 cr esc g cr cr 4010');
    await page.key('Enter');
    await new Promise((r) => setTimeout(r, 200));
    const stopped = Date.now();
    await page.key('Escape');
    await idle(page);
    assert.ok(Date.now() - stopped < 3000, `stopped after ${Date.now() - stopped} ms`);
    assert.match(await status(page), /^Interrupted at 401[03] · /);
    // The clock and Kit Speed are kept for the next visit.
    await page.reload();
    await page.waitFor("document.getElementById('status').textContent.includes('Ready')");
    assert.equal(await page.evaluate("document.getElementById('clock').value"), '0.500');
    assert.ok(await page.evaluate("document.getElementById('kit-speed').checked"));
    await page.close();
  });
});

describe('memory', () => {
  test('a reload brings the memory back', async () => {
    const page = await openKit('reload');
    await type(page, 'esc s cr cr 4000 cr 3e cr 41 cr esc');
    // Saving is copied to the browser's storage after the command ends.
    await new Promise((r) => setTimeout(r, 300));
    await page.reload();
    await page.waitFor("document.getElementById('status').textContent.includes('Ready')");
    assert.match(await page.evaluate("document.getElementById('status').textContent"), /as it was left/);
    await type(page, 'esc s cr cr 4000 cr');
    assert.equal(await display(page), '4000  3E');
    await type(page, 'cr');
    assert.equal(await display(page), '4001  41');
    await page.close();
  });

  test('a second tab waits for the kit, then takes it over with its memory', async () => {
    const first = await openKit('tabs');
    await type(first, 'esc s cr cr 4000 cr 77 cr');
    // 77 is stored but byte entry goes on: not yet saved by the autosave rule.
    const second = await browser.newPage(`${server.url}kits/tabs/`);
    await second.waitFor("!document.getElementById('notice').hidden");
    assert.match(await second.evaluate("document.getElementById('notice-text').textContent"), /another tab/);
    assert.ok(await second.evaluate("document.getElementById('keyboard').inert"));
    await second.key('Escape');
    assert.equal(await display(second), 'TAVRO', 'the waiting tab takes no keys');

    await second.click('#notice-button');
    await second.waitFor("document.getElementById('status').textContent.includes('Ready')");
    await first.waitFor("!document.getElementById('notice').hidden");
    assert.match(await first.evaluate("document.getElementById('notice-text').textContent"), /moved to another tab/);
    await first.key('Escape');
    assert.equal(await display(first), '4001  00', 'the tab that handed over takes no keys');

    await type(second, 'esc s cr cr 4000 cr');
    assert.equal(await display(second), '4000  77');
    await first.close();
    await second.close();
  });
});

// ---------------------------------------------------------------------------
// Program files: picked, dropped, the examples, and a range saved.

// Intel HEX text of data records [address, bytes] (and a start address
// record for `start`), with an end record.
function ihex(records, start = null) {
  const line = (address, type, bytes) => {
    const body = [bytes.length, address >> 8, address & 0xff, type, ...bytes];
    const sum = (0x100 - (body.reduce((a, b) => a + b, 0) & 0xff)) & 0xff;
    return ':' + [...body, sum].map((b) => b.toString(16).toUpperCase().padStart(2, '0')).join('') + '\n';
  };
  let text = records.map(([address, bytes]) => line(address, 0, bytes)).join('');
  if (start !== null)
    text += line(0, 5, [0, 0, start >> 8, start & 0xff]);
  return text + ':00000001FF\n';
}

// The example program's bytes at 4000 (MVI A,41; CALL 2078; JMP 081C), and
// its start.
const PROGRAM = ihex([[0x4000, [0x3e, 0x41, 0xcd, 0x78, 0x20, 0xc3, 0x1c, 0x08]]], 0x4000);

// A folder of program files for one test: {name: contents}.
function fixtures(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-files-'));
  for (const [name, contents] of Object.entries(files))
    fs.writeFileSync(path.join(dir, name), contents);
  return {dir, path: (name) => path.join(dir, name), remove: () => fs.rmSync(dir, {recursive: true, force: true})};
}

// tavro-cli run in `dir` with `args`: its status and its error sentence
// without the program's name.
function cliIn(dir, args) {
  const r = spawnSync(CLI, args, {cwd: dir, input: '', env: {...process.env, TMPDIR: dir}});
  return {status: r.status, error: r.stderr.toString().replace(/^tavro-cli: /, '').trim()};
}

// The bytes of the image this page keeps in the browser's storage from
// `from` on, or null when there is none.
const storedImage = (page, from, count) => page.evaluate(`new Promise((resolve, reject) => {
  const open = indexedDB.open('tavro');
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const get = open.result.transaction('images').objectStore('images').get(location.pathname);
    get.onsuccess = () => resolve(get.result ? Array.from(get.result.slice(${from}, ${from + count})) : null);
  };
})`);

const boxOpen = (page, id) => page.evaluate(`document.getElementById('${id}').open`);
const field = (page, id) => page.evaluate(`document.getElementById('${id}').value`);

// Types `text` into the field that has the focus (its text is selected when
// a box opens, so typing replaces it).
async function typeInto(page, text) {
  for (const c of text)
    await page.key(c);
}

describe('program files', () => {
  test('a picked .hex loads at once, is kept in storage at once, and runs', async () => {
    const files = fixtures({'prog.hex': PROGRAM});
    const page = await openKit('picked');
    // At the memory display byte entry goes on: nothing is saved yet.
    await type(page, 'esc s cr cr 4000 cr');
    assert.equal(await display(page), '4000  00');
    await page.setFiles('#program-file', [files.path('prog.hex')]);
    await page.waitFor("document.getElementById('status').textContent.startsWith('Loaded')");
    assert.equal(await status(page), 'Loaded prog.hex: 8 bytes, 4000\u20134007, start 4000');
    assert.match(await registers(page), /\nP = 4000\n/);
    // A load is saved as a completed command is, without waiting for the
    // page to be hidden.
    const kept = async () => storedImage(page, 0x4000, 8);
    for (let i = 0; i < 50 && (await kept()) === null; i++)
      await new Promise((r) => setTimeout(r, 20));
    assert.deepEqual(await kept(), [0x3e, 0x41, 0xcd, 0x78, 0x20, 0xc3, 0x1c, 0x08]);
    // The open memory display does not store its old 00 back over 3E.
    await type(page, 'cr');
    assert.equal(await display(page), '4001  41');
    await type(page, 'esc s cr cr 4000 cr');
    assert.equal(await display(page), '4000  3E');
    await type(page, 'esc g cr cr 4000 cr');
    assert.equal(await display(page), 'WAITA');
    assert.deepEqual(page.errors, []);
    await page.close();
    files.remove();
  });

  test('a file that does not load changes nothing and says why as tavro-cli does', async () => {
    // Each case: the file, what tavro-cli is given for it, and the address
    // typed into the page's box for a binary file.
    const cases = [
      // Good records (data and a start address) before the bad one.
      ['checksum.hex', ihex([[0x4000, [1, 2, 3]]], 0x4100).replace(/\n:00000001FF/, '\n:0140100005AB\n:00000001FF')],
      ['twice.hex', ihex([[0x4000, [1, 2]], [0x4001, [3]]])],
      ['no-end.hex', ihex([[0x4000, [1]]]).replace(':00000001FF\n', '')],
      ['empty.hex', ''],
      ['past-ffff.bin', Buffer.alloc(32, 0x55), 'FFF0'],
      // A name that does not tell the format: Intel HEX, as its text says.
      ['no-extension', ':0240000011\n:00000001FF\n'],
    ];
    const files = fixtures(Object.fromEntries(cases.map(([name, contents]) => [name, contents])));
    const page = await openKit();
    const registersBefore = await registers(page);
    for (const [name, , address] of cases) {
      const cli = cliIn(files.dir, ['--load', address ? `${name}@${address}` : name]);
      assert.equal(cli.status, 1, `tavro-cli refuses ${name}`);
      await page.evaluate("document.getElementById('status').textContent = ''");
      await page.setFiles('#program-file', [files.path(name)]);
      if (address) {
        await page.waitFor("document.getElementById('address-box').open");
        await typeInto(page, address);
        await page.key('Enter');
      }
      await page.waitFor("document.getElementById('status').textContent !== ''");
      assert.equal(await status(page), cli.error, name);
    }
    // Not even the good records before a bad one reached memory or PC.
    assert.equal(await registers(page), registersBefore);
    const image = await page.download('#download-image');
    assert.ok(image.bytes.equals(Buffer.alloc(0x10000)), 'memory is as it was');
    assert.deepEqual(page.errors, []);
    await page.close();
    files.remove();
  });

  test('dropped files load in order; a binary asks for its address, with the keyboard alone', async () => {
    const files = fixtures({'prog.hex': PROGRAM, 'data.bin': Buffer.from([0xde, 0xad, 0xbe, 0xef, 0x01])});
    const page = await openKit();
    await page.dropFiles('#display', [files.path('prog.hex'), files.path('data.bin')]);
    await page.waitFor("document.getElementById('address-box').open");
    assert.equal(await status(page), 'Loaded prog.hex: 8 bytes, 4000\u20134007, start 4000');
    assert.equal(await page.evaluate("document.getElementById('address-text').textContent"),
                 'data.bin is a binary file. Load it at the address:');
    assert.equal(await page.evaluate('document.activeElement.id'), 'load-address');
    assert.equal(await field(page, 'load-address'), '4000');
    // Two digits are not an address; keys typed in the box are not kit keys.
    await typeInto(page, '41');
    await page.key('Enter');
    assert.ok(await boxOpen(page, 'address-box'));
    assert.equal(await page.evaluate("document.getElementById('address-problem').textContent"),
                 'Load address: four hexadecimal digits, 0000 to FFFF.');
    await typeInto(page, '4100');
    await page.key('Enter');
    await page.waitFor("document.getElementById('status').textContent.includes('data.bin')");
    assert.equal(await status(page), 'Loaded data.bin: 5 bytes, 4100\u20134104');
    assert.equal(await display(page), 'TAVRO');
    await type(page, 'esc s cr cr 4103 cr');
    assert.equal(await display(page), '4103  EF');
    // Esc in the box cancels the load and is no kit key.
    await page.dropFiles('#keys', [files.path('data.bin')]);
    await page.waitFor("document.getElementById('address-box').open");
    await page.key('Escape');
    assert.equal(await boxOpen(page, 'address-box'), false);
    assert.equal(await display(page), '4103  EF');
    assert.equal(await status(page), 'Loaded data.bin: 5 bytes, 4100\u20134104');
    assert.deepEqual(page.errors, []);
    await page.close();
    files.remove();
  });

  test('a saved range downloads as the same Intel HEX as tavro-cli --save', async () => {
    const files = fixtures({'prog.hex': PROGRAM});
    const page = await openKit();
    // Nothing loaded yet: the box offers 4000-40FF.
    await page.click('#save-program');
    assert.ok(await boxOpen(page, 'range-box'));
    assert.deepEqual([await field(page, 'save-start'), await field(page, 'save-end'), await field(page, 'save-name')],
                     ['4000', '40FF', 'program.hex']);
    await page.key('Escape');
    assert.equal(await boxOpen(page, 'range-box'), false);

    // After a load it offers the range loaded. A range that ends before it
    // starts is refused in the box.
    await page.setFiles('#program-file', [files.path('prog.hex')]);
    await page.waitFor("document.getElementById('status').textContent.startsWith('Loaded')");
    await page.click('#save-program');
    assert.deepEqual([await field(page, 'save-start'), await field(page, 'save-end'), await field(page, 'save-name')],
                     ['4000', '4007', 'prog.hex']);
    await typeInto(page, '4010');
    await page.key('Enter');
    assert.equal(await page.evaluate("document.getElementById('range-problem').textContent"),
                 'The end address comes before the start address.');
    await typeInto(page, '3FF8');
    await page.key('Tab');
    await typeInto(page, '4012');
    await page.key('Tab');
    await typeInto(page, 'mine');
    const saved = await page.downloadBy(() => page.key('Enter'));
    assert.equal(saved.name, 'mine.hex');
    assert.equal(await status(page), 'Saved mine.hex: 27 bytes, 3FF8\u20134012');

    const cli = cliIn(files.dir, ['--load', 'prog.hex', '--save', 'cli.hex', '3FF8', '4012']);
    assert.equal(cli.status, 0, cli.error);
    assert.equal(saved.bytes.toString(), fs.readFileSync(files.path('cli.hex'), 'utf8'));
    assert.deepEqual(page.errors, []);
    await page.close();
    files.remove();
  });

  test('loading and saving are refused while a program runs', async () => {
    const files = fixtures({'prog.hex': PROGRAM});
    const page = await openKit();
    await type(page, 'esc s cr cr 4000 cr c3 cr 00 cr 40 cr esc g cr cr 4000');
    await page.key('Enter');
    assert.ok(await page.evaluate("document.body.classList.contains('running')"));
    await page.dropFiles('#display', [files.path('prog.hex')]);
    await page.waitFor("document.getElementById('status').textContent.startsWith('A program')");
    assert.equal(await status(page), 'A program is running: press ESC to stop it before loading a file.');
    await page.click('#save-program');
    assert.equal(await status(page), 'A program is running: press ESC to stop it before saving a file.');
    assert.equal(await boxOpen(page, 'range-box'), false);
    // The page's other calls into the kit meanwhile leave the run to end as
    // it should.
    await page.evaluate(`(() => { document.getElementById('clock').value = '2';
      document.getElementById('clock-form').requestSubmit(); })()`);
    assert.equal(await status(page), 'The clock is 2.000 MHz.');
    await page.key('Escape');
    await idle(page);
    assert.match(await status(page), /^Interrupted at 400[03] · /);
    await type(page, 'esc s cr cr 4000 cr');
    assert.equal(await display(page), '4000  C3');
    await page.close();
    files.remove();
  });

  test('on a phone held upright the file tools and their boxes fit the width', async () => {
    const width = 390;
    const page = await openKit(undefined, {width, height: 844, mobile: true, scale: 2});
    // Nothing sticks out sideways (a phone would widen the page to show it
    // and zoom out), with the longest example title chosen and its listing
    // open.
    const fits = `document.documentElement.scrollWidth <= ${width} && [...document.querySelectorAll(
      '#files > *, #files .row > *, dialog[open]')].every((e) => e.getBoundingClientRect().right <= ${width})`;
    await page.evaluate(`(() => { const s = document.getElementById('example');
      s.selectedIndex = [...s.options].reduce((best, o, i) => o.text.length > s.options[best].text.length ? i : best, 0);
      document.getElementById('listing-box').open = true; })()`);
    assert.ok(await page.evaluate(fits), 'the file tools fit');
    await page.click('#save-program');
    assert.ok(await boxOpen(page, 'range-box'));
    assert.ok(await page.evaluate(fits), 'the save box fits');
    await page.close();
  });

  test('the examples are listed with their listings', async () => {
    const page = await openKit();
    const examples = fs.readdirSync(EXAMPLES).filter((f) => f.endsWith('.hex')).sort();
    const options = await page.evaluate(
      "Array.from(document.getElementById('example').options).map((o) => [o.value, o.text])");
    // Every example, in the order of the window's menu.
    assert.deepEqual(options.map(([value]) => `${value}.hex`).sort(), examples);
    for (const [value, text] of options)
      assert.match(text, new RegExp(`^[A-Z0-9].* \\(${value}\\.hex\\)$`));
    await page.evaluate(`(() => { const s = document.getElementById('example'); s.value = 'bubble-sort';
      s.dispatchEvent(new Event('change')); })()`);
    assert.equal(await page.evaluate("document.getElementById('listing').textContent"),
                 fs.readFileSync(path.join(EXAMPLES, 'bubble-sort.lst'), 'utf8'));
    await page.click('#load-example');
    await page.waitFor("document.getElementById('status').textContent.startsWith('Loaded')");
    assert.match(await status(page),
                 /^Loaded bubble-sort\.hex: \d+ bytes, 4000\u2013[0-9A-F]{4}, start 4000\. Run it with ESC G CR CR 4000 CR; /);
    await page.close();
  });
});

// ---------------------------------------------------------------------------
// The same keys on the page and in tavro-cli.

// Runs tavro-cli with fresh files; its display lines, log and image.
function runCli(script, args = []) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-cli-'));
  try {
    const r = spawnSync(CLI, args, {input: words(script).join(' ') + ' time regs\n',
                                  env: {...process.env, TMPDIR: tmp}});
    assert.equal(r.status, 0, `tavro-cli: ${r.stderr}`);
    const lines = r.stdout.toString('latin1').split('\n').slice(0, -1);
    const logFile = path.join(tmp, 'TavroLog.txt');
    return {
      texts: lines.slice(0, -7),
      time: lines[lines.length - 7],
      registers: lines.slice(-6).join('\n'),
      log: fs.existsSync(logFile) ? fs.readFileSync(logFile) : null,
      image: fs.readFileSync(path.join(tmp, 'Tavro.mem')),
    };
  } finally {
    fs.rmSync(tmp, {recursive: true, force: true});
  }
}

// Consecutive repeats of a display text show as one.
const shown = (texts) => texts.filter((t, i) => i === 0 || t !== texts[i - 1]);

const HELLO = 'esc s cr cr 4100 cr cd cr ea cr 04 cr 3e cr 48 cr cd cr 78 cr 20 cr 3e cr 45 cr cd cr 78 cr 20 cr ' +
              '3e cr 4c cr cd cr 78 cr 20 cr cd cr 78 cr 20 cr 3e cr 4f cr cd cr 78 cr 20 cr c3 cr 1c cr 08 cr ' +
              'esc g cr cr 4100 cr';

const SAME = [
  ['the example program', EXAMPLE],
  ['clearing the display and writing a word', HELLO],
  // SIM and an unsimulated opcode write warnings to the log; CF stops.
  ['warnings and the stop opcode', 'esc s cr cr 4200 cr 30 cr 20 cr 3e cr 07 cr cf cr esc g cr cr 4200 cr'],
  // A loop stepped through: MVI B,2; DCR B; JNZ 4302; CF.
  ['single steps', 'esc s cr cr 4300 cr 06 cr 02 cr 05 cr c2 cr 02 cr 43 cr cf cr ' +
                   'esc g cr s cr 4300 cr cr cr cr cr cr cr'],
  ['registers, CTL and the previous address',
   'esc s cr s s cr cr 12 cr cr 34 cr cr cr cr ff cr esc ' +
   's cr cr 4400 cr 11 cr 22 cr ctl cr ctl 33 cr prev shf 44 cr shf esc'],
  ['fill, move and the compares',
   'esc m cr s cr ff cr 2000 cr 2007 cr cr m cr cr 2000 cr 2003 cr 3000 cr cr ' +
   'c cr cr 2000 cr 2007 cr 3000 cr cr c cr s cr ff cr 2000 cr 2010 cr esc'],
];
// Each example loaded (on the page from its list, in tavro-cli with --load)
// and run from its start.
for (const file of fs.readdirSync(EXAMPLES).filter((f) => f.endsWith('.hex')).sort())
  SAME.push([`the example ${file}`, 'esc g cr cr 4000 cr', file.slice(0, -'.hex'.length)]);

describe('the same as tavro-cli', () => {
  for (const [name, script, example] of SAME) {
    test(name, async () => {
      const cli = runCli(script, example ? ['--load', path.join(EXAMPLES, `${example}.hex`)] : []);
      const page = await openKit();
      if (example) {
        await page.evaluate(`document.getElementById('example').value = '${example}'`);
        await page.click('#load-example');
        await page.waitFor("document.getElementById('status').textContent.startsWith('Loaded')");
      }
      await page.evaluate(`(() => { const d = document.getElementById('display'); window.shownTexts = [d.textContent];
        new MutationObserver((records) => { for (const r of records)
          shownTexts.push(r.addedNodes.length ? r.addedNodes[0].data : ''); }).observe(d, {childList: true}); })()`);
      await type(page, script);
      assert.deepEqual(shown(await page.evaluate('shownTexts')), shown(cli.texts));
      assert.equal(await registers(page), cli.registers);
      // The figures of the last activity: tavro-cli's TIME line and the
      // page's status line.
      const [, n, t, s] = /^(\d+) instructions, (\d+) T-states, ([\d.]+) s at 3\.072 MHz$/.exec(cli.time);
      const figures = / · ([\d,]+) instructions? · ([\d,]+) T-states · ([\d.]+) s at 3\.072 MHz/.exec(await status(page));
      if (n === '0')
        assert.equal(figures, null);
      else
        assert.deepEqual(figures.slice(1).map((x) => x.replace(/,/g, '')), [n, t, s]);
      const image = await page.download('#download-image');
      assert.equal(image.name, 'Tavro.mem');
      assert.ok(image.bytes.equals(cli.image), 'the same memory image');
      if (cli.log) {
        const log = await page.download('#download-log');
        assert.equal(log.name, 'TavroLog.txt');
        assert.equal(log.bytes.toString('latin1'), cli.log.toString('latin1'));
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});
