// The keypad and the keyboard: the buttons built from the kit's description
// of its keypad (keypad.js), one stop for Tab with the arrow keys inside; the
// keyboard keys that press kit keys from anywhere on the page but a field or
// a focused control (which keeps Enter and Space); keys pressed before the
// kit is ready, kept until it is; and a key that runs a program handing the
// page a turn every few milliseconds.

import {KEYBOARD_KEYS, KEYPAD_BUTTONS, MODIFIERS} from './keypad.js';
import {copyImageIfSaved} from './storage.js';
import {$, firstKeyPressed, setStatus, showRegisters} from './view.js';
import {detach, wasm} from './wasm.js';

let running = false;     // a program started by a key is running
let runEnded = null;     // resolves when that program has stopped
let keyQueue = Promise.resolve();
let loading = true;      // the kit has not started yet in this tab
const waiting = [];      // key words pressed while it loads
let afterKey = () => {}; // what the page refreshes after each key

// True while a program started by a key runs.
export const isRunning = () => running;

// What else the page shows afresh after each key and during runs (the
// debugger view).
export function onKeyDone(refresh) {
  afterKey = refresh;
}

// The button of the keypad for a key word (PREV is CR with CTL).
const buttonOf = (word) => {
  const b = KEYPAD_BUTTONS.find((k) => k.word === (word === 'PREV' ? 'CR' : word));
  return b ? $('key-' + b.caption) : null;
};

export function buildKeypad() {
  const keys = $('keys');
  for (const {caption, column, row, word, description} of KEYPAD_BUTTONS) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = caption;
    b.id = 'key-' + caption;
    b.dataset.column = String(column);
    b.dataset.row = String(row);
    b.style.gridColumn = String(column + 1);
    b.style.gridRow = String(row + 1);
    b.tabIndex = word === 'ESC' ? 0 : -1;
    if (description)
      b.title = description;
    if (word === null) {
      b.setAttribute('aria-pressed', 'false');
      b.addEventListener('click', () => toggle(b, caption));
    } else {
      b.addEventListener('click', () => press(word));
    }
    keys.appendChild(b);
  }
  keys.addEventListener('keydown', moveInKeypad);
  keys.addEventListener('focusin', (e) => {
    // The key last visited is the keypad's stop for Tab.
    for (const b of keys.children)
      b.tabIndex = b === e.target ? 0 : -1;
  });
}

// The arrow keys move the focus to the key beside, above or below; Home and
// End to the first and last key of the row.
function moveInKeypad(e) {
  const from = e.target;
  if (!(from instanceof HTMLButtonElement) || e.ctrlKey || e.altKey || e.metaKey || e.shiftKey)
    return;
  const column = Number(from.dataset.column), row = Number(from.dataset.row);
  const columns = Math.max(...KEYPAD_BUTTONS.map((k) => k.column)) + 1;
  const rows = Math.max(...KEYPAD_BUTTONS.map((k) => k.row)) + 1;
  const steps = {
    ArrowLeft: [(column + columns - 1) % columns, row], ArrowRight: [(column + 1) % columns, row],
    ArrowUp: [column, (row + rows - 1) % rows], ArrowDown: [column, (row + 1) % rows],
    Home: [0, row], End: [columns - 1, row],
  };
  const to = steps[e.key];
  if (!to)
    return;
  e.preventDefault();
  const target = $('keys').querySelector(`[data-column="${to[0]}"][data-row="${to[1]}"]`);
  if (target)
    target.focus();
}

// SHF and CTL stay down until pressed again; CTL is the kit's.
function toggle(b, caption) {
  const on = b.getAttribute('aria-pressed') !== 'true';
  b.setAttribute('aria-pressed', on ? 'true' : 'false');
  if (caption === 'CTL' && wasm)
    wasm._tavro_set_ctl(on ? 1 : 0);
}

// Hands the kit the CTL box as the page shows it (a kit just started).
export function applyCtl() {
  wasm._tavro_set_ctl($('key-CTL').getAttribute('aria-pressed') === 'true' ? 1 : 0);
}

// A field takes every key; a focused button, link or summary takes Enter
// and Space, as on any page (a keypad key then presses itself).
const FIELDS = 'input, select, textarea, dialog, [contenteditable]';
const CONTROLS = 'button, a[href], summary, [role="button"]';

// The kit key word of a key press, or null. Only the exact combinations of
// the keyboard map count; typing in a field or a box of the page is not
// pressing kit keys.
function kitKey(e) {
  const target = e.target instanceof Element ? e.target : null;
  if (e.isComposing || (target && target.closest(FIELDS)))
    return null;
  if ((e.key === 'Enter' || e.key === ' ') && target && target.closest(CONTROLS))
    return null;
  const name = e.key.length === 1 ? e.key.toUpperCase() : e.key;
  const modifiers = (e.ctrlKey ? MODIFIERS.ctrl : 0) | (e.shiftKey ? MODIFIERS.shift : 0) |
                    (e.altKey ? MODIFIERS.alt : 0) | (e.metaKey ? MODIFIERS.meta : 0) |
                    (e.code.startsWith('Numpad') ? MODIFIERS.keypad : 0);
  const key = KEYBOARD_KEYS.find((k) => k.name === name && k.modifiers === modifiers);
  return key ? key.word : null;
}

