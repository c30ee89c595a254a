// Program files: loaded when picked, dropped on the page or chosen among
// the examples, and a range of memory saved as an Intel HEX download; and
// the log and the memory image as downloads. The kit reads and writes the
// files as the window does and says what happened in the status line. The
// listing shown is the loaded example's; a file of the user's own puts it
// away. An assembly source (.asm) picked or dropped goes to the assembler
// panel (assembler.js), which opens and assembles it.

import {refreshDebugger} from './debugger.js';
import {EXAMPLES, KIT_SPEED_NOTE} from './keypad.js';
import {copyImageIfSaved} from './storage.js';
import {$, setStatus, showRegisters} from './view.js';
import {textAt, wasm, withBytes, withText} from './wasm.js';

const MEMSIZE = 0x10000;
const ADDRESS_DIGITS = 4;
const hex4 = (n) => n.toString(16).toUpperCase().padStart(ADDRESS_DIGITS, '0');
// A binary file goes where the kit's programs start, unless the user says
// otherwise.
const BINARY_AT = 0x4000;
const LOADING = 0, SAVING = 1;
const allowed = (action) => wasm._tavro_files_allowed(action) === 1;

export function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], {type}));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// The address four hexadecimal digits in a field say, as the kit reads
// them, or -1.
const addressIn = (input) => withText(input.value.trim(), (t) => wasm._tavro_address(t));

// The sentence that says what is missing from an address field, or ''.
function addressProblem(input, name) {
  return addressIn(input) >= 0 ? '' : name + ': four hexadecimal digits, 0000 to FFFF.';
}

// Runs a box (a <dialog> whose form has OK and Cancel buttons) until it is
// cancelled or `check` finds nothing wrong; resolves true for OK.
function runBox(box, problemEl, check) {
  return new Promise((resolve) => {
    const form = box.querySelector('form');
    const showProblem = () => {
      const why = check();
      problemEl.textContent = why;
      return why;
    };
    const onInput = () => {
      if (problemEl.textContent)
        showProblem();
    };
    const onSubmit = (e) => {
      if (e.submitter && e.submitter.value === 'cancel')
        return;
      if (showProblem()) {
        e.preventDefault();
        const first = box.querySelector('input');
        first.focus();
        first.select();
      }
    };
    form.addEventListener('input', onInput);
    form.addEventListener('submit', onSubmit);
    box.addEventListener('close', () => {
      form.removeEventListener('input', onInput);
      form.removeEventListener('submit', onSubmit);
      resolve(box.returnValue === 'ok');
    }, {once: true});
    problemEl.textContent = '';
    box.returnValue = '';
    box.showModal();
    const first = box.querySelector('input');
    first.focus();
    first.select();
  });
}

// Asks for the address a binary file goes to; null when cancelled.
async function askAddress(name) {
  const field = $('load-address');
  $('address-text').textContent = name + ' is a binary file. Load it at the address:';
  field.value = hex4(BINARY_AT);
  const ok = await runBox($('address-box'), $('address-problem'), () => addressProblem(field, 'Load address'));
  return ok && wasm ? addressIn(field) : null;
}

// After a load: the registers as they are now, the image kept, and the
// listing of the program loaded (none for a file of the user's own).
export function loaded(example = null) {
  showRegisters();
  refreshDebugger();
  copyImageIfSaved();
  showListing(example);
}

// Loads one program file's bytes; true when it loaded. A binary file asks
// for its address first.
async function loadBytes(name, bytes) {
  if (!wasm) {
    setStatus('The kit is in use in another tab: ' + name + ' was not loaded.');
    return false;
  }
  if (!allowed(LOADING))
    return false;
  const format = withText(name, (n) => withBytes(bytes, (at, length) => wasm._tavro_file_format(n, at, length)));
  if (format < 0)
    return false;
  let address = 0;
  if (format === 1) {
    address = await askAddress(name);
    if (address === null || !wasm)
      return false;
  }
  const ok = withText(name, (n) => withBytes(bytes, (at, length) => wasm._tavro_load(n, at, length, format, address)));
  if (ok)
    loaded();
  return ok === 1;
}

// What takes an assembly source picked or dropped: a function of the file
// that resolves true when it opened and assembled without error.
let sourceOpener = null;
export function openSourcesWith(open) {
  sourceOpener = open;
}
const isSource = (name) => /\.asm$/i.test(name);

// Files picked or dropped load in order; the first that does not load ends
// the rest, its sentence stays in the status line.
async function loadFiles(files) {
  for (const file of files) {
    if (isSource(file.name) && sourceOpener) {
      if (!(await sourceOpener(file)))
        return;
      continue;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.slice(0, wasm._tavro_progfile_max() + 1).arrayBuffer());
    } catch (err) {
      setStatus('cannot read ' + file.name + ': ' + err.message);
      return;
    }
    if (!(await loadBytes(file.name, bytes)))
      return;
  }
}

$('load-program').addEventListener('click', () => {
  if (wasm && allowed(LOADING))
    $('program-file').click();
});
$('program-file').addEventListener('change', (e) => {
  const files = Array.from(e.target.files);
  e.target.value = '';
  loadFiles(files);
});

