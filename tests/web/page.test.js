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
    // and zoom out), with an example loaded and its listing open.
    const fits = `document.documentElement.scrollWidth <= ${width} && [...document.querySelectorAll(
      '#files > *, #files .row > *, #examples li > *, #listing, dialog[open]')]
      .every((e) => e.getBoundingClientRect().right <= ${width})`;
    await page.click('#load-add-carry');
    await page.waitFor("!document.getElementById('listing-box').hidden");
    await page.evaluate("document.getElementById('listing-box').open = true");
    assert.ok(await page.evaluate(fits), 'the file tools fit');
    await page.click('#save-program');
    assert.ok(await boxOpen(page, 'range-box'));
    assert.ok(await page.evaluate(fits), 'the save box fits');
    await page.close();
  });

  test('the examples are listed, each with its Load button, and the listing is the loaded one\'s', async () => {
    const files = fixtures({'prog.hex': PROGRAM});
    const page = await openKit();
    const examples = fs.readdirSync(EXAMPLES).filter((f) => f.endsWith('.hex')).sort();
    const listed = await page.evaluate(`Array.from(document.querySelectorAll('#examples li')).map((li) =>
      [li.dataset.file, li.querySelector('.title').textContent, li.querySelector('.load').textContent])`);
    // Every example, in the order of the window's menu.
    assert.deepEqual(listed.map(([file]) => `${file}.hex`).sort(), examples);
    for (const [, title, load] of listed) {
      assert.match(title, /^[A-Z0-9]/);
      assert.equal(load, 'Load');
    }
    // No listing before an example is loaded.
    assert.ok(await page.evaluate("document.getElementById('listing-box').hidden"));
    await page.click('#load-bubble-sort');
    await page.waitFor("document.getElementById('status').textContent.startsWith('Loaded')");
    assert.match(await status(page),
                 /^Loaded bubble-sort\.hex: \d+ bytes, 4000\u2013[0-9A-F]{4}, start 4000\. Run it with ESC G CR CR 4000 CR; /);
    assert.equal(await page.evaluate("document.getElementById('listing-title').textContent"),
                 'Listing of bubble-sort.hex');
    assert.equal(await page.evaluate("document.getElementById('listing').textContent"),
                 fs.readFileSync(path.join(EXAMPLES, 'bubble-sort.lst'), 'utf8'));
    // A file of the user's own puts the example's listing away.
    await page.setFiles('#program-file', [files.path('prog.hex')]);
    await page.waitFor("document.getElementById('status').textContent.startsWith('Loaded prog.hex')");
    assert.ok(await page.evaluate("document.getElementById('listing-box').hidden"));
    assert.equal(await page.evaluate("document.getElementById('listing').textContent"), '');
    await page.close();
    files.remove();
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

// The page's log cap (the desktop's is far larger).
const PAGE_LOG_CAP = 4 << 20;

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
        await page.click(`#load-${example}`);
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
        const text = log.bytes.toString('latin1'), cliText = cli.log.toString('latin1');
        // The page's log stops at its own, smaller cap, with the desktop's
        // line; up to there it is the desktop's, byte for byte, and after it
        // comes only what the desktop's log ends with.
        const stop = /TRACE STOPPED: this run has written (\d+) bytes to the log, its limit; [^\n]*\n/.exec(text);
        if (cliText.length <= PAGE_LOG_CAP || !stop) {
          assert.equal(text, cliText);
        } else {
          assert.equal(stop.index, Number(stop[1]));
          assert.equal(text.slice(0, stop.index), cliText.slice(0, stop.index));
          const after = text.slice(stop.index + stop[0].length);
          assert.ok(cliText.endsWith(after), `the log ends as the desktop's: ${JSON.stringify(after)}`);
        }
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

// ---------------------------------------------------------------------------
// Nothing typed is lost, the first moments of the page, and the log's cap.

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ready = (page, ms) => page.waitFor("document.getElementById('status').textContent.includes('Ready')", ms);

describe('nothing typed is lost', () => {
  test('a byte stored just before a reload, or before leaving the page, is there afterwards', async () => {
    const page = await openKit('kept');
    // At the memory display byte entry goes on: by the desktop's rule the
    // image is not saved yet, so only what the page does on leaving keeps
    // the byte.
    await type(page, 'esc s cr cr 4000 cr 3e cr');
    assert.equal(await display(page), '4001  00');
    assert.equal(await storedImage(page, 0x4000, 1), null, 'not yet in IndexedDB');
    await sleep(50);
    await page.reload();
    await ready(page);
    await type(page, 'esc s cr cr 4000 cr');
    assert.equal(await display(page), '4000  3E');

    // The same for a byte stored right before going to another page.
    await type(page, 'cr 77 cr');
    assert.equal(await display(page), '4002  00');
    await page.goto('about:blank');
    await page.goto(`${server.url}kits/kept/`);
    await ready(page);
    await type(page, 'esc s cr cr 4001 cr');
    assert.equal(await display(page), '4001  77');
    // A completed command is in IndexedDB at once, as the desktop saves it.
    await type(page, 'ff cr esc');
    const kept = async () => (await storedImage(page, 0x4001, 1) || [])[0];
    for (let i = 0; i < 50 && (await kept()) !== 0xff; i++)
      await sleep(20);
    assert.equal(await kept(), 0xff);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('the first moments', () => {
  test('Esc during a slowed load is taken, and the keys typed meanwhile are pressed when the kit is ready', async () => {
    const page = await browser.newPage(null);
    // Whether the page took each Esc (a browser stops loading the page on
    // an Esc that no page takes).
    await page.send('Page.addScriptToEvaluateOnNewDocument', {source: `window.escTaken = [];
      window.addEventListener('keydown', (e) => { if (e.key === 'Escape') escTaken.push(e.defaultPrevented); });`});
    await page.send('Network.enable');
    await page.send('Network.setCacheDisabled', {cacheDisabled: true});
    await page.send('Network.emulateNetworkConditions',
                    {offline: false, latency: 300, downloadThroughput: 100 * 1024, uploadThroughput: 100 * 1024});
    const started = Date.now();
    page.send('Page.navigate', {url: `${server.url}kits/slow/`});
    await page.waitFor("window.tavroEarly && document.getElementById('status')", 20000);
    await page.key('Escape');
    await sleep(300);
    await page.key('s');
    assert.match(await status(page), /^Loading the kit…/);
    await ready(page, 60000);
    const loadedAfter = Date.now() - started;
    assert.ok(loadedAfter > 1000, `the load was slowed (${loadedAfter} ms)`);
    await page.send('Network.emulateNetworkConditions',
                    {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
    assert.deepEqual(await page.evaluate('escTaken'), [true]);
    await idle(page);
    assert.equal(await display(page), 'SUBSTUT?');
    assert.equal(await status(page), 'Memory is empty. Ready. Pressed the keys typed while it loaded: ESC S.');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a load that fails says so as an error and can be tried again', async () => {
    server.refuse = (pathname) => pathname.endsWith('/tavro.wasm');
    let page;
    try {
      page = await browser.newPage(`${server.url}kits/retry/`);
      await page.waitFor("!document.getElementById('notice').hidden");
      assert.match(await status(page), /^The kit could not load: /);
      assert.ok(await page.evaluate("document.getElementById('status').classList.contains('problem')"));
      assert.equal(await page.evaluate("document.getElementById('notice-button').textContent"), 'Try again');
      // Keys typed meanwhile wait for the kit.
      await page.key('Escape');
    } finally {
      server.refuse = null;
    }
    await page.click('#notice-button');
    await ready(page);
    assert.ok(await page.evaluate("document.getElementById('notice').hidden"));
    assert.equal(await display(page), 'COMAND=');
    await type(page, 's');
    assert.equal(await display(page), 'SUBSTUT?');
    await page.close();
  });

  test('a load the browser stopped (as its Esc or stop button does) says so and can be tried again', async () => {
    for (const after of [0, 1500]) {
      const page = await browser.newPage(null);
      await page.send('Network.enable');
      await page.send('Network.setCacheDisabled', {cacheDisabled: true});
      await page.send('Network.emulateNetworkConditions',
                      {offline: false, latency: 300, downloadThroughput: 100 * 1024, uploadThroughput: 100 * 1024});
      page.send('Page.navigate', {url: `${server.url}kits/stopped/`});
      await page.waitFor("window.tavroEarly && document.getElementById('status')", 20000);
      await sleep(after);
      await page.evaluate('window.stop()');
      // Never left at "Loading the kit…": the kit comes, or the page says
      // that it could not load (at once, it could not: the page's modules
      // were still on their way).
      await page.waitFor(`!document.getElementById('notice').hidden ||
        document.getElementById('status').textContent.includes('Ready')`, 20000);
      await page.send('Network.emulateNetworkConditions',
                      {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
      if (after === 0)
        assert.ok(await page.evaluate("!document.getElementById('notice').hidden"));
      if (await page.evaluate("document.getElementById('notice').hidden")) {
        await page.close();
        continue;
      }
      assert.match(await status(page), /^The kit could not load/, `stopped after ${after} ms`);
      assert.ok(await page.evaluate("document.getElementById('status').classList.contains('problem')"));
      await page.click('#notice-button');
      // The button may load the page anew: its script's context goes away.
      for (let i = 0; ; i++) {
        try {
          await ready(page, 1000);
          break;
        } catch (err) {
          if (i === 20)
            throw err;
        }
      }
      await type(page, 'esc');
      assert.equal(await display(page), 'COMAND=');
      await page.close();
    }
  });

  test('the first step is on screen while the display shows TAVRO, until the first key', async () => {
    const page = await openKit();
    const hint = () => page.evaluate(`(() => { const h = document.getElementById('first-step');
      return h.hidden || h.getBoundingClientRect().height === 0 ? null : h.textContent.replace(/\\s+/g, ' '); })()`);
    assert.equal(await display(page), 'TAVRO');
    assert.equal(await hint(), 'First step: press Esc on the keyboard, or tap ESC on the keypad, to reach COMAND=.');
    await page.click('#key-ESC');
    await idle(page);
    assert.equal(await display(page), 'COMAND=');
    assert.equal(await hint(), null);
    // A new visit starts at TAVRO again, with the hint.
    await page.reload();
    await ready(page);
    assert.equal(await display(page), 'TAVRO');
    assert.notEqual(await hint(), null);
    await page.key('s');
    assert.equal(await hint(), null);
    await page.close();
  });

  test('a runaway loop stops tracing at the page\'s cap with the desktop\'s last line, and the log downloads', async () => {
    const page = await openKit();
    const cap = PAGE_LOG_CAP;
    const help = fs.readFileSync(path.join(WEB, 'Help.html'), 'utf8');
    assert.match(help, /On the page the cap is 4&nbsp;MiB/, 'the help states the page\'s cap');
    // 4000: JMP 4000
    await type(page, 'esc s cr cr 4000 cr c3 cr 00 cr 40 cr esc g cr cr 4000');
    await page.key('Enter');
    await sleep(2500);
    await page.key('Escape');
    await idle(page);
    const log = await page.download('#download-log');
    const text = log.bytes.toString('latin1');
    const stop = /TRACE STOPPED: this run has written (\d+) bytes to the log, its limit; the program goes on without trace lines or warnings\n/.exec(text);
    assert.ok(stop, 'the log says that tracing stopped');
    const written = Number(stop[1]);
    assert.ok(written >= cap && written < cap + 200, `${written} bytes written at a cap of ${cap}`);
    assert.equal(stop.index, written, 'the line follows the bytes it counts');
    // Nothing but the stop line (and a run's own last line) after the cap.
    assert.ok(log.bytes.length < cap + 1000, `${log.bytes.length} bytes downloaded`);
    assert.match(text.slice(0, 200), /^PC:4000 SP:20FF {2}A:00 /);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

// ---------------------------------------------------------------------------
// Keyboard use as on any page, errors that look like errors, the layout.

describe('keyboard and screen', () => {
  test('Tab reaches the keypad once, the arrow keys move in it, and a focused button takes Enter and Space', async () => {
    const page = await openKit();
    const focused = () => page.evaluate('document.activeElement.id');
    const tabs = [];
    for (let i = 0; i < 7; i++) {
      await page.key('Tab');
      tabs.push(await focused());
    }
    // The help link, the skip link, one stop for the whole keypad (ESC, the
    // first key to press), then on past it.
    assert.deepEqual(tabs, ['help-link', 'skip-keypad', 'key-ESC', 'registers', 'clock', 'clock-set', 'kit-speed']);

    // Enter and Space on a focused key press that key; the arrows move.
    await page.evaluate("document.getElementById('key-ESC').focus()");
    await page.key('Enter');
    await idle(page);
    assert.equal(await display(page), 'COMAND=');
    await page.key('ArrowDown');
    assert.equal(await focused(), 'key-G');
    await page.key('ArrowRight');
    assert.equal(await focused(), 'key-1', 'past the last column the row starts again');
    await page.key('ArrowUp');
    assert.equal(await focused(), 'key-0');
    await page.key('End');
    assert.equal(await focused(), 'key-ESC');
    await page.key('ArrowLeft');
    await page.key('ArrowDown');
    assert.equal(await focused(), 'key-S');
    await page.key('Space');
    await idle(page);
    assert.equal(await display(page), 'SUBSTUT?');
    // The key last visited is the keypad's Tab stop now.
    await page.evaluate("document.getElementById('skip-keypad').focus()");
    await page.key('Tab');
    assert.equal(await focused(), 'key-S');

    // The skip link leads past the keypad.
    await page.evaluate("document.getElementById('skip-keypad').focus()");
    await page.key('Enter');
    assert.equal(await focused(), 'status');
    await page.key('Tab');
    assert.equal(await focused(), 'clock');

    // Enter on a focused page button presses it and is no CR.
    await page.evaluate("document.getElementById('load-add-carry').focus()");
    await page.key('Enter');
    await page.waitFor("document.getElementById('status').textContent.startsWith('Loaded add-carry.hex')");
    assert.equal(await display(page), 'SUBSTUT?');
    await page.evaluate("document.getElementById('status').textContent = ''");
    await page.evaluate("document.getElementById('load-block-move').focus()");
    await page.key('Space');
    await page.waitFor("document.getElementById('status').textContent.startsWith('Loaded block-move.hex')");
    assert.equal(await display(page), 'SUBSTUT?');
    // A button clicked with the mouse keeps no focus: Enter typed next is
    // the kit's CR, as are keys typed with the focus anywhere else.
    await page.click('#load-add-carry');
    await page.key('Enter');
    await idle(page);
    assert.notEqual(await focused(), 'load-add-carry');
    assert.notEqual(await display(page), 'SUBSTUT?');
    await page.evaluate("document.getElementById('registers').focus()");
    await page.key('Enter');
    await idle(page);
    assert.equal(await display(page), 'ADDR');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a key typed on the keyboard shows its on-screen key pressed', async () => {
    const page = await openKit();
    const down = (id) => page.evaluate(`document.getElementById('${id}').classList.contains('down')`);
    const press = async (type, key) => page.send('Input.dispatchKeyEvent',
      {type, key, code: `Key${key.toUpperCase()}`, windowsVirtualKeyCode: key.toUpperCase().charCodeAt(0),
       text: type === 'keyDown' ? key : undefined});
    await press('keyDown', 's');
    assert.ok(await down('key-S'), 'pressed while the key is down');
    assert.equal(await down('key-G'), false);
    await press('keyUp', 's');
    await page.waitFor("!document.getElementById('key-S').classList.contains('down')", 1000);
    await page.key('Escape');
    assert.ok(await down('key-ESC'), 'a quick key still shows its press');
    await page.close();
  });

  test('errors look like errors and are read out at once; the next sentence takes the whole line', async () => {
    const files = fixtures({'broken.hex': ':0240000011\n:00000001FF\n', 'prog.hex': PROGRAM});
    const page = await openKit();
    const look = () => page.evaluate(`(() => { const s = document.getElementById('status'), c = getComputedStyle(s);
      return {problem: s.classList.contains('problem'), live: s.getAttribute('aria-live'), colour: c.color,
              icon: getComputedStyle(s, '::before').content, text: s.textContent}; })()`);
    const plain = await look();
    assert.deepEqual([plain.problem, plain.live, plain.icon], [false, 'polite', 'none']);

    await page.setFiles('#program-file', [files.path('broken.hex')]);
    await page.waitFor("document.getElementById('status').textContent.startsWith('broken.hex')");
    const error = await look();
    assert.equal(error.text, cliIn(files.dir, ['--load', 'broken.hex']).error);
    assert.ok(error.problem);
    assert.equal(error.live, 'assertive');
    assert.notEqual(error.colour, plain.colour);
    assert.match(error.icon, /\u26A0/);

    await page.setFiles('#program-file', [files.path('prog.hex')]);
    await page.waitFor("document.getElementById('status').textContent.startsWith('Loaded')");
    const good = await look();
    assert.deepEqual([good.problem, good.live, good.icon, good.text],
                     [false, 'polite', 'none', 'Loaded prog.hex: 8 bytes, 4000\u20134007, start 4000']);
    // A run's figures go when the next sentence comes.
    await type(page, 'esc g cr cr 4000 cr');
    assert.match(await status(page), / · 4 instructions · /);
    await page.evaluate(`(() => { document.getElementById('clock').value = 'fast';
      document.getElementById('clock-form').requestSubmit(); })()`);
    const refusal = await look();
    assert.ok(refusal.problem);
    assert.equal(refusal.text, '"fast" is not a clock frequency the kit takes: give a number of MHz from 0.5 to 20 ' +
                               'with at most three decimals, such as 3.072. The clock stays at 3.072 MHz.');
    assert.deepEqual(page.errors, []);
    await page.close();
    files.remove();
  });

  const SIZES = [['desktop', {width: 1366, height: 768}], ['phone', {width: 390, height: 844, mobile: true, scale: 2}]];

  for (const [name, size] of SIZES) {
    test(`on a ${name} (${size.width}x${size.height}) the listing shows whole lines and the titles whole`, async () => {
      const page = await openKit(undefined, size);
      await page.click('#load-count');
      await page.waitFor("!document.getElementById('listing-box').hidden");
      await page.evaluate("document.getElementById('listing-box').open = true");
      const listing = await page.evaluate(`(() => { const l = document.getElementById('listing'),
        r = l.getBoundingClientRect(), box = document.getElementById('files').getBoundingClientRect();
        return {scroll: l.scrollWidth, client: l.clientWidth, left: r.left, right: r.right, boxRight: box.right,
                wraps: getComputedStyle(l).whiteSpace}; })()`);
      assert.ok(listing.right <= Math.min(size.width, listing.boxRight), JSON.stringify(listing));
      assert.ok(listing.scroll <= listing.client, `every line shows whole: ${JSON.stringify(listing)}`);
      // A line longer than the box wraps inside it rather than running past it.
      assert.equal(listing.wraps, 'pre-wrap');
      const titles = await page.evaluate(`Array.from(document.querySelectorAll('#examples .title')).map((t) => {
        const r = t.getBoundingClientRect(); return [t.textContent, t.scrollWidth <= t.clientWidth + 1 && r.right <= ${size.width}]; })`);
      assert.deepEqual(titles.map(([title]) => title), ['8-bit Addition with Carry', 'Block Transfer', 'Bubble Sort',
                                                        'BCD Addition with DAA', 'Message on the Display',
                                                        'Count with a Delay']);
      assert.ok(titles.every(([, whole]) => whole), JSON.stringify(titles));
      await page.close();
    });
  }

  test('the desktop page fits 1366x768 without scrolling, with an example loaded and its long sentence', async () => {
    const page = await openKit(undefined, {width: 1366, height: 768});
    await type(page, 'esc');
    await page.click('#load-count');
    await page.waitFor("document.getElementById('status').textContent.startsWith('Loaded')");
    const size = await page.evaluate('[document.documentElement.scrollWidth, document.documentElement.scrollHeight]');
    assert.ok(size[0] <= 1366 && size[1] <= 768, `the page is ${size[0]}x${size[1]}`);
    assert.ok(await page.evaluate("document.getElementById('debugger').open"), 'the debugger is open beside the kit');
    await page.close();
  });

  test('on a phone every touch target is at least 44 px square, the keys apart, and CTL on unmistakable', async () => {
    const page = await openKit(undefined, {width: 390, height: 844, mobile: true, scale: 2});
    assert.equal(await page.evaluate("document.getElementById('debugger').open"), false, 'the debugger starts collapsed');
    await page.click('#debugger > summary');
    await page.click('#load-count');
    await page.waitFor("!document.getElementById('listing-box').hidden");
    // The assembler panel open, its listing too.
    await page.click('#assembler-title');
    await page.waitFor("document.querySelector('#asm-editor .cm-content')");
    await page.click('#asm-assemble');
    await page.click('#asm-listing-title');
    const small = await page.evaluate(`Array.from(document.querySelectorAll(
      'button, summary, select, a[href], input:not([type="checkbox"]):not([type="file"]), label.check'))
      .filter((e) => e.getClientRects().length > 0 && !e.closest('dialog') && e.getBoundingClientRect().right > 0)
      .map((e) => { const r = e.getBoundingClientRect(); return [e.id || e.textContent.trim().slice(0, 20), r.width, r.height]; })
      .filter(([, w, h]) => w < 44 || h < 44)`);
    assert.deepEqual(small, []);
    const keys = await page.evaluate(`Array.from(document.querySelectorAll('#keys button')).map((b) => {
      const r = b.getBoundingClientRect(); return {row: b.dataset.row, column: Number(b.dataset.column),
        left: r.left, right: r.right, top: r.top, bottom: r.bottom}; })`);
    assert.equal(keys.length, 24);
    for (const k of keys) {
      const next = keys.find((o) => o.row === k.row && o.column === k.column + 1);
      if (next)
        assert.ok(next.left - k.right >= 3, `a visible gap after column ${k.column}: ${next.left - k.right} px`);
      assert.ok(k.left >= 0 && k.right <= 390, 'every key is on the screen');
    }
    const rows = [...new Set(keys.map((k) => k.row))].sort().map((r) => keys.find((k) => k.row === r));
    for (let i = 1; i < rows.length; i++)
      assert.ok(rows[i].top - rows[i - 1].bottom >= 3, 'a visible gap between the rows');

    // CTL on: dark with light lettering and an ON mark, not a shade of grey.
    const look = (id) => page.evaluate(`(() => { const b = document.getElementById('${id}'), c = getComputedStyle(b);
      return [c.backgroundColor, c.color, getComputedStyle(b, '::after').content]; })()`);
    const off = await look('key-CTL');
    await page.click('#key-CTL');
    assert.equal(await page.evaluate("document.getElementById('key-CTL').getAttribute('aria-pressed')"), 'true');
    const on = await look('key-CTL');
    const light = (rgb) => rgb.match(/\d+/g).slice(0, 3).reduce((a, b) => a + Number(b), 0) / 3;
    assert.ok(light(off[0]) - light(on[0]) > 100, `${off[0]} -> ${on[0]}`);
    assert.ok(light(on[1]) > 200, `lettering ${on[1]}`);
    assert.match(on[2], /ON/);
    assert.doesNotMatch(off[2], /ON/);
    await page.close();
  });
});

// ---------------------------------------------------------------------------
// The debugger view.

// Types `text` into the field `id` and presses Enter.
async function enterField(page, id, text) {
  await page.evaluate(`document.getElementById('${id}').focus()`);
  await typeInto(page, text);
  await page.key('Enter');
}

const field16 = (page, id) => page.evaluate(`parseInt(document.getElementById('${id}').value, 16)`);

describe('the debugger view', () => {
  test('edits of registers, flags and memory reach the machine and are kept at once', async () => {
    const page = await openKit('debugger-edits', {width: 1366, height: 768});
    assert.ok(await page.evaluate("document.getElementById('debugger').open"));
    await enterField(page, 'register-A', '3e');
    assert.match(await registers(page), /^A = 3E {2}F = 00\n/);
    await enterField(page, 'register-HL', '4123');
    assert.match(await registers(page), /\nH = 41 {2}L = 23\n/);
    assert.equal(await field(page, 'register-H'), '41');
    assert.equal(await field(page, 'register-L'), '23');
    // A value the field cannot hold is not typed; a pair or PC takes four digits.
    await enterField(page, 'register-B', '1g2');
    assert.equal(await field(page, 'register-B'), '12');
    await enterField(page, 'register-PC', '4100');
    assert.match(await registers(page), /\nP = 4100\n/);
    await page.click('#flag-Z');
    await page.click('#flag-CY');
    assert.match(await registers(page), /^A = 3E {2}F = 41\n/);

    // The memory view follows PC; a byte typed there is stored, and the kit
    // shows it.
    assert.equal(await page.evaluate("document.querySelector('#memory tbody th').textContent"), '4100');
    await enterField(page, 'memory-address', '4200');
    assert.equal(await page.evaluate("document.querySelector('#memory tbody th').textContent"), '4200');
    assert.equal(await page.evaluate("document.getElementById('memory-follow').value"), '3');
    const byte = "#memory input[data-address='16898']"; // 4202
    await page.click(byte);
    await typeInto(page, 'c3');
    await page.key('Enter');
    await page.key('ArrowRight');
    await typeInto(page, '41');
    await page.key('Enter');
    assert.equal(await page.evaluate("document.querySelectorAll('#memory td.ascii')[0].textContent"), '...A' + '.'.repeat(12));
    const kept = async () => storedImage(page, 0x4202, 2);
    for (let i = 0; i < 50 && JSON.stringify(await kept()) !== '[195,65]'; i++)
      await sleep(20);
    assert.deepEqual(await kept(), [0xc3, 0x41], 'an edit is kept as a completed command is');
    // Keys typed into a field of the view are the field's; elsewhere the kit's.
    await page.evaluate('document.activeElement.blur()');
    await type(page, 'esc s cr cr 4202 cr');
    assert.equal(await display(page), '4202  C3');
    await type(page, 'cr');
    assert.equal(await display(page), '4203  41');
    // Follow HL: the row of 4123.
    await page.evaluate(`(() => { const f = document.getElementById('memory-follow'); f.value = '1';
      f.dispatchEvent(new Event('change')); })()`);
    assert.equal(await page.evaluate("document.querySelector('#memory tbody th').textContent"), '4120');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a breakpoint set on an instruction ends a run there', async () => {
    const page = await openKit(undefined, {width: 1366, height: 768});
    // 4000: MVI A,41; INR A; INR A; CF.
    await type(page, 'esc s cr cr 4000 cr 3e cr 41 cr 3c cr 3c cr cf cr esc');
    const rows = () => page.evaluate(`Array.from(document.querySelectorAll('#instructions tbody tr')).slice(0, 4)
      .map((r) => [r.cells[0].textContent, r.cells[1].textContent, r.cells[2].textContent, r.cells[3].textContent])`);
    assert.deepEqual(await rows(), [['\u25B6', '4000', '3E 41', 'MVI A,41H'], ['', '4002', '3C', 'INR A'],
                                    ['', '4003', '3C', 'INR A'], ['', '4004', 'CF', 'RST 1  ; stops the run on this kit']]);
    await page.click('#instructions tbody tr:nth-child(3) button');
    assert.equal(await page.evaluate("document.getElementById('breakpoint-list').textContent"), 'Breakpoints: 4003');
    assert.equal(await page.evaluate("document.querySelector('#instructions tbody tr:nth-child(3) button').getAttribute('aria-label')"),
                 '4003 INR A, breakpoint');
    await type(page, 'g cr cr 4000 cr');
    assert.equal(await status(page), 'Breakpoint at 4003 \u00B7 2 instructions \u00B7 11 T-states \u00B7 0.000004 s at 3.072 MHz');
    assert.equal(await display(page), 'COMAND=');
    assert.equal(await field(page, 'register-PC'), '4003');
    assert.equal(await field(page, 'register-A'), '42');
    assert.deepEqual((await rows())[0], ['\u25B6\u25CF', '4003', '3C', 'INR A']);
    // The same breakpoint from the memory view clears it; the run goes on.
    await enterField(page, 'memory-address', '4000');
    await page.click("#memory input[data-address='16387']");
    await page.key('b', {ctrl: true});
    assert.equal(await page.evaluate("document.getElementById('breakpoint-list').textContent"), 'Breakpoints: none');
    // Keys typed into a field of the view are the field's.
    await page.evaluate('document.activeElement.blur()');
    await type(page, 'esc g cr cr 4003 cr');
    assert.match(await status(page), /^Stopped at the stop opcode, 4004 · /);
    assert.equal(await field(page, 'register-A'), '43');
    await page.close();
  });

  test('the history steps back, lists what each instruction changed and ends at an edit', async () => {
    const page = await openKit(undefined, {width: 1366, height: 768});
    // 4000: MVI A,00; loop: INR A; CPI 03; JNZ loop; CF: 1 + 3 × 3 instructions.
    await type(page, 'esc s cr cr 4000 cr 3e cr 00 cr 3c cr fe cr 03 cr c2 cr 02 cr 40 cr cf cr esc g cr cr 4000 cr');
    assert.equal(await page.evaluate("document.getElementById('debug-history').open"), false, 'collapsed at first');
    await page.click('#debug-history > summary');
    // The list is filled when the details' toggle event comes, a task after the click.
    await page.waitFor("document.getElementById('history-size').textContent !== ''");
    const text = (id) => page.evaluate(`document.getElementById('${id}').textContent`);
    const rows = () => page.evaluate(`Array.from(document.querySelectorAll('#history tbody tr'))
      .map((r) => Array.from(r.cells).slice(1).map((c) => c.textContent))`);
    assert.equal(await text('history-size'), '10 instructions to step back');
    let list = await rows();
    assert.equal(list.length, 10);
    assert.deepEqual(list[0], ['4005', 'JNZ 4002H', '', '\u00D73']);
    assert.deepEqual(list[2].slice(0, 2), ['4002', 'INR A']);
    assert.match(list[2][2], /^A: 02\u219203, F: /);
    assert.deepEqual(list[9], ['4000', 'MVI A,00H', '', '']);
    assert.match(await page.evaluate("document.querySelector('#history tbody button').getAttribute('aria-label')"),
                 /^Go back to here: 4005 JNZ 4002H, changed nothing, ran 3 times$/);

    await page.click('#step-back');
    assert.equal(await status(page), 'Stepped back to 4005 (1 instruction undone; 9 left)');
    assert.equal(await field(page, 'register-PC'), '4005');
    assert.equal(await field(page, 'register-A'), '03');
    // The third row now is the JNZ of the second pass: back to before it.
    await page.click('#history tbody tr:nth-child(3) button');
    assert.equal(await status(page), 'Stepped back to 4005 (3 instructions undone; 6 left)');
    assert.equal(await field(page, 'register-A'), '02');
    assert.match(await registers(page), /\nP = 4005\n/);
    assert.equal((await rows()).length, 6);
    // No breakpoint on the way: back to the start, where nothing is left.
    await page.click('#back-to-breakpoint');
    assert.equal(await status(page), 'Stepped back to 4000 (6 instructions undone; 0 left)');
    assert.equal(await field(page, 'register-A'), '00');
    assert.equal(await page.evaluate("document.getElementById('step-back').disabled"), true);

    // Steps go on from there and are recorded; an edit of the user's ends it.
    await type(page, 'g cr s cr 4000 cr cr');
    assert.equal(await text('history-size'), '2 instructions to step back');
    await enterField(page, 'register-B', '12');
    assert.equal(await text('history-size'), '0 instructions to step back');
    assert.deepEqual(await rows(), []);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a History line chosen shows the machine as it was then, read-only, and changes nothing', async () => {
    const page = await openKit(undefined, {width: 1366, height: 768});
    // 4000: MVI A,01; loop: STA 3000; INR A; JMP loop. Five steps: MVI, STA
    // (3000: 01), INR, JMP, STA (3000: 02), so PC 4005 and A 02.
    await type(page, 'esc s cr cr 4000 cr 3e cr 01 cr 32 cr 00 cr 30 cr 3c cr c3 cr 02 cr 40 cr esc ' +
                     'g cr s cr 4000 cr cr cr cr cr');
    await page.click('#debug-history > summary');
    await page.waitFor("document.getElementById('history-size').textContent === '5 instructions to step back'");
    await enterField(page, 'memory-address', '3000');
    const byte3000 = () => page.evaluate("document.querySelector(\"#memory input[data-address='12288']\").value");
    const readOnly = () => page.evaluate(`[document.getElementById('register-A').readOnly,
      document.querySelector("#memory input[data-address='12288']").readOnly, document.getElementById('flag-Z').disabled]`);
    const lookShown = () => page.evaluate("!document.getElementById('history-look').hidden");
    const statusBefore = await status(page);
    const registersBefore = await registers(page);
    assert.equal(await lookShown(), false);
    assert.equal(await byte3000(), '02');

    // The first by the keyboard (Enter on the line's address), the others by the mouse.
    const looks = [
      {row: 3, pc: '4002', a: '01', stored: '00', keyboard: true,
       said: 'Before 4002 STA 3000H, 4 instructions back: only shown, nothing is changed.'},
      {row: 0, pc: '4002', a: '02', stored: '01', said: 'Before 4002 STA 3000H, 1 instruction back: '},
      {row: 2, pc: '4005', a: '01', stored: '01', said: 'Before 4005 INR A, 3 instructions back: '},
    ];
    for (const {row, pc, a, stored, keyboard, said} of looks) {
      const button = `#history tbody tr:nth-child(${row + 1}) button.look`;
      if (keyboard) {
        await page.evaluate(`document.querySelector('${button}').focus()`);
        await page.key('Enter');
        assert.equal(await page.evaluate(`document.activeElement === document.querySelector('${button}')`), true,
                     'the line made anew keeps the keyboard');
      } else {
        await page.click(button);
      }
      assert.equal(await lookShown(), true, `row ${row}`);
      assert.ok((await page.evaluate("document.getElementById('history-look-text').textContent")).startsWith(said));
      assert.equal(await field(page, 'register-PC'), pc, `row ${row}`);
      assert.equal(await field(page, 'register-A'), a, `row ${row}`);
      assert.equal(await byte3000(), stored, `row ${row}`);
      assert.deepEqual(await readOnly(), [true, true, true], `row ${row}`);
      assert.equal(await page.evaluate(`document.querySelector('#history tbody tr:nth-child(${row + 1})').className`), 'looked');
      assert.equal(await page.evaluate(`document.querySelector('#history tbody tr:nth-child(${row + 1}) button.look')
        .getAttribute('aria-pressed')`), 'true');
    }
    // A click on a line's text chooses it too.
    await page.click('#history tbody tr:nth-child(5) td:nth-child(3)');
    assert.equal(await field(page, 'register-PC'), '4000');
    // Nothing changed: the registers box, the history, the status line.
    assert.equal(await registers(page), registersBefore);
    assert.equal(await page.evaluate("document.getElementById('history-size').textContent"), '5 instructions to step back');
    assert.equal(await status(page), statusBefore);

    await page.click('#history-show-now');
    assert.equal(await lookShown(), false);
    assert.equal(await field(page, 'register-PC'), '4005');
    assert.equal(await byte3000(), '02');
    assert.deepEqual(await readOnly(), [false, false, false]);

    // A key of the kit goes on from now: the step runs INR A at 4005.
    await page.click('#history tbody tr:nth-child(4) button.look');
    await page.evaluate('document.activeElement.blur()');
    await type(page, 'cr');
    assert.equal(await lookShown(), false);
    assert.equal(await field(page, 'register-PC'), '4006');
    assert.equal(await field(page, 'register-A'), '03');
    assert.equal(await page.evaluate("document.getElementById('history-size').textContent"), '6 instructions to step back');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('after each single step it shows what tavro-cli\'s REGS shows', async () => {
    // MVI A,8F; ADI 81; MOV B,A; LXI H,1234; DCR L; PUSH H; XRA A; CF at
    // 4300: every register, both pairs, SP and each flag change on the way.
    const program = 'esc s cr cr 4300 cr 3e cr 8f cr c6 cr 81 cr 47 cr 21 cr 34 cr 12 cr 2d cr e5 cr af cr cf cr esc';
    const page = await openKit(undefined, {width: 1366, height: 768});
    await type(page, program + ' g cr s cr 4300 cr');
    const fields = async () => {
      const v = {};
      for (const name of ['A', 'B', 'C', 'D', 'E', 'H', 'L', 'PC', 'SP'])
        v[name] = await field16(page, `register-${name}`);
      const flags = await page.evaluate(`['S', 'Z', 'AC', 'P', 'CY'].map((f) => document.getElementById('flag-' + f).checked)`);
      v.F = (flags[0] << 7) | (flags[1] << 6) | (flags[2] << 4) | (flags[3] << 2) | flags[4];
      return v;
    };
    const fromRegs = (text) => {
      const v = {};
      for (const [, name, value] of text.matchAll(/([AFBCDEHLPS]) = ([0-9A-F]+)/g))
        v[{P: 'PC', S: 'SP'}[name] || name] = parseInt(value, 16);
      return v;
    };
    for (let steps = 1; steps <= 7; steps++) {
      await type(page, 'cr');
      const cli = runCli(program + ' g cr s cr 4300 cr' + ' cr'.repeat(steps));
      assert.deepEqual(await fields(page), fromRegs(cli.registers), `after ${steps} steps`);
    }
    await page.close();
  });
});

describe('the examples', () => {
  test('the count example says beside its button that it is meant for Kit Speed, and turns it on', async () => {
    const page = await openKit();
    const note = () => page.evaluate(`(() => { const n = document.getElementById('speed-note-count');
      return n.hidden ? null : n.firstChild.textContent; })()`);
    const NOTE = 'Meant for Kit Speed: without it the run is over before the display can show it.';
    assert.equal(await note(), NOTE);
    assert.equal(await page.evaluate('document.querySelectorAll("#examples .speed-note").length'), 1);
    assert.match(await page.evaluate("document.getElementById('load-count').getAttribute('aria-describedby')"),
                 /speed-note-count/);
    await page.click('#load-count');
    await page.waitFor("document.getElementById('status').textContent.startsWith('Loaded count.hex')");
    assert.ok((await status(page)).endsWith('; the display counts 0 to 9. ' + NOTE), await status(page));
    // Without Kit Speed the run is over at once: only 9 is seen.
    await type(page, 'esc g cr cr 4000 cr');
    assert.equal(await display(page), '9');
    await page.click('#speed-note-count button');
    assert.ok(await page.evaluate("document.getElementById('kit-speed').checked"));
    assert.equal(await note(), null);
    // With it the display counts, each digit there long enough to be seen.
    await page.evaluate(`(() => { window.digits = []; const d = document.getElementById('display');
      new MutationObserver(() => { if (digits[digits.length - 1] !== d.textContent) digits.push(d.textContent); })
        .observe(d, {childList: true, characterData: true, subtree: true}); })()`);
    await type(page, 'esc g cr cr 4000 cr');
    // (The address typed before the run shows a 4 on its own first.)
    const shownDigits = (await page.evaluate('digits')).filter((t) => /^\d$/.test(t));
    const seen = shownDigits.slice(shownDigits.indexOf('0'));
    assert.deepEqual(seen, ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9']);
    // Loading it again with Kit Speed on says nothing of it.
    await page.click('#load-count');
    assert.ok(!(await status(page)).includes(NOTE));
    await page.close();
  });
});

// The assembler panel: the kit's own assembler in the page, its editor kept
// in the browser.
describe('assembler', () => {
  const openAssembler = async (page) => {
    if (!(await page.evaluate("document.getElementById('assembler').open")))
      await page.click('#assembler-title');
    await page.waitFor("document.querySelector('#asm-editor .cm-content')");
  };
  const editorLines = (page) => page.evaluate(
    "Array.from(document.querySelectorAll('#asm-editor .cm-line'), (l) => l.textContent)");
  // Replaces the editor's text as typing would: select all, then the text.
  const setSource = async (page, text) => {
    await page.click('#asm-editor .cm-content');
    await page.key('a', {ctrl: true});
    await page.send('Input.insertText', {text});
  };
  const result = (page) => page.evaluate("document.getElementById('asm-result').textContent");
  const problems = (page) => page.evaluate(
    "Array.from(document.querySelectorAll('#asm-problems button'), (b) => b.textContent)");

  test('an example opened as a source assembles into memory, gives tavro-asm\'s listing and .hex, and runs',
       async () => {
    const page = await openKit();
    await openAssembler(page);
    const options = await page.evaluate("Array.from(document.getElementById('asm-example').options, (o) => o.value)");
    assert.deepEqual(options.map((f) => `${f}.asm`).sort(),
                     fs.readdirSync(EXAMPLES).filter((f) => f.endsWith('.asm')).sort());
    await page.evaluate("document.getElementById('asm-example').value = 'add-carry'");
    await page.click('#asm-open-example');
    await page.waitFor("document.getElementById('status').textContent.startsWith('Assembled')");
    assert.equal(await status(page), 'Assembled add-carry.asm: 19 bytes, 4000\u20134103, start 4000');
    assert.equal(await result(page), 'No errors.');
    assert.equal(await field(page, 'asm-name'), 'add-carry.asm');
    assert.equal((await editorLines(page))[0], '; add-carry.asm - 8-bit addition with carry');
    assert.match(await registers(page), /\nP = 4000\n/, 'END START sets PC');
    assert.equal(await page.evaluate("document.getElementById('asm-listing').textContent"),
                 fs.readFileSync(path.join(EXAMPLES, 'add-carry.lst'), 'utf8'));
    const hex = await page.download('#asm-download-hex');
    assert.equal(hex.name, 'add-carry.hex');
    assert.equal(hex.bytes.toString(), fs.readFileSync(path.join(EXAMPLES, 'add-carry.hex'), 'utf8'));
    const listing = await page.download('#asm-download-listing');
    assert.equal(listing.name, 'add-carry.lst');
    assert.equal(listing.bytes.toString(), fs.readFileSync(path.join(EXAMPLES, 'add-carry.lst'), 'utf8'));
    const source = await page.download('#asm-download-source');
    assert.equal(source.name, 'add-carry.asm');
    assert.equal(source.bytes.toString(), fs.readFileSync(path.join(ROOT, 'res/examples/add-carry.asm'), 'utf8'));
    // Run from the keypad: the sum and the carry land at 4102 and 4103.
    await type(page, 'esc g cr cr 4000 cr');
    assert.equal(await display(page), 'COMAND=');
    await type(page, 'esc s cr cr 4102 cr');
    assert.equal(await display(page), '4102  41');
    await type(page, 'cr');
    assert.equal(await display(page), '4103  01');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('errors are listed with their lines, marked, and one chosen puts the cursor there; nothing loads',
       async () => {
    const page = await openKit();
    await openAssembler(page);
    const before = await registers(page);
    await setSource(page, '\tORG 4000H\n\tMVI A,1\n\tMOV A,05H\n\tJMP LOPP\nLOOP:\tRST 1\n');
    await page.click('#asm-assemble');
    await page.waitFor("document.getElementById('asm-problems').children.length > 0");
    const listed = await problems(page);
    assert.equal(listed.length, 2, listed.join('\n'));
    assert.match(listed[0], /^Line 3, column 8: error: /);
    assert.equal(listed[1], 'Line 4, column 6: error: LOPP is not defined; did you mean LOOP?');
    assert.equal(await result(page), '2 errors: nothing assembled. Choose one to go to its line.');
    assert.match(await status(page), /^program\.asm: 2 errors; the first, at line 3: /);
    assert.ok(await page.evaluate("document.getElementById('status').classList.contains('problem')"));
    assert.deepEqual(await page.evaluate(
      "Array.from(document.querySelectorAll('#asm-editor .cm-asm-error'), (l) => l.title)"),
                     [listed[0].replace(/^Line 3, column 8: error: /, ''), 'LOPP is not defined; did you mean LOOP?']);
    assert.equal(await registers(page), before, 'nothing loaded');
    // Choosing the second puts the cursor before LOPP: what is typed lands there.
    await page.click('#asm-problems li:nth-child(2) button');
    assert.ok(await page.evaluate("document.activeElement.classList.contains('cm-content')"));
    await page.key('x');
    assert.equal((await editorLines(page))[3], '\tJMP xLOPP');
    await page.key('Escape');
    await page.key('4');
    assert.equal(await display(page), 'TAVRO', 'keys typed in the editor are not kit keys');
    // Mended, Ctrl+Enter in the editor assembles it, and the list empties.
    await setSource(page, '\tORG 4000H\n\tMVI A,1\n\tMVI A,05H\n\tJMP LOOP\nLOOP:\tRST 1\n');
    await page.key('Enter', {ctrl: true});
    await page.waitFor("document.getElementById('status').textContent.startsWith('Assembled')");
    assert.equal(await status(page), 'Assembled program.asm: 8 bytes, 4000\u20134007');
    assert.deepEqual(await problems(page), []);
    assert.equal(await page.evaluate("document.querySelectorAll('#asm-editor .cm-asm-error').length"), 0);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the source and its name are kept across a reload', async () => {
    const page = await openKit('asm-kept');
    await openAssembler(page);
    const text = '; mine\n\tORG 4000H\n\tMVI A,\'Z\'\n\tRST 1\n';
    await setSource(page, text);
    await page.evaluate("(() => { const n = document.getElementById('asm-name'); n.value = 'mine.asm';" +
                        " n.dispatchEvent(new Event('change')); })()");
    await page.reload();
    await page.waitFor("document.getElementById('status').textContent.includes('Ready')");
    assert.ok(await page.evaluate("document.getElementById('assembler').open"), 'the panel stays open');
    await page.waitFor("document.querySelector('#asm-editor .cm-content')");
    assert.deepEqual(await editorLines(page), text.replace(/\n$/, '').split('\n').concat(['']));
    assert.equal(await field(page, 'asm-name'), 'mine.asm');
    await page.close();
  });

  test('a source picked or dropped as a program file opens in the editor and assembles into memory', async () => {
    const files = fixtures({'picked.asm': '\tORG 4000H\n\tMVI A,41H\n\tCALL 2078H\n\tJMP 081CH\n\tEND 4000H\n',
                            'dropped.asm': '\tORG 4100H\n\tDB 12H,34H\n\tHLT\n'});
    const page = await openKit();
    await page.setFiles('#program-file', [files.path('picked.asm')]);
    await page.waitFor("document.getElementById('status').textContent.startsWith('Assembled')");
    assert.equal(await status(page), 'Assembled picked.asm: 8 bytes, 4000\u20134007, start 4000');
    assert.ok(await page.evaluate("document.getElementById('assembler').open"));
    assert.equal((await editorLines(page))[1], '\tMVI A,41H');
    await type(page, 'esc g cr cr 4000 cr');
    assert.equal(await display(page), 'WAITA');
    // A warning does not stop the load; it is listed as a warning.
    await page.dropFiles('#display', [files.path('dropped.asm')]);
    await page.waitFor("document.getElementById('status').textContent.startsWith('Assembled dropped')");
    assert.equal(await status(page), 'Assembled dropped.asm: 3 bytes, 4100\u20134102; 1 warning');
    assert.match((await problems(page))[0], /^Line 3, column 2: warning: HLT is not emulated on this kit/);
    await type(page, 'esc s cr cr 4100 cr');
    assert.equal(await display(page), '4100  12');
    assert.deepEqual(page.errors, []);
    await page.close();
    files.remove();
  });
});
