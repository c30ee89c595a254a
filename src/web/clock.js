// The clock frequency and Kit Speed, kept in this browser as the window
// keeps them. The kit checks the frequency and says what became of it.

import {remember, remembered, SCOPE} from './storage.js';
import {$} from './view.js';
import {textAt, wasm, withText} from './wasm.js';

const CLOCK_KEY = 'tavro-clock:' + SCOPE;
const KIT_SPEED_KEY = 'tavro-kit-speed:' + SCOPE;
const CLOCK_DEFAULT = '3.072';

const SILENT = 0, TELL = 1;

// Hands a kit just started the clock and Kit Speed as last left.
export function applyTiming() {
  const kept = remembered(CLOCK_KEY);
  if (kept === null || !withText(kept, (t) => wasm._tavro_set_clock(t, SILENT)))
    withText(CLOCK_DEFAULT, (t) => wasm._tavro_set_clock(t, SILENT));
  $('clock').value = textAt(wasm._tavro_clock());
  $('kit-speed').checked = remembered(KIT_SPEED_KEY) === 'on';
  wasm._tavro_set_kit_speed($('kit-speed').checked ? 1 : 0);
}

$('clock-form').addEventListener('submit', (e) => {
  e.preventDefault();
  if (!wasm)
    return;
  const taken = withText($('clock').value.trim(), (t) => wasm._tavro_set_clock(t, TELL));
  $('clock').value = textAt(wasm._tavro_clock());
  if (taken)
    remember(CLOCK_KEY, $('clock').value);
});

$('kit-speed').addEventListener('change', (e) => {
  if (!wasm)
    return;
  wasm._tavro_set_kit_speed(e.target.checked ? 1 : 0);
  remember(KIT_SPEED_KEY, e.target.checked ? 'on' : 'off');
});
