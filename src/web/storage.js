// What this page keeps in the browser: the memory image in IndexedDB,
// copied there each time the kit saves it (the same rule as the desktop's
// autosave) and when the page is hidden, and the settings in localStorage.

import {isRunning} from './keys.js';
import {setStatus} from './view.js';
import {textAt, wasm} from './wasm.js';

// Where this page keeps its image and settings and whose lock it takes: one
// kit per page folder, so two kits on one site keep apart.
export const SCOPE = location.pathname.replace(/[^/]*$/, '');
const DB_NAME = 'tavro';
const STORE = 'images';

let db = null;
let savesCopied = 0;       // the kit's saves already copied to storage
let problem = '';          // why memory is not kept, while it is not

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

// The image as last kept, or null.
export async function readImage() {
  if (!db)
    return null;
  try {
    const value = await storeRequest('readonly', (s) => s.get(SCOPE));
    return value instanceof Uint8Array ? value : value ? new Uint8Array(value) : null;
  } catch (err) {
    problem = 'The saved memory could not be read: ' + err.message + '.';
    return null;
  }
}

async function writeImage(bytes) {
  if (!db)
    return;
  try {
    await storeRequest('readwrite', (s) => s.put(bytes, SCOPE));
    if (problem) {
      problem = '';
      setStatus('Memory is kept in this browser again.');
    }
  } catch (err) {
    problem = 'Memory could not be kept in this browser: ' + err.message +
              '. What was typed since the last save is lost when the page closes.';
    setStatus(problem);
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
    setStatus('The memory image could not be saved: ' + textAt(wasm._tavro_message()));
    return;
  }
  await writeImage(imageFile());
}
