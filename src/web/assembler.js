// The assembler panel: an editor for 8085 source (editor.js, CodeMirror
// bundled at build time, loaded when the panel is first opened), Assemble
// into memory through the kit's own assembler (tavro_assemble), the errors
// and warnings as a list whose items put the cursor on their line, the
// listing, downloads of the source, the .hex and the listing, and the
// examples opened as sources. The source being edited and its file name are
// kept in localStorage, at every change, so a reload does not lose them.

import {ASM_WORDS, EXAMPLES} from './keypad.js';
import {download, loaded, openSourcesWith} from './programs.js';
import {remember, remembered, SCOPE} from './storage.js';
import {$, setStatus} from './view.js';
import {textAt, wasm, withBytes, withText} from './wasm.js';

const SOURCE_KEY = 'tavro-asm-source:' + SCOPE;
const OPEN_KEY = 'tavro-asm-open:' + SCOPE;
const EXAMPLES_DIR = '/examples';
// A source larger than this is not opened (the kit's whole memory as DB
// lines is far less).
const SOURCE_MAX = 1 << 20;
const STARTER = '; Write the program here, then press Assemble (Ctrl+Enter in the editor).\n' +
                '        ORG  4000H\n' +
                'START:\n' +
                '        RST  1          ; stop: back to COMAND=\n' +
                '        END  START\n';

let editor = null;
let editorLoading = null;

// The source and its name as last kept.
function keptSource() {
  try {
    const kept = JSON.parse(remembered(SOURCE_KEY));
    if (kept && typeof kept.text === 'string' && typeof kept.name === 'string')
      return kept;
  } catch {
    // nothing kept, or not readable: the starter
  }
  return {name: 'program.asm', text: STARTER};
}

function keep() {
  if (editor)
    remember(SOURCE_KEY, JSON.stringify({name: sourceName(), text: editor.text()}));
}

// The file name the field says, made a plain .asm name.
function sourceName() {
  let name = $('asm-name').value.trim().replace(/[\\/]/g, '_') || 'program.asm';
  if (!/\.asm$/i.test(name))
    name += '.asm';
  return name;
}
const baseName = () => sourceName().replace(/\.asm$/i, '');

// The editor, created at the first call (the panel opened, or a source to
// open).
function ensureEditor() {
  if (!editorLoading) {
    editorLoading = import('./editor.js').then(({createEditor}) => {
      const kept = keptSource();
      $('asm-name').value = kept.name;
      editor = createEditor($('asm-editor'), {
        doc: kept.text,
        label: 'Assembly source',
        describedBy: 'asm-editor-help',
        words: ASM_WORDS,
        onChange: keep,
        onAssemble: () => assemble(),
      });
      return editor;
    }, (err) => {
      // Tried again at the next opening or button.
      editorLoading = null;
      setStatus('The assembler\'s editor could not load: ' + err.message + '. Check the connection and try again.',
                true);
      throw err;
    });
  }
  return editorLoading;
}

// The source assembled with the kit's assembler, as JSON (see
// tavro_assemble); into memory when `load`. null while another tab holds
// the kit.
function runAssembler(load) {
  if (!wasm) {
    setStatus('The kit is in use in another tab: ' + sourceName() + ' was not assembled.', true);
    return null;
  }
  const bytes = new TextEncoder().encode(editor.text());
  const json = withText(sourceName(), (n) => withBytes(bytes, (at, length) =>
    textAt(wasm._tavro_assemble(n, at, length, load ? 1 : 0))));
  return JSON.parse(json);
}

const plural = (n, word) => n + ' ' + word + (n === 1 ? '' : 's');

// Shows a result: the count, the list of errors and warnings, the marks in
// the editor and the listing.
function show(result) {
  const list = $('asm-problems');
  list.replaceChildren(...result.diagnostics.map((d) => {
    const item = document.createElement('li');
    item.className = d.error ? 'error' : 'warning';
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = 'Line ' + d.line + ', column ' + d.column + ': ' + (d.error ? 'error: ' : 'warning: ') +
                    d.message;
    b.title = d.text;
    b.addEventListener('click', () => editor.goTo(d.line, d.column));
    item.append(b);
    return item;
  }));
  list.hidden = result.diagnostics.length === 0;
  const counts = result.errors > 0 ? plural(result.errors, 'error') + (result.warnings > 0 ? ', ' +
                 plural(result.warnings, 'warning') : '') + ': nothing assembled. Choose one to go to its line.'
               : result.warnings > 0 ? 'No errors, ' + plural(result.warnings, 'warning') + '.' : 'No errors.';
  const resultEl = $('asm-result');
  resultEl.textContent = counts;
  resultEl.classList.toggle('problem', result.errors > 0);
  editor.mark(result.diagnostics);
  $('asm-listing').textContent = result.listing;
}

