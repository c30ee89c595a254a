// The debugger view, with the contents and rules of the window's debugger
// panel: the registers, pairs, PC, SP and flags, each editable; the
// instructions from PC with a breakpoint button on each line; a memory view
// of 16 bytes a row with their ASCII text that follows PC, HL or SP or a
// typed address, whose bytes can be edited; the list of breakpoints; and
// the history (collapsed at first, so the desktop page fits its screen):
// Step back, Back to breakpoint, and the last instructions that ran, newest
// first, each with what it changed and a button that goes back to before
// it. Choosing a line (its address, or a click on it) shows the machine as it
// was before that instruction, on a copy the kit keeps: read-only, said
// above the view, until Show now or anything that may change the machine
// (a key, an edit, a load, a run).
// The kit reads the machine for it (monitor/debugview.h) and takes its
// edits as changes of the machine, saved as after any completed command.
// Nothing can be edited while a program runs; during a run the view follows
// the program ten times a second. Collapsed at first on a narrow screen.

import {DEBUG_FLAGS, DEBUG_REGISTERS, INSTRUCTION_ROWS, MEMORY_ROW_BYTES} from './keypad.js';
import {copyImageIfSaved} from './storage.js';
import {$, showRegisters} from './view.js';
import {textAt, wasm, withText} from './wasm.js';

const MEMORY_ROWS = 8;
const MEMORY_PAGE = MEMORY_ROWS * MEMORY_ROW_BYTES;
const MEMSIZE = 0x10000;
const RUN_REFRESH_MS = 100;
// What the memory view follows, as the kit numbers it (MemoryFollow).
const FOLLOW_ADDRESS = 3;
// Wide enough for the view beside the kit; below it starts collapsed.
const OPEN_AT_FIRST = '(min-width: 48rem)';

const hex = (n, digits) => n.toString(16).toUpperCase().padStart(digits, '0');
const wrap = (address) => ((address % MEMSIZE) + MEMSIZE) % MEMSIZE;

let follow = 0;          // MemoryFollow
let fixed = 0;           // the address followed with FOLLOW_ADDRESS
let shownAddress = -1;   // where the memory view last moved to
let top = 0;             // the address of its first row
let selected = 0;        // the byte with the focus stop (and the Breakpoint button's)
let lastRefresh = 0;
let running = false;
let looking = false;     // the view shows the machine as it was at a History line
let looked = -1;         // that line, newest first

// The value typed into a field of `digits` digits, as the kit reads it, or
// -1.
const valueOf = (text, digits) => withText(text.trim(), (t) => wasm._tavro_hex_field(t, digits));

// Keeps only hexadecimal digits in a field as they are typed, in capitals.
function hexOnly(input) {
  input.addEventListener('input', () => {
    const clean = input.value.replace(/[^0-9a-f]/gi, '').toUpperCase().slice(0, input.maxLength);
    if (clean !== input.value)
      input.value = clean;
  });
}

// An edit reached the machine: everything shows it, and it is kept as a
// completed command is.
function edited() {
  refreshDebugger();
  showRegisters();
  copyImageIfSaved();
}

// A field that stores its value on Enter or when it is left changed, and
// goes back to the machine's value on Esc or for a value it does not take.
function storingField(input, store) {
  hexOnly(input);
  const commit = () => {
    if (!wasm || input.readOnly || input.value === input.dataset.shown)
      return;
    if (store(input.value))
      edited();
    else
      input.value = input.dataset.shown;
  };
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      commit();
      input.select();
    } else if (e.key === 'Escape') {
      input.value = input.dataset.shown;
      input.select();
    }
  });
  input.addEventListener('change', commit);
  input.addEventListener('focus', () => input.select());
}

// Shows `text` in a field unless the user is typing a new value into it.
function show(input, text) {
  const typing = document.activeElement === input && input.value !== input.dataset.shown;
  input.dataset.shown = text;
  if (!typing && input.value !== text)
    input.value = text;
}

