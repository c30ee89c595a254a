// One kit per page across tabs: a tab holds the kit while it holds a Web
// Lock; another tab waits and can ask for it, and the first hands it over
// with its memory.

import {startKit} from './main.js';
import {stopRun} from './keys.js';
import {saveNow, SCOPE} from './storage.js';
import {hideNotice, setStatus, showNotice} from './view.js';
import {detach, wasm} from './wasm.js';

const LOCK = 'tavro-kit:' + SCOPE;

let releaseLock = null; // ends this tab's hold on the kit

const tabs = 'BroadcastChannel' in window ? new BroadcastChannel(LOCK) : null;

// Whether this browser can tell tabs apart: without Web Locks and
// BroadcastChannel each tab takes the kit.
export const tabsKnown = () => 'locks' in navigator && tabs !== null;

// Resolves with the function that releases the lock, or with null when
// `wait` is false and another tab holds it.
function takeLock(wait) {
  return new Promise((resolve) => {
    navigator.locks.request(LOCK, wait ? {} : {ifAvailable: true}, (lock) => {
      if (!lock) {
        resolve(null);
        return undefined;
      }
      return new Promise((release) => resolve(release));
    });
  });
}

// Whether this tab holds the kit's lock (it may while its kit loads again).
export const holdsKit = () => releaseLock !== null;

// Takes the kit when no other tab holds it; else waits for the user to ask
// for it. True when this tab holds it now.
export async function claimKit() {
  releaseLock = await takeLock(false);
  if (releaseLock)
    return true;
  waitForKit();
  return false;
}

// Asks the tab that holds the kit to hand it over, and takes it.
async function askForKit() {
  hideNotice();
  setStatus('Asking the other tab for the kit…');
  const lock = takeLock(true);
  tabs.postMessage('hand-over');
  releaseLock = await lock;
  const ready = await startKit();
  setStatus('The kit moved here from the other tab. ' + ready);
}

function waitForKit() {
  detach();
  showNotice('The kit of this page is open in another tab. Two tabs would overwrite each other\'s memory, ' +
             'so this tab leaves it alone.', 'Use the kit here', askForKit);
  setStatus('The kit is in use in another tab.');
}

async function handOver() {
  if (!wasm || !releaseLock)
    return;
  await stopRun();
  await saveNow();
  detach();
  const release = releaseLock;
  releaseLock = null;
  release();
  showNotice('The kit moved to another tab, with the memory as it was here.', 'Take the kit back', askForKit);
  setStatus('The kit is in use in another tab.');
}

if (tabs)
  tabs.onmessage = (e) => {
    if (e.data === 'hand-over')
      handOver();
  };