// Assembles the source into memory (the editor is there); true when it had
// no error and loaded.
function assemble() {
  const result = runAssembler(true);
  if (!result)
    return false;
  show(result);
  if (result.loaded)
    loaded();
  return result.loaded;
}

// Replaces the editor's text with a source (undone with Ctrl+Z in the
// editor) and assembles it into memory.
async function openSource(name, text) {
  $('assembler').open = true;
  try {
    await ensureEditor();
  } catch {
    return false;
  }
  $('asm-name').value = name;
  editor.replace(text);
  keep();
  return assemble();
}

async function openFile(file) {
  if (file.size > SOURCE_MAX) {
    setStatus(file.name + ' is too large for the editor: ' + file.size + ' bytes, at most ' + SOURCE_MAX + '.',
              true);
    return false;
  }
  let text;
  try {
    text = await file.text();
  } catch (err) {
    setStatus('cannot read ' + file.name + ': ' + err.message, true);
    return false;
  }
  return openSource(file.name, text);
}

// The downloads: the source as it is, and the .hex and listing of it as it
// is now (assembled again, not into memory).
function downloadSource() {
  download(new TextEncoder().encode(editor.text()), sourceName(), 'text/plain');
}

function downloadAssembled(what) {
  const result = runAssembler(false);
  if (!result)
    return;
  show(result);
  if (what === 'hex') {
    if (!result.ok) {
      setStatus(sourceName() + ': ' + plural(result.errors, 'error') + ': no .hex until they are mended.', true);
      return;
    }
    download(new TextEncoder().encode(result.hex), baseName() + '.hex', 'text/plain');
  } else {
    download(new TextEncoder().encode(result.listing), baseName() + '.lst', 'text/plain');
  }
}

function openExample() {
  const file = $('asm-example').value;
  if (!wasm) {
    setStatus('The kit is in use in another tab: the example was not opened.', true);
    return;
  }
  const path = EXAMPLES_DIR + '/' + file + '.asm';
  if (!wasm.FS.analyzePath(path).exists)
    return;
  openSource(file + '.asm', wasm.FS.readFile(path, {encoding: 'utf8'}));
}

// Each button waits for the editor first.
function onClick(id, work) {
  $(id).addEventListener('click', () => ensureEditor().then(work, () => {}));
}

export function buildAssembler() {
  const select = $('asm-example');
  for (const {file, title} of EXAMPLES) {
    const option = document.createElement('option');
    option.value = file;
    option.textContent = title + ' (' + file + '.asm)';
    select.append(option);
  }
  $('asm-problems').hidden = true;
  const details = $('assembler');
  details.open = remembered(OPEN_KEY) === '1';
  const openEditor = () => ensureEditor().catch(() => {});
  details.addEventListener('toggle', () => {
    remember(OPEN_KEY, details.open ? '1' : '0');
    if (details.open)
      openEditor();
  });
  if (details.open)
    openEditor();
  $('asm-name').addEventListener('change', keep);
  onClick('asm-assemble', assemble);
  onClick('asm-new', () => {
    $('asm-name').value = 'program.asm';
    editor.replace(STARTER);
    keep();
    setStatus('A new source in the editor; Ctrl+Z there brings back the text it replaced.');
    editor.focus();
  });
  $('asm-open').addEventListener('click', () => $('asm-file').click());
  $('asm-file').addEventListener('change', (e) => {
    const [file] = e.target.files;
    e.target.value = '';
    if (file)
      openFile(file);
  });
  onClick('asm-open-example', openExample);
  onClick('asm-download-source', downloadSource);
  onClick('asm-download-hex', () => downloadAssembled('hex'));
  onClick('asm-download-listing', () => downloadAssembled('listing'));
  openSourcesWith(openFile);
}
