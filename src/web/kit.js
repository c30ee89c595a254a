// The kit's web page: the LED display, the keypad, the keyboard, the
// registers box, the status line, programs and the log, around the kit
// compiled to WebAssembly (tavro.js, made by `make web`).
//
// The memory image lives in the browser's IndexedDB and is copied there each
// time the kit saves it (the same rule as the desktop's autosave) and when the
// page is hidden. Only one tab at a time holds the kit of a page (a Web Lock);
// another tab waits and can ask for it, and the first hands it over.
'use strict';

(function () {
  // The keypad in the window's order (which is the tab order): caption,
  // column, row, and what the key does for a screen reader where its caption
  // does not say it.
  const KEYS = [
    ['CR', 7, 2, 'Carriage return (Enter); with CTL down, the previous address'],
    ['0', 0, 0], ['2', 1, 0], ['4', 2, 0], ['7', 3, 0], ['A', 4, 0], ['D', 5, 0], ['M', 6, 0],
    ['ESC', 7, 0, 'Escape (Esc): back to COMAND=, or stop a running program'],
    ['1', 0, 1], ['3', 1, 1], ['5', 2, 1], ['8', 3, 1], ['B', 4, 1], ['E', 5, 1], ['S', 6, 1],
    ['G', 7, 1],
    ['SHF', 0, 2, 'Shift key'],
    ['CTL', 1, 2, 'Control key: the next CR steps back one address'],
    ['6', 2, 2], ['9', 3, 2], ['C', 4, 2], ['F', 5, 2], ['P', 6, 2],
  ];
  const TOGGLES = new Set(['SHF', 'CTL']);

  // Where this page keeps its image and whose lock it takes: one kit per page
  // folder, so two kits on one site keep apart.
  const SCOPE = location.pathname.replace(/[^/]*$/, '');
  const LOCK = 'tavro-kit:' + SCOPE;
  const DB_NAME = 'tavro';
  const STORE = 'images';
  const MEMSIZE = 0x10000;
  // The kit's temporary directory in the module's in-memory file system:
  // the core keeps its image (Tavro.mem) and its log there.
  const KIT_DIR = '/kit';

  const $ = (id) => document.getElementById(id);
  const displayEl = $('display');
  const statusEl = $('status');
  const registersEl = $('registers');
  const keysEl = $('keys');
  const buttons = new Map();

  let kit = null;          // the module while this tab holds the kit
  let releaseLock = null;  // ends this tab's hold on the kit
  let running = false;     // a program started by a key is running
  let runEnded = null;     // resolves when that program has stopped
  let keyQueue = Promise.resolve();
  let savesCopied = 0;     // the kit's saves already copied to storage
  let db = null;
  let storageProblem = '';

  // ---------------------------------------------------------------------
  // What the page shows.

  function setStatus(text) {
    statusEl.textContent = text;
  }

  function latin1(ptr, length) {
    const bytes = kit.HEAPU8.subarray(ptr, ptr + length);
    return String.fromCharCode.apply(null, bytes);
  }

  function showDisplay(text, ctl) {
    if (displayEl.textContent !== text)
      displayEl.textContent = text;
    buttons.get('CTL').setAttribute('aria-pressed', ctl ? 'true' : 'false');
  }

  function showRegisters() {
    if (kit)
      registersEl.textContent = kit.UTF8ToString(kit._tavro_registers());
  }

  // Calls `work` with `text` as a UTF-8 string in the kit's memory, for an
  // export that takes one. (Not ccall: called while a run has handed the page
  // a turn, ccall would take the run's own completion for its result.)
  function withText(text, work) {
    const size = kit.lengthBytesUTF8(text) + 1;
    const at = kit._malloc(size);
    try {
      kit.stringToUTF8(text, at, size);
      return work(at);
    } finally {
      kit._free(at);
    }
  }

  // ---------------------------------------------------------------------
  // The keypad and the keyboard.

  function buildKeypad() {
    for (const [caption, col, row, description] of KEYS) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = caption;
      b.id = 'key-' + caption;
      b.style.gridColumn = String(col + 1);
      b.style.gridRow = String(row + 1);
      if (description)
        b.title = description;
      if (TOGGLES.has(caption)) {
        b.setAttribute('aria-pressed', 'false');
        b.addEventListener('click', () => toggle(caption));
      } else {
        b.addEventListener('click', () => press(caption));
      }
      keysEl.appendChild(b);
      buttons.set(caption, b);
    }
  }

  function toggle(caption) {
    const b = buttons.get(caption);
    const on = b.getAttribute('aria-pressed') !== 'true';
    b.setAttribute('aria-pressed', on ? 'true' : 'false');
    if (caption === 'CTL' && kit)
      kit._tavro_set_ctl(on ? 1 : 0);
  }

  // The kit key of a key press, or null. Only the exact combinations count:
  // plain digits and letters of the kit, Enter (CR), Esc, and Ctrl+Enter (the
  // previous address). Digits of the numeric keypad and letters with any
  // modifier are not kit keys, and typing in a field or a box of the page is
  // not.
  function kitKey(e) {
    if (e.isComposing || (e.target instanceof Element && e.target.closest('input, select, textarea, dialog')))
      return null;
    const others = e.altKey || e.metaKey || e.shiftKey;
    if (e.key === 'Enter')
      return others ? null : e.ctrlKey ? 'PREV' : 'CR';
    if (others || e.ctrlKey)
      return null;
    if (e.key === 'Escape')
      return 'ESC';
    if (e.code.startsWith('Numpad') || e.key.length !== 1)
      return null;
    const k = e.key.toUpperCase();
    return /^[0-9A-FGMPS]$/.test(k) ? k : null;
  }

  document.addEventListener('keydown', (e) => {
    const key = kitKey(e);
    if (key === null)
      return;
    e.preventDefault();
    press(key);
  });

  // One kit key. While a program runs only ESC counts (it stops the
  // program); keys pressed meanwhile are dropped, as on the desktop.
  function press(word) {
    if (!kit)
      return;
    if (running) {
      if (word === 'ESC')
        kit._tavro_stop();
      return;
    }
    keyQueue = keyQueue.then(() => pressNow(word)).catch(failed);
  }

  // The module ended (a fatal error of the simulator): the kit is gone until
  // the page is reloaded; memory stays as last saved.
  function failed(err) {
    running = false;
    document.body.classList.remove('running');
    stopKit();
    const why = err && err.name === 'ExitStatus' ? 'exit status ' + err.status : String(err && err.message || err);
    setStatus('The kit stopped (' + why + '). Reload the page to start it again.');
  }

  async function pressNow(word) {
    if (!kit || running)
      return;
    const done = kit.ccall('tavro_press', 'number', ['string'], [word], {async: true});
    if (kit._tavro_running()) {
      running = true;
      document.body.classList.add('running');
      let ended;
      runEnded = new Promise((resolve) => { ended = resolve; });
      await done;
      running = false;
      document.body.classList.remove('running');
      ended();
    } else {
      await done;
    }
    showRegisters();
    copyImageIfSaved();
  }

  // A running program hands the page a turn: after the next frame is painted
  // when the page is visible, at once (through a message to itself, which the
  // browser does not slow down in a background tab as it does timers) when it
  // is hidden. A run at the kit's speed that is ahead of the kit waits `ms`.
  const turns = new MessageChannel();
  let wake = null;
  turns.port1.onmessage = () => {
    const w = wake;
    wake = null;
    if (w)
      w();
  };
  function yieldToPage(ms) {
    showRegisters();
    return new Promise((resolve) => {
      if (ms >= 1) {
        setTimeout(resolve, ms);
        return;
      }
      wake = resolve;
      if (document.hidden)
        turns.port2.postMessage(0);
      else
        requestAnimationFrame(() => turns.port2.postMessage(0));
    });
  }

  // ---------------------------------------------------------------------
  // The clock and Kit Speed, kept in this browser as the window keeps them.

  const CLOCK_KEY = 'tavro-clock:' + SCOPE;
  const KIT_SPEED_KEY = 'tavro-kit-speed:' + SCOPE;

  function remembered(key) {
    try {
      return localStorage.getItem(key);
    } catch {
      return null;
    }
  }
  function remember(key, value) {
    try {
      localStorage.setItem(key, value);
    } catch {
      // not kept: the setting holds for this visit
    }
  }

  function applyTiming() {
    const kept = remembered(CLOCK_KEY);
    if (kept === null || !withText(kept, (t) => kit._tavro_set_clock(t)))
      withText('3.072', (t) => kit._tavro_set_clock(t));
    $('clock').value = kit.UTF8ToString(kit._tavro_clock());
    $('kit-speed').checked = remembered(KIT_SPEED_KEY) === 'on';
    kit._tavro_set_kit_speed($('kit-speed').checked ? 1 : 0);
  }

  $('clock-form').addEventListener('submit', (e) => {
    e.preventDefault();
    if (!kit)
      return;
    const text = $('clock').value.trim();
    const current = kit.UTF8ToString(kit._tavro_clock());
    if (!withText(text, (t) => kit._tavro_set_clock(t))) {
      setStatus('"' + text + '" is not a clock frequency the kit takes: give a number of MHz from 0.5 to 20 ' +
                'with at most three decimals, such as 3.072. The clock stays at ' + current + ' MHz.');
      $('clock').value = current;
      return;
    }
    $('clock').value = kit.UTF8ToString(kit._tavro_clock());
    remember(CLOCK_KEY, $('clock').value);
    setStatus('The clock is ' + $('clock').value + ' MHz.');
  });

  $('kit-speed').addEventListener('change', (e) => {
    if (!kit)
      return;
    kit._tavro_set_kit_speed(e.target.checked ? 1 : 0);
    remember(KIT_SPEED_KEY, e.target.checked ? 'on' : 'off');
  });

  // ---------------------------------------------------------------------
  // The memory image in IndexedDB.

  function openStorage() {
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

  function storeRequest(mode, work) {
    return new Promise((resolve, reject) => {
      const tx = db.transaction(STORE, mode);
      const req = work(tx.objectStore(STORE));
      tx.oncomplete = () => resolve(req.result);
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error || new Error('the browser aborted the write'));
    });
  }

  async function readImage() {
    if (!db)
      return null;
    const value = await storeRequest('readonly', (s) => s.get(SCOPE));
    return value instanceof Uint8Array ? value : value ? new Uint8Array(value) : null;
  }

  async function writeImage(bytes) {
    if (!db)
      return;
    try {
      await storeRequest('readwrite', (s) => s.put(bytes, SCOPE));
      if (storageProblem) {
        storageProblem = '';
        setStatus('Memory is kept in this browser again.');
      }
    } catch (err) {
      storageProblem = 'Memory could not be kept in this browser: ' + err.message +
                       '. What was typed since the last save is lost when the page closes.';
      setStatus(storageProblem);
    }
  }

  // The kit has written its image file: copy it to storage.
  function copyImageIfSaved() {
    if (!kit || running)
      return;
    const saves = kit._tavro_saves();
    if (saves === savesCopied)
      return;
    savesCopied = saves;
    writeImage(kit.FS.readFile(kit.UTF8ToString(kit._tavro_mempath())));
  }

  // Saves the image now and copies it to storage (the page goes away or the
  // kit moves to another tab).
  async function saveNow() {
    if (!kit || running)
      return;
    if (!kit._tavro_save()) {
      setStatus('The memory image could not be saved: ' + kit.UTF8ToString(kit._tavro_message()));
      return;
    }
    await writeImage(kit.FS.readFile(kit.UTF8ToString(kit._tavro_mempath())));
  }

  // ---------------------------------------------------------------------
  // Starting the kit, and one kit per page across tabs.

  async function startKit() {
    let image = null;
    try {
      image = await readImage();
    } catch (err) {
      storageProblem = 'The saved memory could not be read: ' + err.message + '.';
    }
    const module = await createTavro({
      preRun: [(m) => {
        m.ENV.TMPDIR = KIT_DIR;
        m.FS.mkdir(KIT_DIR);
        if (image)
          m.FS.writeFile(KIT_DIR + '/Tavro.mem', image);
      }],
      onDisplay: (ptr, length, ctl) => showDisplay(latin1(ptr, length), ctl),
      yieldToPage,
      onStatus: setStatus,
      print: (line) => console.log(line),
      printErr: (line) => console.warn(line),
      onAbort: (what) => failed(new Error(String(what))),
    });
    kit = module;
    savesCopied = 0;
    // Room for a full log and the lines that may follow the cap.
    kit.largestFile = kit._tavro_logcap() + 0x10000;
    kit._tavro_start();
    kit._tavro_set_ctl(buttons.get('CTL').getAttribute('aria-pressed') === 'true' ? 1 : 0);
    showRegisters();
    applyTiming();
    listExamples();
    setKitEnabled(true);
    setStatus(storageProblem || (image ? 'Memory as it was left.' : 'Memory is empty.') + ' Ready.');
  }

  // The keypad and the file tools work only while this tab holds the kit.
  function setKitEnabled(on) {
    for (const id of ['keyboard', 'files', 'clock-form'])
      $(id).inert = !on;
  }

  function stopKit() {
    kit = null;
    setKitEnabled(false);
  }

  function showNotice(text, buttonText, action) {
    $('notice-text').textContent = text;
    const b = $('notice-button');
    b.textContent = buttonText;
    b.onclick = action;
    $('notice').hidden = false;
  }

  function hideNotice() {
    $('notice').hidden = true;
  }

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

  const tabs = 'BroadcastChannel' in window ? new BroadcastChannel(LOCK) : null;

  // Asks the tab that holds the kit to hand it over, and takes it.
  async function askForKit() {
    hideNotice();
    setStatus('Asking the other tab for the kit…');
    const lock = takeLock(true);
    tabs.postMessage('hand-over');
    releaseLock = await lock;
    await startKit();
    setStatus('The kit moved here from the other tab. ' + statusEl.textContent);
  }

  function waitForKit() {
    stopKit();
    showNotice('The kit of this page is open in another tab. Two tabs would overwrite each other\'s memory, ' +
               'so this tab leaves it alone.', 'Use the kit here', askForKit);
    setStatus('The kit is in use in another tab.');
  }

  async function handOver() {
    if (!kit || !releaseLock)
      return;
    if (running) {
      kit._tavro_stop();
      await runEnded;
      await keyQueue;
    }
    await saveNow();
    stopKit();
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

  // ---------------------------------------------------------------------
  // The log.

  function download(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  $('download-log').addEventListener('click', () => {
    if (!kit)
      return;
    const path = kit.UTF8ToString(kit._tavro_logpath());
    if (!kit.FS.analyzePath(path).exists) {
      setStatus('There is no log yet: a run or a single step writes it.');
      return;
    }
    download(kit.FS.readFile(path), 'TavroLog.txt', 'text/plain');
  });

  // ---------------------------------------------------------------------
  // Program files: loaded when picked, dropped on the page or chosen among
  // the examples, and a range of memory saved as an Intel HEX download. The
  // kit reads and writes them as the window does and says what happened in
  // the status line.

  const ADDRESS_DIGITS = 4;
  const hex4 = (n) => n.toString(16).toUpperCase().padStart(ADDRESS_DIGITS, '0');
  // The bytes read of a file: one more than the kit takes, so that it can
  // tell a file that is too large without the page reading all of it.
  const progFileMax = () => kit._tavro_progfile_max();

  // The text of a field when it holds an address of four hexadecimal digits,
  // else the sentence that says what is missing.
  function addressProblem(input, name) {
    return /^[0-9a-f]{4}$/i.test(input.value.trim()) ? '' : name + ': four hexadecimal digits, 0000 to FFFF.';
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
    return ok ? parseInt(field.value, 16) : null;
  }

  // A binary file goes where the kit's programs start, unless the user says
  // otherwise.
  const BINARY_AT = 0x4000;

  // Calls the kit with the bytes of a file in its memory.
  function withBytes(bytes, work) {
    const at = kit._malloc(Math.max(bytes.length, 1));
    try {
      kit.HEAPU8.set(bytes, at);
      return work(at, bytes.length);
    } finally {
      kit._free(at);
    }
  }

  const message = () => kit.UTF8ToString(kit._tavro_message());
  const LOADING = 0, SAVING = 1;
  const allowed = (action) => kit._tavro_files_allowed(action) === 1;

  // Loads one program file's bytes; true when it loaded. A binary file asks
  // for its address first.
  async function loadBytes(name, bytes) {
    if (!kit) {
      setStatus('The kit is in use in another tab: ' + name + ' was not loaded.');
      return false;
    }
    if (!allowed(LOADING)) {
      setStatus(message());
      return false;
    }
    const kind = withText(name, (n) => withBytes(bytes, (at, length) => kit._tavro_file_kind(n, at, length)));
    if (kind < 0) {
      setStatus(message());
      return false;
    }
    let address = 0;
    if (kind === 1) {
      address = await askAddress(name);
      if (address === null || !kit)
        return false;
    }
    const ok = withText(name, (n) => withBytes(bytes, (at, length) => kit._tavro_load(n, at, length, kind, address)));
    setStatus(message());
    if (ok) {
      lastLoaded = name;
      showRegisters();
      copyImageIfSaved();
    }
    return ok === 1;
  }

  let lastLoaded = '';  // the name of the program file last loaded

  // Files picked or dropped load in order; the first that does not load ends
  // the rest, its sentence stays in the status line.
  async function loadFiles(files) {
    for (const file of files) {
      let bytes;
      try {
        bytes = new Uint8Array(await file.slice(0, progFileMax() + 1).arrayBuffer());
      } catch (err) {
        setStatus('cannot read ' + file.name + ': ' + err.message);
        return;
      }
      if (!(await loadBytes(file.name, bytes)))
        return;
    }
  }

  $('load-program').addEventListener('click', () => {
    if (!kit)
      return;
    if (!allowed(LOADING)) {
      setStatus(message());
      return;
    }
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
    if (!kit)
      return;
    if (!allowed(SAVING)) {
      setStatus(message());
      return;
    }
    const start = $('save-start'), end = $('save-end'), nameField = $('save-name');
    start.value = hex4(kit._tavro_range_start());
    end.value = hex4(kit._tavro_range_end());
    nameField.value = (lastLoaded ? lastLoaded.replace(/\.[^.]*$/, '') : 'program') + '.hex';
    const ok = await runBox($('range-box'), $('range-problem'), () => {
      const why = addressProblem(start, 'Start address') || addressProblem(end, 'End address');
      if (why)
        return why;
      return parseInt(start.value, 16) > parseInt(end.value, 16)
        ? 'The end address comes before the start address.' : '';
    });
    if (!ok || !kit)
      return;
    let name = nameField.value.trim().replace(/[\\/]/g, '_') || 'program.hex';
    if (!/\.hex$/i.test(name))
      name += '.hex';
    const from = parseInt(start.value, 16), to = parseInt(end.value, 16);
    if (!withText(name, (n) => kit._tavro_save_hex(n, from, to))) {
      setStatus(message());
      return;
    }
    const path = kit.UTF8ToString(kit._tavro_save_path());
    download(kit.FS.readFile(path), name, 'text/plain');
    kit.FS.unlink(path);
    setStatus(message());
  });

  // The examples come with the module, each as its source NAME.asm, whose
  // first line says what it is ("; NAME.asm - what it does"), with the
  // NAME.hex and the listing NAME.lst the build assembled from it.
  const EXAMPLES = '/examples';

  function listExamples() {
    const select = $('example');
    if (select.options.length > 0)
      return;
    const files = kit.FS.analyzePath(EXAMPLES).exists ? kit.FS.readdir(EXAMPLES) : [];
    for (const file of files.filter((f) => f.endsWith('.hex')).sort()) {
      const name = file.slice(0, -'.hex'.length);
      const first = exampleFile(name, '.asm').split('\n', 1)[0];
      const what = /^;\s*\S+\s+-\s+(.+)$/.exec(first);
      const title = what ? what[1].charAt(0).toUpperCase() + what[1].slice(1) : name;
      select.add(new Option(title + ' (' + file + ')', name));
    }
    showListing();
  }

  function exampleFile(name, extension) {
    const file = EXAMPLES + '/' + name + extension;
    return kit.FS.analyzePath(file).exists ? kit.FS.readFile(file, {encoding: 'utf8'}) : '';
  }

  const listing = (name) => exampleFile(name, '.lst');

  function showListing() {
    const name = $('example').value;
    $('listing').textContent = kit && name ? listing(name) : '';
  }

  $('example').addEventListener('change', showListing);
  $('load-example').addEventListener('click', async () => {
    const name = $('example').value;
    if (!kit || !name)
      return;
    if (!(await loadBytes(name + '.hex', kit.FS.readFile(EXAMPLES + '/' + name + '.hex'))) || !kit)
      return;
    const start = kit._tavro_load_start();
    if (start >= 0)
      setStatus(message() + '. Run it with ESC G CR CR ' + hex4(start) + ' CR; its listing says what it does.');
  });

  // The whole memory as the desktop's image file: 65,536 bytes, byte i at
  // address i.
  $('download-image').addEventListener('click', () => {
    if (!kit)
      return;
    const at = kit._tavro_memory();
    download(kit.HEAPU8.slice(at, at + MEMSIZE), 'Tavro.mem', 'application/octet-stream');
  });

  // ---------------------------------------------------------------------

  buildKeypad();
  setKitEnabled(false);

  setInterval(() => {
    if (kit && !running) {
      kit._tavro_tick();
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
    try {
      db = await openStorage();
    } catch (err) {
      storageProblem = 'Memory cannot be kept in this browser (' + err.message +
                       '): it is lost when the page closes.';
    }
    if (!('locks' in navigator) || !tabs) {
      await startKit();
      setStatus('This browser cannot tell whether the kit is open in another tab: two tabs would overwrite ' +
                'each other\'s memory. ' + statusEl.textContent);
      return;
    }
    releaseLock = await takeLock(false);
    if (releaseLock)
      await startKit();
    else
      waitForKit();
  })().catch((err) => setStatus('The kit could not start: ' + err.message));
})();
