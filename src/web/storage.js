// What this page keeps in the browser: the memory image in IndexedDB,
// copied there each time the kit saves it (the same rule as the desktop's
// autosave: after every completed command), and the settings in
// localStorage. When the page is hidden or left, memory that IndexedDB does
// not hold yet is also written at once to localStorage (IndexedDB's writes
// finish later, and a page that goes away may never see them finish); the
// next start takes that copy, which is the newer one, and moves it to
// IndexedDB.

import {isRunning} from './keys.js';
import {setStatus} from './view.js';
import {textAt, wasm} from './wasm.js';

// Where this page keeps its image and settings and whose lock it takes: one
// kit per page folder, so two kits on one site keep apart.
export const SCOPE = location.pathname.replace(/[^/]*$/, '');
const DB_NAME = 'tavro';
const STORE = 'images';
// The copy written when the page is hidden or left.
const LEFT_KEY = 'tavro-image-left:' + SCOPE;
const MEMSIZE = 0x10000;

let db = null;
let savesCopied = 0;       // the kit's saves already copied to storage
let problem = '';          // why memory is not kept, while it is not
let kept = null;           // the image IndexedDB is known to hold
let writes = 0;            // writes to IndexedDB begun in this page
let leftAt = 0;            // the writes begun when the copy in localStorage was made; 0 for none

// A sentence about storage that the page's start says, or ''.
export const storageProblem = () => problem;

export function remembered(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function remember(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {
    // not kept: the setting holds for this visit
  }
}

function forget(key) {
  try {
    localStorage.removeItem(key);
  } catch {
    // nothing to forget
  }
}

function openDatabase() {
  return new Promise((resolve, reject) => {
    if (!('indexedDB' in window)) {
      reject(new Error('this browser has no IndexedDB'));
      return;
    }
    const req = indexedDB.open(DB_NAME, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(STORE);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
    req.onblocked = () => reject(new Error('the storage is blocked by another tab'));
  });
}

// Opens the storage; without it memory lasts as long as the page.
export async function openStorage() {
  try {
    db = await openDatabase();
  } catch (err) {
    problem = 'Memory cannot be kept in this browser (' + err.message + '): it is lost when the page closes.';
  }
}

function storeRequest(mode, work) {
  return new Promise((resolve, reject) => {
    const tx = db.transaction(STORE, mode);
    const req = work(tx.objectStore(STORE));
    tx.oncomplete = () => resolve(req.result);
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error || new Error('the browser aborted the write'));
  });
}

// 64 KiB as text for localStorage, and back.
function toText(bytes) {
  let text = '';
  const CHUNK = 0x2000;
  for (let i = 0; i < bytes.length; i += CHUNK)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + CHUNK));
  return btoa(text);
}

function fromText(text) {
  try {
    const raw = atob(text);
    if (raw.length !== MEMSIZE)
      return null;
    return Uint8Array.from(raw, (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
}

// The image as last kept, or null: the copy made when the page was last
// left, if any (it is newer than IndexedDB's), else IndexedDB's.
export async function readImage() {
  const left = remembered(LEFT_KEY);
  const leftImage = left === null ? null : fromText(left);
  let stored = null;
  if (db) {
    try {
      const value = await storeRequest('readonly', (s) => s.get(SCOPE));
      stored = value instanceof Uint8Array ? value : value ? new Uint8Array(value) : null;
    } catch (err) {
      problem = 'The saved memory could not be read: ' + err.message + '.';
    }
  }
  if (leftImage) {
    // Moved to IndexedDB; the copy goes once IndexedDB holds it.
    leftAt = 1;
    writeImage(leftImage);
    return leftImage;
  }
  kept = stored;
  return stored;
}

async function writeImage(bytes) {
  if (!db)
    return;
  const write = ++writes;
  try {
    await storeRequest('readwrite', (s) => s.put(bytes, SCOPE));
    kept = bytes;
    if (leftAt !== 0 && leftAt <= write) {
      forget(LEFT_KEY);
      leftAt = 0;
    }
    if (problem) {
      problem = '';
      setStatus('Memory is kept in this browser again.');
    }
  } catch (err) {
    problem = 'Memory could not be kept in this browser: ' + err.message +
              '. What was typed since the last save is lost when the page closes.';
    setStatus(problem, true);
  }
}

const imageFile = () => wasm.FS.readFile(textAt(wasm._tavro_mempath()));

// A kit just started has copied nothing yet.
export function kitStarted() {
  savesCopied = 0;
}

// The kit has written its image file: copy it to storage.
export function copyImageIfSaved() {
  if (!wasm || isRunning())
    return;
  const saves = wasm._tavro_saves();
  if (saves === savesCopied)
    return;
  savesCopied = saves;
  writeImage(imageFile());
}

// Saves the image now and copies it to storage (the page goes away or the
// kit moves to another tab).
export async function saveNow() {
  if (!wasm || isRunning())
    return;
  if (!wasm._tavro_save()) {
    setStatus('The memory image could not be saved: ' + textAt(wasm._tavro_message()), true);
    return;
  }
  await writeImage(imageFile());
}

const same = (a, b) => a !== null && b !== null && a.length === b.length && a.every((x, i) => x === b[i]);

// The page is hidden or left: memory as it is now (a running program's
// too, as the desktop saves it when its window closes during a run) is
// written to localStorage at once, unless IndexedDB holds it already; and
// saved to IndexedDB as well, which may or may not finish.
export function keepOnLeaving() {
  if (!wasm)
    return;
  const at = wasm._tavro_memory();
  const memory = wasm.HEAPU8.slice(at, at + MEMSIZE);
  if (!same(memory, kept)) {
    try {
      localStorage.setItem(LEFT_KEY, toText(memory));
      leftAt = writes + 1;
    } catch (err) {
      setStatus('Memory could not be kept in this browser when the page was left: ' + err.message + '.', true);
    }
  }
  saveNow();
}