function buildRegisters() {
  const fields = $('register-fields');
  for (const digits of new Set(DEBUG_REGISTERS.map((r) => r.digits))) {
    const help = document.createElement('span');
    help.id = 'register-help-' + digits;
    help.className = 'for-readers';
    help.textContent = digits + ' hexadecimal digits; Enter stores the value';
    fields.append(help);
  }
  DEBUG_REGISTERS.forEach(({name, description, digits}, index) => {
    const label = document.createElement('label');
    const input = document.createElement('input');
    input.id = 'register-' + name;
    input.maxLength = digits;
    input.size = digits;
    input.className = 'hex digits' + digits;
    input.spellcheck = false;
    input.autocomplete = 'off';
    input.setAttribute('aria-label', description);
    input.setAttribute('aria-describedby', 'register-help-' + digits);
    storingField(input, (text) => withText(text, (t) => wasm._tavro_set_register(index, t)) === 1);
    label.append(name, ' ', input);
    fields.append(label);
  });
  const flags = $('flag-boxes');
  DEBUG_FLAGS.forEach(({name, description}, index) => {
    const label = document.createElement('label');
    label.className = 'check';
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.id = 'flag-' + name;
    box.setAttribute('aria-label', description);
    box.addEventListener('change', () => {
      if (wasm && wasm._tavro_set_flag(index, box.checked ? 1 : 0))
        edited();
      else
        render();
    });
    label.append(box, ' ', name);
    flags.append(label);
  });
}

function toggleBreakpoint(address) {
  if (!wasm)
    return;
  wasm._tavro_toggle_breakpoint(address);
  render();
}

function buildInstructions() {
  const body = $('instructions').tBodies[0];
  for (let i = 0; i < INSTRUCTION_ROWS; i++) {
    const row = body.insertRow();
    const mark = row.insertCell();
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'mark';
    b.tabIndex = i === 0 ? 0 : -1;
    b.setAttribute('aria-pressed', 'false');
    b.addEventListener('click', () => toggleBreakpoint(Number(row.dataset.address)));
    mark.append(b);
    for (let c = 0; c < 3; c++)
      row.insertCell();
    row.addEventListener('dblclick', (e) => {
      if (!(e.target instanceof HTMLButtonElement))
        toggleBreakpoint(Number(row.dataset.address));
    });
  }
  // One stop for Tab; the arrow keys move between the lines.
  body.addEventListener('keydown', (e) => {
    const buttons = [...body.querySelectorAll('button')];
    const at = buttons.indexOf(e.target);
    const to = {ArrowUp: at - 1, ArrowDown: at + 1, Home: 0, End: buttons.length - 1}[e.key];
    if (at < 0 || to === undefined || to < 0 || to >= buttons.length)
      return;
    e.preventDefault();
    buttons.forEach((b, i) => { b.tabIndex = i === to ? 0 : -1; });
    buttons[to].focus();
  });
}

// The byte field of an address shown, or null.
const byteField = (address) => $('memory').querySelector(`input[data-address="${address}"]`);

// Moves the focus stop to the byte at `address`, scrolling the view to
// show it.
function selectByte(address, focus) {
  selected = wrap(address);
  const offset = wrap(selected - top);
  if (offset >= MEMORY_PAGE) {
    // Past the last row the byte's row comes last; before the first, first.
    const row = selected - (selected % MEMORY_ROW_BYTES);
    top = offset < MEMSIZE / 2 ? wrap(row - MEMORY_PAGE + MEMORY_ROW_BYTES) : row;
    showMemory();
  }
  for (const input of $('memory').querySelectorAll('input'))
    input.tabIndex = Number(input.dataset.address) === selected ? 0 : -1;
  if (focus) {
    const field = byteField(selected);
    if (field)
      field.focus();
  }
}