// The on-screen key of a keyboard key looks pressed while the keyboard key
// is down, and long enough to be seen.
const SHOWN_PRESS_MS = 150;
const shownDown = new Map(); // event code -> [button, since]

function showPress(code, word) {
  const b = buttonOf(word);
  if (!b)
    return;
  b.classList.add('down');
  shownDown.set(code, [b, performance.now()]);
}

document.addEventListener('keyup', (e) => {
  const down = shownDown.get(e.code);
  if (!down)
    return;
  shownDown.delete(e.code);
  const [b, since] = down;
  setTimeout(() => b.classList.remove('down'), Math.max(0, SHOWN_PRESS_MS - (performance.now() - since)));
});

document.addEventListener('keydown', (e) => {
  const word = kitKey(e);
  if (word === null)
    return;
  e.preventDefault();
  if (!e.repeat)
    showPress(e.code, word);
  press(word);
});

// A mouse or a finger on a button, a box or a link does not leave the focus
// there: Enter typed afterwards stays the kit's CR. Fields take the focus as
// usual.
document.addEventListener('mousedown', (e) => {
  const target = e.target instanceof Element ? e.target : null;
  if (!target || target.closest('input:not([type="checkbox"]), select, textarea, dialog, pre, [tabindex="0"]:not(button)'))
    return;
  const control = target.closest('button, summary, label, a[href], input[type="checkbox"]');
  const focused = document.activeElement;
  if (focused && focused !== document.body && focused.matches(CONTROLS + ', input[type="checkbox"]') &&
      !(control && control.contains(focused)))
    focused.blur();
  if (control)
    e.preventDefault();
});

// Keys pressed before this module ran (see the start of index.html), and
// from now on until the kit is ready.
for (const e of window.tavroEarly ? window.tavroEarly.take() : []) {
  const word = kitKey(e);
  if (word !== null)
    press(word);
}

// One kit key. While a program runs only ESC counts (it stops the
// program); keys pressed meanwhile are dropped, as on the desktop. Keys
// pressed while the kit loads wait for it.
function press(word) {
  firstKeyPressed();
  if (!wasm) {
    if (loading) {
      waiting.push(word);
      setStatus('Loading the kit… The keys typed meanwhile are pressed when it is ready: ' +
                waiting.join(' ') + '.');
    }
    return;
  }
  if (running) {
    if (word === 'ESC')
      wasm._tavro_stop();
    return;
  }
  keyQueue = keyQueue.then(() => pressNow(word)).catch(failed);
}

// The kit has started: the keys typed while it loaded are pressed now, in
// order. Returns their words, or '' when there were none.
export function pressWaiting() {
  loading = false;
  const words = waiting.splice(0);
  for (const word of words)
    press(word);
  return words.join(' ');
}

// The kit will not start in this tab (another tab holds it): the keys
// typed while it loaded are dropped. Returns their words, or ''.
export function dropWaiting() {
  loading = false;
  return waiting.splice(0).join(' ');
}

// The kit is loading again (after a failure, or to take it from another
// tab): keys wait for it once more.
export function kitLoading() {
  loading = true;
}

// The module ended (a fatal error of the simulator): the kit is gone until
// the page is reloaded; memory stays as last saved. While the kit still
// loads, its start says what went wrong.
export function failed(err) {
  if (!wasm)
    return;
  running = false;
  document.body.classList.remove('running');
  detach();
  const why = err && err.name === 'ExitStatus' ? 'exit status ' + err.status : String(err && err.message || err);
  setStatus('The kit stopped (' + why + '). Reload the page to start it again.', true);
}

async function pressNow(word) {
  if (!wasm || running)
    return;
  const done = wasm.ccall('tavro_press', 'number', ['string'], [word], {async: true});
  if (wasm._tavro_running()) {
    running = true;
    document.body.classList.add('running');
    afterKey();
    let ended;
    runEnded = new Promise((resolve) => { ended = resolve; });
    await done;
    running = false;
    document.body.classList.remove('running');
    ended();
  } else {
    await done;
  }
  showRegisters();
  afterKey();
  copyImageIfSaved();
}

// Stops a running program and waits until it and the keys before it are
// done (the kit moves to another tab).
export async function stopRun() {
  if (running) {
    wasm._tavro_stop();
    await runEnded;
  }
  await keyQueue;
}

// A running program hands the page a turn: after the next frame is painted
// when the page is visible, at once (through a message to itself, which the
// browser does not slow down in a background tab as it does timers) when it
// is hidden. A run at the kit's speed that is ahead of the kit waits `ms`.
const turns = new MessageChannel();
let wake = null;
turns.port1.onmessage = () => {
  const w = wake;
  wake = null;
  if (w)
    w();
};
let duringRun = () => {};
// What the page shows during a run besides the registers (at its own pace).
export function onRunTurn(refresh) {
  duringRun = refresh;
}
export function yieldToPage(ms) {
  showRegisters();
  duringRun();
  return new Promise((resolve) => {
    if (ms >= 1) {
      setTimeout(resolve, ms);
      return;
    }
    wake = resolve;
    if (document.hidden)
      turns.port2.postMessage(0);
    else
      requestAnimationFrame(() => turns.port2.postMessage(0));
  });
}
