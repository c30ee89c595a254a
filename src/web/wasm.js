// The kit's WebAssembly module (tavro.js, made by `make web`) while this tab
// holds the kit, and calls into it with text and bytes in its memory.
//
// The page's scripts are modules: main.js starts the page and imports the
// others, each one section of it: wasm.js (this module), view.js (what the
// page shows), keys.js (the keypad and the keyboard), clock.js (the clock
// and Kit Speed), storage.js (the memory image and settings kept in the
// browser), tablock.js (one kit per page across tabs), programs.js
// (program files, the examples, the log), debugger.js (the debugger view)
// and assembler.js (the assembler panel, with editor.js, its editor bundled
// at build time from src/web/editor). keypad.js is written at build time
// from the kit's own description of its keypad, its examples, its
// debugger's fields and the assembler's reserved words.

import {$} from './view.js';

// The module; null while another tab holds the kit or before it has started.
export let wasm = null;

export function attach(module) {
  wasm = module;
  setKitEnabled(true);
}

// The tools work only while this tab holds the kit. The keypad also takes
// keys while the kit loads (they wait for it), unless `keypadToo`.
export function setKitEnabled(on, keypadToo = true) {
  for (const id of ['files', 'clock-form', 'debugger-body'])
    $(id).inert = !on;
  if (keypadToo)
    $('keyboard').inert = !on;
}

export function detach() {
  wasm = null;
  setKitEnabled(false);
}

// A UTF-8 string the module returned.
export const textAt = (ptr) => wasm.UTF8ToString(ptr);

// Calls `work` with `text` as a UTF-8 string in the module's memory, for an
// export that takes one. (Not ccall: called while a run has handed the page
// a turn, ccall would take the run's own completion for its result.)
export function withText(text, work) {
  const size = wasm.lengthBytesUTF8(text) + 1;
  const at = wasm._malloc(size);
  try {
    wasm.stringToUTF8(text, at, size);
    return work(at);
  } finally {
    wasm._free(at);
  }
}

// Calls `work` with `bytes` in the module's memory, and their length.
export function withBytes(bytes, work) {
  const at = wasm._malloc(Math.max(bytes.length, 1));
  try {
    wasm.HEAPU8.set(bytes, at);
    return work(at, bytes.length);
  } finally {
    wasm._free(at);
  }
}