function buildMemory() {
  const head = $('memory').tHead.rows[0];
  for (let i = 0; i < MEMORY_ROW_BYTES; i++) {
    const th = document.createElement('th');
    th.scope = 'col';
    th.textContent = hex(i, 1);
    head.append(th);
  }
  const ascii = document.createElement('th');
  ascii.scope = 'col';
  ascii.textContent = 'ASCII';
  head.append(ascii);
  const body = $('memory').tBodies[0];
  for (let r = 0; r < MEMORY_ROWS; r++) {
    const row = body.insertRow();
    const th = document.createElement('th');
    th.scope = 'row';
    row.append(th);
    for (let i = 0; i < MEMORY_ROW_BYTES; i++) {
      const input = document.createElement('input');
      input.className = 'byte';
      input.maxLength = 2;
      input.spellcheck = false;
      input.autocomplete = 'off';
      input.tabIndex = -1;
      storingField(input, (text) => {
        const address = Number(input.dataset.address);
        return withText(text, (t) => wasm._tavro_store_byte(address, t)) === 1;
      });
      input.addEventListener('focus', () => {
        selected = Number(input.dataset.address);
        selectByte(selected, false);
      });
      row.insertCell().append(input);
    }
    row.insertCell().className = 'ascii';
  }
  // The arrow keys, Page Up and Page Down move; Ctrl+B sets or clears a
  // breakpoint.
  body.addEventListener('keydown', (e) => {
    if (!(e.target instanceof HTMLInputElement))
      return;
    if (e.key === 'b' && e.ctrlKey && !e.altKey && !e.shiftKey) {
      e.preventDefault();
      toggleBreakpoint(selected);
      return;
    }
    if (e.ctrlKey || e.altKey || e.metaKey)
      return;
    const step = {ArrowLeft: -1, ArrowRight: 1, ArrowUp: -MEMORY_ROW_BYTES, ArrowDown: MEMORY_ROW_BYTES,
                  PageUp: -MEMORY_PAGE, PageDown: MEMORY_PAGE}[e.key];
    if (step === undefined)
      return;
    e.preventDefault();
    e.target.dispatchEvent(new Event('change'));
    selectByte(selected + step, true);
  });
  $('memory-scroll').addEventListener('wheel', (e) => {
    if (e.deltaY === 0)
      return;
    e.preventDefault();
    scrollRows(e.deltaY > 0 ? 1 : -1);
  }, {passive: false});
  $('memory-up').addEventListener('click', () => scrollRows(-MEMORY_ROWS));
  $('memory-down').addEventListener('click', () => scrollRows(MEMORY_ROWS));
  $('memory-breakpoint').addEventListener('click', () => toggleBreakpoint(selected));
  $('memory-follow').addEventListener('change', (e) => {
    follow = Number(e.target.value);
    if (follow === FOLLOW_ADDRESS)
      fixed = top;
    shownAddress = -1;
    render();
  });
  const address = $('memory-address');
  hexOnly(address);
  address.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || !wasm)
      return;
    e.preventDefault();
    const at = valueOf(address.value, 4);
    if (at < 0)
      return;
    follow = FOLLOW_ADDRESS;
    fixed = at;
    $('memory-follow').value = String(FOLLOW_ADDRESS);
    address.value = hex(at, 4);
    shownAddress = -1;
    render();
  });
}

function scrollRows(rows) {
  top = wrap(top + rows * MEMORY_ROW_BYTES);
  showMemory();
  selectByte(wrap(top + (selected % MEMORY_ROW_BYTES)), false);
}

// The session steps back and says how far, or why not, in the status line.
function stepBack(back) {
  if (wasm && back())
    edited();
}

function buildHistory() {
  $('step-back').addEventListener('click', () => stepBack(() => wasm._tavro_step_back()));
  $('back-to-breakpoint').addEventListener('click', () => stepBack(() => wasm._tavro_back_to_breakpoint()));
  $('debug-history').addEventListener('toggle', () => render());
  $('history').tBodies[0].addEventListener('click', (e) => {
    const back = e.target.closest('button.mark');
    if (back) {
      stepBack(() => wasm._tavro_back_to(Number(back.dataset.row)));
      return;
    }
    const row = e.target.closest('tr');
    if (row)
      lookAt(row.sectionRowIndex);
  });
  $('history-show-now').addEventListener('click', () => {
    const row = looked;
    endLook();
    render();
    const b = $('history').tBodies[0].rows[row]?.querySelector('button.look');
    if (b)
      b.focus();
  });
}

// Shows the machine as it was before the instruction of History line
// `row`; nothing changes.
function lookAt(row) {
  if (!wasm || running)
    return;
  const sentence = textAt(wasm._tavro_history_look(row));
  looked = sentence ? row : -1;
  $('history-look-text').textContent = sentence;
  render();
}

// The view shows the machine as it is again.
function endLook() {
  if (looked < 0)
    return;
  looked = -1;
  if (wasm)
    wasm._tavro_history_look(-1);
}

