// The kit's web page: the LED display, the keypad, the keyboard, the
// registers box, the status line, programs and the log, around the kit
// compiled to WebAssembly (tavro.js, made by `make web`). This module starts
// the page; wasm.js says which module holds which section.

import {applyTiming} from './clock.js';
import {applyCtl, buildKeypad, failed, isRunning, yieldToPage} from './keys.js';
import {listExamples} from './programs.js';
import {copyImageIfSaved, kitStarted, openStorage, readImage, saveNow, storageProblem} from './storage.js';
import {claimKit, tabsKnown} from './tablock.js';
import {setStatus, showDisplay, showRegisters, statusText} from './view.js';
import {attach, setKitEnabled, wasm} from './wasm.js';

// The kit's temporary directory in the module's in-memory file system: the
// core keeps its image (Tavro.mem) and its log there.
const KIT_DIR = '/kit';

// Starts the kit in this tab, with the memory as last kept.
export async function startKit() {
  const image = await readImage();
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
  setStatus(storageProblem() || (image ? 'Memory as it was left.' : 'Memory is empty.') + ' Ready.');
}

buildKeypad();
setKitEnabled(false);

setInterval(() => {
  if (wasm && !isRunning()) {
    wasm._tavro_tick();
    copyImageIfSaved();
  }
}, 1000);

// Leaving or hiding the page saves the image, as closing the window does.
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden')
    saveNow();
});
window.addEventListener('pagehide', () => saveNow());

(async function main() {
  await openStorage();
  if (!tabsKnown()) {
    await startKit();
    setStatus('This browser cannot tell whether the kit is open in another tab: two tabs would overwrite ' +
              'each other\'s memory. ' + statusText());
    return;
  }
  if (await claimKit())
    await startKit();
})().catch((err) => setStatus('The kit could not start: ' + err.message));
