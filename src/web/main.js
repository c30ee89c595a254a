// The kit's web page: the LED display, the keypad, the keyboard, the
// registers box, the debugger view, the status line, programs and the log,
// the assembler panel, around the kit compiled to WebAssembly (tavro.js,
// made by `make web`). This module starts the page; wasm.js says which
// module holds which section.

import {buildAssembler} from './assembler.js';
import {applyTiming} from './clock.js';
import {buildDebugger, refreshDebugger, refreshDebuggerDuringRun} from './debugger.js';
import {applyCtl, buildKeypad, dropWaiting, failed, isRunning, kitLoading, onKeyDone, onRunTurn, pressWaiting,
        yieldToPage} from './keys.js';
import {listExamples, showLogCap} from './programs.js';
import {copyImageIfSaved, keepOnLeaving, kitStarted, openStorage, readImage, storageProblem} from './storage.js';
import {claimKit, holdsKit, tabsKnown} from './tablock.js';
import {hideNotice, setStatus, showDisplay, showNotice, showRegisters} from './view.js';
import {attach, setKitEnabled, wasm} from './wasm.js';

// The kit's temporary directory in the module's in-memory file system: the
// core keeps its image (Tavro.mem) and its log there.
const KIT_DIR = '/kit';

// tavro.js again, after it did not arrive the first time.
function loadModuleScript() {
  return new Promise((resolve, reject) => {
    const s = document.createElement('script');
    s.src = 'tavro.js?retry=' + Date.now();
    s.onload = resolve;
    s.onerror = () => reject(new Error('tavro.js did not arrive'));
    document.head.appendChild(s);
  });
}

// Starts the kit in this tab, with the memory as last kept; presses the
// keys typed while it loaded. Resolves with the sentence that says the kit
// is ready (already in the status line).
export async function startKit() {
  kitLoading();
  const image = await readImage();
  if (typeof createTavro !== 'function')
    await loadModuleScript();
  const module = await createTavro({
    preRun: [(m) => {
      m.ENV.TMPDIR = KIT_DIR;
      m.FS.mkdir(KIT_DIR);
      if (image)
        m.FS.writeFile(KIT_DIR + '/Tavro.mem', image);
    }],
    onDisplay: showDisplay,
    yieldToPage,
    onStatus: setStatus,
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    onAbort: (what) => failed(new Error(String(what))),
  });
  // Room for a full log and the lines that may follow the cap.
  module.largestFile = module._tavro_logcap() + 0x10000;
  attach(module);
  kitStarted();
  wasm._tavro_start();
  applyCtl();
  showRegisters();
  applyTiming();
  listExamples();
  showLogCap();
  refreshDebugger();
  const ready = storageProblem() || (image ? 'Memory as it was left.' : 'Memory is empty.') + ' Ready.';
  setStatus(ready, storageProblem() !== '');
  const typed = pressWaiting();
  if (typed) {
    const sentence = ready + ' Pressed the keys typed while it loaded: ' + typed + '.';
    setStatus(sentence, storageProblem() !== '');
    return sentence;
  }
  return ready;
}

// The kit did not load (a part of the page did not arrive, or the browser
// stopped loading it): say so, with a way to try again.
function loadFailed(err) {
  const what = String(err && err.message || err);
  const why = (/Aborted\((.*)\)/.exec(what) || [what, what])[1].replace(/\.+$/, '');
  setStatus('The kit could not load: ' + why + '.', true);
  showNotice('The kit could not load. Check the connection and try again; what was typed waits for it.',
             'Try again', () => {
               hideNotice();
               setStatus('Loading the kit…');
               start();
             });
}

async function start() {
  try {
    if (!tabsKnown()) {
      const ready = await startKit();
      setStatus('This browser cannot tell whether the kit is open in another tab: two tabs would overwrite ' +
                'each other\'s memory. ' + ready);
      return;
    }
    if (holdsKit() || await claimKit())
      await startKit();
    else {
      const dropped = dropWaiting();
      if (dropped)
        setStatus('The kit is in use in another tab: the keys typed here (' + dropped + ') were not taken.', true);
    }
  } catch (err) {
    loadFailed(err);
  }
}

buildKeypad();
buildDebugger();
buildAssembler();
onKeyDone(refreshDebugger);
onRunTurn(refreshDebuggerDuringRun);
setKitEnabled(false, false);

setInterval(() => {
  if (wasm && !isRunning()) {
    wasm._tavro_tick();
    copyImageIfSaved();
  }
}, 1000);

// Leaving or hiding the page keeps the memory, as closing the window saves
// the image.
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden')
    keepOnLeaving();
});
window.addEventListener('pagehide', () => keepOnLeaving());

(async function main() {
  await openStorage();
  await start();
})();