function showHistory() {
  if (!$('debug-history').open)
    return;
  const {size, rows} = JSON.parse(textAt(wasm._tavro_history()));
  $('history-size').textContent = size === 1 ? '1 instruction to step back' :
    size.toLocaleString('en-US') + ' instructions to step back';
  for (const id of ['step-back', 'back-to-breakpoint'])
    $(id).disabled = running || size === 0;
  if (running)
    return;
  const body = $('history').tBodies[0];
  // The rows are made anew: a button of theirs with the keyboard keeps it.
  const had = body.contains(document.activeElement) ? document.activeElement : null;
  const focusAt = had ? [had.closest('tr').sectionRowIndex, had.className] : null;
  body.replaceChildren();
  rows.forEach(({address, text, changes, runs, spoken}, i) => {
    const row = body.insertRow();
    row.classList.toggle('looked', i === looked);
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'mark';
    b.textContent = '\u21B6';
    b.dataset.row = String(i);
    b.setAttribute('aria-label', 'Go back to here: ' + spoken);
    row.insertCell().append(b);
    const look = document.createElement('button');
    look.type = 'button';
    look.className = 'look';
    look.textContent = hex(address, 4);
    look.setAttribute('aria-label', 'Show the machine before: ' + spoken);
    look.setAttribute('aria-pressed', i === looked ? 'true' : 'false');
    row.insertCell().append(look);
    row.insertCell().textContent = text;
    row.insertCell().textContent = changes;
    row.insertCell().textContent = runs > 1 ? '\u00D7' + runs : '';
  });
  if (focusAt)
    body.rows[Math.min(focusAt[0], body.rows.length - 1)]?.querySelector('button.' + focusAt[1])?.focus();
}

export function buildDebugger() {
  buildRegisters();
  buildInstructions();
  buildMemory();
  buildHistory();
  const details = $('debugger');
  details.open = matchMedia(OPEN_AT_FIRST).matches;
  details.addEventListener('toggle', () => render());
}

function showMemory() {
  if (!wasm)
    return;
  const rows = JSON.parse(textAt(wasm._tavro_debug_memory(top, MEMORY_ROWS)));
  const body = $('memory').tBodies[0];
  rows.forEach(({address, bytes, ascii, breaks}, r) => {
    const row = body.rows[r];
    row.cells[0].textContent = hex(address, 4);
    bytes.forEach((byte, i) => {
      const input = row.cells[i + 1].firstChild;
      const at = wrap(address + i);
      const breakpoint = (breaks & (1 << i)) !== 0;
      input.dataset.address = String(at);
      input.readOnly = running || looking;
      input.classList.toggle('breakpoint', breakpoint);
      input.setAttribute('aria-label', hex(at, 4) + (breakpoint ? ', breakpoint' : ''));
      show(input, byte);
    });
    const text = row.cells[MEMORY_ROW_BYTES + 1];
    text.textContent = ascii;
    text.setAttribute('aria-label', 'ASCII ' + ascii);
  });
}

// The machine may have changed (a key, an edit, a load, a run): the view
// shows it as it is now.
export function refreshDebugger() {
  endLook();
  render();
}

// Shows the machine: as it is, or as it was at the History line looked at.
function render() {
  lastRefresh = performance.now();
  if (!wasm || !$('debugger').open)
    return;
  const state = JSON.parse(textAt(wasm._tavro_debug_state(follow, fixed)));
  running = state.running;
  looking = state.looking;
  $('history-look').hidden = !looking;
  $('debugger-body').classList.toggle('looking', looking);
  const fixedNow = running || looking;
  DEBUG_REGISTERS.forEach(({name}, i) => {
    const input = $('register-' + name);
    input.readOnly = fixedNow;
    show(input, state.registers[i]);
  });
  DEBUG_FLAGS.forEach(({name}, i) => {
    const box = $('flag-' + name);
    box.disabled = fixedNow;
    box.checked = state.flags[i] === 1;
  });
  const rows = $('instructions').tBodies[0].rows;
  state.instructions.forEach(({address, bytes, text, pc, breakpoint, spoken}, i) => {
    const row = rows[i];
    row.dataset.address = String(address);
    row.classList.toggle('pc', pc);
    row.classList.toggle('breakpoint', breakpoint);
    const b = row.cells[0].firstChild;
    b.textContent = (pc ? '\u25B6' : '') + (breakpoint ? '\u25CF' : '');
    b.setAttribute('aria-label', spoken);
    b.setAttribute('aria-pressed', breakpoint ? 'true' : 'false');
    row.cells[1].textContent = hex(address, 4);
    row.cells[2].textContent = bytes;
    row.cells[3].textContent = text;
  });
  const list = $('breakpoint-list');
  list.textContent = state.breakpoints;
  // The view moves only when the followed address does, so the user can
  // look around between steps.
  if (state.followed !== shownAddress) {
    shownAddress = state.followed;
    top = shownAddress - (shownAddress % MEMORY_ROW_BYTES);
    if (!$('memory').contains(document.activeElement))
      selected = shownAddress;
  }
  showMemory();
  selectByte(selected, false);
  showHistory();
}

// During a run: the view follows the program ten times a second.
export function refreshDebuggerDuringRun() {
  if (performance.now() - lastRefresh >= RUN_REFRESH_MS)
    refreshDebugger();
}
