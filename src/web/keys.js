// The keypad and the keyboard: the buttons built from the kit's description
// of its keypad (keypad.js), the keyboard keys that press kit keys, and a
// key that runs a program handing the page a turn every few milliseconds.

import {KEYBOARD_KEYS, KEYPAD_BUTTONS, MODIFIERS} from './keypad.js';
import {copyImageIfSaved} from './storage.js';
import {$, setStatus, showRegisters} from './view.js';
import {detach, wasm} from './wasm.js';

let running = false;     // a program started by a key is running
let runEnded = null;     // resolves when that program has stopped
let keyQueue = Promise.resolve();

// True while a program started by a key runs.
export const isRunning = () => running;

export function buildKeypad() {
  const keys = $('keys');
  for (const {caption, column, row, word, description} of KEYPAD_BUTTONS) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = caption;
    b.id = 'key-' + caption;
    b.style.gridColumn = String(column + 1);
    b.style.gridRow = String(row + 1);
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

// The kit key word of a key press, or null. Only the exact combinations of
// the keyboard map count; typing in a field or a box of the page is not
// pressing kit keys.
function kitKey(e) {
  if (e.isComposing || (e.target instanceof Element && e.target.closest('input, select, textarea, dialog')))
    return null;
  const name = e.key.length === 1 ? e.key.toUpperCase() : e.key;
  const modifiers = (e.ctrlKey ? MODIFIERS.ctrl : 0) | (e.shiftKey ? MODIFIERS.shift : 0) |
                    (e.altKey ? MODIFIERS.alt : 0) | (e.metaKey ? MODIFIERS.meta : 0) |
                    (e.code.startsWith('Numpad') ? MODIFIERS.keypad : 0);
  const key = KEYBOARD_KEYS.find((k) => k.name === name && k.modifiers === modifiers);
  return key ? key.word : null;
}

document.addEventListener('keydown', (e) => {
  const word = kitKey(e);
  if (word === null)
    return;
  e.preventDefault();
  press(word);
});

// One kit key. While a program runs only ESC counts (it stops the
// program); keys pressed meanwhile are dropped, as on the desktop.
function press(word) {
  if (!wasm)
    return;
  if (running) {
    if (word === 'ESC')
      wasm._tavro_stop();
    return;
  }
  keyQueue = keyQueue.then(() => pressNow(word)).catch(failed);
}

// The module ended (a fatal error of the simulator): the kit is gone until
// the page is reloaded; memory stays as last saved.
export function failed(err) {
  running = false;
  document.body.classList.remove('running');
  detach();
  const why = err && err.name === 'ExitStatus' ? 'exit status ' + err.status : String(err && err.message || err);
  setStatus('The kit stopped (' + why + '). Reload the page to start it again.');
}

async function pressNow(word) {
  if (!wasm || running)
    return;
  const done = wasm.ccall('tavro_press', 'number', ['string'], [word], {async: true});
  if (wasm._tavro_running()) {
    running = true;
    document.body.classList.add('running');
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
export function yieldToPage(ms) {
  showRegisters();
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
