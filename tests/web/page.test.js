// The kit's web page in headless Chromium: typed keys, the keyboard rule,
// runs that never freeze the page, memory kept across reloads and tabs, and
// the same results as tavro-cli for the same keys.
//
// Needs the built page (TAVRO_WEB, default build-web) and tavro-cli
// (TAVRO_CLI, default build/src/cli/tavro-cli): `make test-web` builds both.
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
// The same keys on the page and in tavro-cli.

// Runs tavro-cli with fresh files; its display lines, log and image.
function runCli(script) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tavro-cli-'));
  try {
    const r = spawnSync(CLI, [], {input: words(script).join(' ') + ' time regs\n',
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

describe('the same as tavro-cli', () => {
  for (const [name, script] of SAME) {
    test(name, async () => {
      const cli = runCli(script);
      const page = await openKit();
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