// Files dropped anywhere on the page.
const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');
document.addEventListener('dragover', (e) => {
  if (!carriesFiles(e))
    return;
  e.preventDefault();
  e.dataTransfer.dropEffect = 'copy';
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (e) => {
  if (e.relatedTarget === null)
    document.body.classList.remove('dragging');
});
document.addEventListener('drop', (e) => {
  if (!carriesFiles(e))
    return;
  // Taken even while a box is open, so that the browser does not open the
  // file in place of the page; the box's question comes first.
  e.preventDefault();
  document.body.classList.remove('dragging');
  if (!document.querySelector('dialog[open]'))
    loadFiles(Array.from(e.dataTransfer.files));
});

// Asks for the range and the file name, and downloads the range.
$('save-program').addEventListener('click', async () => {
  if (!wasm || !allowed(SAVING))
    return;
  const start = $('save-start'), end = $('save-end'), nameField = $('save-name');
  start.value = hex4(wasm._tavro_range_start());
  end.value = hex4(wasm._tavro_range_end());
  const last = textAt(wasm._tavro_loaded_name());
  nameField.value = (last ? last.replace(/\.[^.]*$/, '') : 'program') + '.hex';
  const ok = await runBox($('range-box'), $('range-problem'), () => {
    const why = addressProblem(start, 'Start address') || addressProblem(end, 'End address');
    if (why)
      return why;
    return addressIn(start) > addressIn(end) ? 'The end address comes before the start address.' : '';
  });
  if (!ok || !wasm)
    return;
  let name = nameField.value.trim().replace(/[\\/]/g, '_') || 'program.hex';
  if (!/\.hex$/i.test(name))
    name += '.hex';
  if (!withText(name, (n) => wasm._tavro_save_hex(n, addressIn(start), addressIn(end))))
    return;
  const path = textAt(wasm._tavro_save_path());
  download(wasm.FS.readFile(path), name, 'text/plain');
  wasm.FS.unlink(path);
});

// The examples come with the module, each as NAME.hex with its listing
// NAME.lst, in the order and with the titles of the window's menu; each has
// its own Load button, and one meant for Kit Speed says so beside it while
// Kit Speed is off, with a button that turns it on.
const EXAMPLES_DIR = '/examples';

export function listExamples() {
  const list = $('examples');
  for (const {file, title, kitSpeed} of list.children.length > 0 ? [] : EXAMPLES) {
    const item = document.createElement('li');
    item.dataset.file = file;
    const load = document.createElement('button');
    load.type = 'button';
    load.className = 'load';
    load.id = 'load-' + file;
    load.textContent = 'Load';
    const name = document.createElement('span');
    name.className = 'title';
    name.id = 'title-' + file;
    name.textContent = title;
    name.title = file + '.hex';
    load.setAttribute('aria-labelledby', load.id + ' ' + name.id);
    load.addEventListener('click', () => loadExample(file));
    item.append(load, name);
    if (kitSpeed) {
      const note = document.createElement('span');
      note.className = 'speed-note';
      note.id = 'speed-note-' + file;
      const text = document.createElement('span');
      text.textContent = KIT_SPEED_NOTE;
      const on = document.createElement('button');
      on.type = 'button';
      on.className = 'speed-on';
      on.textContent = 'Turn on Kit Speed';
      on.addEventListener('click', () => {
        const box = $('kit-speed');
        if (!box.checked)
          box.click();
      });
      note.append(text, ' ', on);
      load.setAttribute('aria-describedby', note.id);
      item.classList.add('for-kit-speed');
      item.append(note);
    }
    list.append(item);
  }
  showKitSpeedNotes();
}

// The Kit Speed notes show while Kit Speed is off.
export function showKitSpeedNotes() {
  for (const note of document.querySelectorAll('#examples .speed-note'))
    note.hidden = $('kit-speed').checked;
}
$('kit-speed').addEventListener('change', showKitSpeedNotes);

function listing(name) {
  const file = EXAMPLES_DIR + '/' + name + '.lst';
  return wasm.FS.analyzePath(file).exists ? wasm.FS.readFile(file, {encoding: 'utf8'}) : '';
}

// The listing of the example loaded last, or none.
function showListing(example) {
  const text = wasm && example ? listing(example) : '';
  // A line a block, so that a narrow screen wraps each with a hanging indent.
  $('listing').replaceChildren(...text.split(/(?<=\n)/).filter((l) => l !== '').map((line) => {
    const span = document.createElement('span');
    span.className = 'line';
    span.textContent = line;
    return span;
  }));
  $('listing-title').textContent = text ? 'Listing of ' + example + '.hex' : 'Listing';
  $('listing-box').hidden = text === '';
}

function loadExample(name) {
  if (!wasm)
    return;
  if (withText(name, (n) => wasm._tavro_load_example(n)))
    loaded(name);
}

// What the help says of the log's cap, in the page's own size.
export function showLogCap() {
  const mib = wasm._tavro_logcap() / 0x100000;
  $('log-cap').textContent = 'The log keeps up to ' + mib + ' MiB of each run, then says that tracing stopped.';
  $('download-log').title = $('log-cap').textContent;
}

$('download-log').addEventListener('click', () => {
  if (!wasm)
    return;
  const path = textAt(wasm._tavro_logpath());
  if (!wasm.FS.analyzePath(path).exists) {
    setStatus('There is no log yet: a run or a single step writes it.');
    return;
  }
  download(wasm.FS.readFile(path), 'TavroLog.txt', 'text/plain');
});

// The whole memory as the desktop's image file: 65,536 bytes, byte i at
// address i.
$('download-image').addEventListener('click', () => {
  if (!wasm)
    return;
  const at = wasm._tavro_memory();
  download(wasm.HEAPU8.slice(at, at + MEMSIZE), 'Tavro.mem', 'application/octet-stream');
});
