// What the page shows of the kit: the LED display, the first step, the
// registers box, the status line and the notice with its button.

import {textAt, wasm} from './wasm.js';

export const $ = (id) => document.getElementById(id);

const displayEl = $('display');
const statusEl = $('status');
const registersEl = $('registers');

// A new sentence takes the whole status line. One that says something went
// wrong looks so (colour and icon) and is read out at once by a screen
// reader; any other waits for it to finish.
export function setStatus(text, problem = false) {
  statusEl.setAttribute('aria-live', problem ? 'assertive' : 'polite');
  statusEl.classList.toggle('problem', problem);
  statusEl.textContent = text;
}

export const statusText = () => statusEl.textContent;

// The display's bytes in the module's memory (the kit's characters are
// Latin-1), and the CTL box as the kit has set it.
export function showDisplay(ptr, length, ctl) {
  const text = String.fromCharCode.apply(null, wasm.HEAPU8.subarray(ptr, ptr + length));
  if (displayEl.textContent !== text)
    displayEl.textContent = text;
  $('key-CTL').setAttribute('aria-pressed', ctl ? 'true' : 'false');
}

export function showRegisters() {
  if (wasm)
    registersEl.textContent = textAt(wasm._tavro_registers());
}

// The first step stays on screen until the first key of the kit is pressed.
export function firstKeyPressed() {
  $('first-step').hidden = true;
}

// A notice above the tools, read out at once, with one button.
export function showNotice(text, buttonText, action) {
  $('notice-text').textContent = text;
  const b = $('notice-button');
  b.textContent = buttonText;
  b.onclick = action;
  $('notice').hidden = false;
}

export function hideNotice() {
  $('notice').hidden = true;
}
