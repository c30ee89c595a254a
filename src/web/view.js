// What the page shows of the kit: the LED display, the registers box and the
// status line.

import {textAt, wasm} from './wasm.js';

export const $ = (id) => document.getElementById(id);

const displayEl = $('display');
const statusEl = $('status');
const registersEl = $('registers');

export function setStatus(text) {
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
