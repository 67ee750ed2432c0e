// The page around the machine (bootshow.js, createBootshow): the settings
// from the address, the page's clock and the machine's sleeps, the canvas
// and the end card over it, the keys (a phone's keyboard too), the control
// row, and window.bootshow for tests and for pages that embed this one.
'use strict';
(function () {
  const W = 640, H = 480;
  const $ = (id) => document.getElementById(id);
  // desynchronized: the canvas goes to the screen without waiting for the
  // page's compositing (bench/web-bench: 2.5 points of a core less over the show).
  const canvas = $('canvas'), ctx = canvas.getContext('2d', {alpha: false, desynchronized: true});
  const screenbox = $('screen'), framebox = $('picture'), keybox = $('keys');

  // A page that sets window.bootshow's hooks before this script runs keeps them.
  const preset = window.bootshow || {};
  const api = window.bootshow = {
    status: null,        // null while the program runs, then its exit status
    picture,             // the displayed picture: {pixels, dac}, or null in the text mode
    png,                 // a Promise of that picture as a PNG Blob with the true palette
    onpicture: preset.onpicture || null,  // called (n) for every new picture, retrace n: picture() is it
    onkeys: preset.onkeys || null,        // called (bytes) for every key the page types
    firstpicture: null,  // ms from the start of the page's load to its first picture
  };

  // ---- the page's clock: it stands still while the page is hidden or paused ----

  const stops = {hidden: document.hidden, paused: false};
  let stoppedfor = 0, stoppedat = document.hidden ? performance.now() : null;
  function pageclock() {
    return (stoppedat !== null ? stoppedat : performance.now()) - stoppedfor;
  }
  function stopclock(reason, stop) {
    stops[reason] = stop;
    const now = stops.hidden || stops.paused;
    if (now && stoppedat === null) {
      stoppedat = performance.now();
      if (run) clearTimeout(run.timer);
    } else if (!now && stoppedat !== null) {
      stoppedfor += performance.now() - stoppedat;
      stoppedat = null;
      // A key typed meanwhile waits in the queue: a machine that waits for one wakes to it.
      if (run && run.sleeping && run.sleeping.forkey) wake(run);
      else if (run) arm(run);
    }
  }

  // ---- the machine of this run --------------------------------------------

  // run: {mod, dead, ended, failed, card (shown), carded (its picture drawn), sleeping: {until, forkey, wakeUp},
  //       timer, painting, fit}
  let run = null;

  function arm(r) {
    if (!r.sleeping || r.dead || stoppedat !== null || !isFinite(r.sleeping.until)) return;
    clearTimeout(r.timer);
    r.timer = setTimeout(() => wake(r), Math.max(0, r.sleeping.until - pageclock()));
  }

  function wake(r) {
    clearTimeout(r.timer);
    const s = r.sleeping;
    if (!s || r.dead) return;
    r.sleeping = null;
    try {
      s.wakeUp();
    } catch (e) {
      stopped(r, e);
    }
  }

  document.addEventListener('visibilitychange', () => stopclock('hidden', document.hidden));

  // Pause: the clock stands still and the picture stays; keys typed meanwhile wait.
  function pause(on) {
    if (on && (!run || !run.mod || run.ended)) return;
    stopclock('paused', on);
    $('pause').textContent = on ? 'Resume' : 'Pause';
    $('pause').setAttribute('aria-pressed', String(on));
    $('pause').disabled = !!(run && run.ended);  // an ended run has no clock to stop
    if (run && run.mod && !run.failed) {
      run.mod._web_notepaused(on);
      look();
    }
  }

  function newpicture(r, n) {
    if (r.dead) return;
    if (api.onpicture) api.onpicture(n);
    repaint(r);
  }

  function repaint(r) {
    if (r.painting) return;
    r.painting = true;
    requestAnimationFrame(() => paint(r));
  }

  // The canvas's pixels that changed; once the run has ended, the end card's picture.
  function paint(r) {
    r.painting = false;
    if (r.dead || !r.mod || r.failed) return;
    const m = r.mod;
    let how = 0;
    if (!r.card) how = m._web_paint();
    else if (!r.carded) how = m._web_endcard(), r.carded = true;
    if (how === 2) {
      blank();
    } else if (how === 1) {
      const [left, top, right, bottom] = new Int32Array(m.HEAPU8.buffer, m._web_paintrect(), 4);
      // An ImageData of the changed rows alone: cheaper than the whole picture with a dirty rectangle.
      const width = m._web_width(), rows = bottom - top + 1;
      const rgba = new Uint8ClampedArray(m.HEAPU8.buffer, m._web_rgba() + top * width * 4, rows * width * 4);
      ctx.putImageData(new ImageData(rgba, width, rows), 0, top, left, 0, right - left + 1, rows);
      if (api.firstpicture === null && !r.ended) api.firstpicture = performance.now();
    }
    if (!r.ended) look();
  }

  function blank() {
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
  }

  function picture() {
    if (!run || !run.mod) return null;
    const m = run.mod, p = m._web_pixels(), d = m._web_dac();
    if (!p) return null;
    return {pixels: m.HEAPU8.slice(p, p + W * H), dac: m.HEAPU8.slice(d, d + 768)};
  }
  // The displayed picture's colours as a monitor shows them, R, G, B for each index.
  function palette() {
    const m = run.mod, c = m._web_palette();
    return m.HEAPU8.slice(c, c + 768);
  }

  // ---- the messages over the picture (the machine's side says which, and when) ----

  // A string of the machine's memory, zero-terminated.
  function cstring(m, at) {
    return new TextDecoder().decode(m.HEAPU8.subarray(at, m.HEAPU8.indexOf(0, at)));
  }

  let messagetimer = 0;
  function look() {
    const r = run, box = $('onscreen');
    clearTimeout(messagetimer);
    let text = '';
    if (r && r.mod && !r.failed) {
      const m = r.mod;
      text = cstring(m, m._web_message(performance.now()));
      const next = m._web_messagenext();
      if (isFinite(next)) messagetimer = setTimeout(look, Math.max(0, next - performance.now()) + 1);
    }
    if (box.textContent !== text) box.textContent = text;
    box.hidden = !text;
  }

  // The exit statuses by name, as the machine's side numbers them (web_statuses):
  // they are the same in every machine the page makes, so the first one tells them.
  let statuses = null;
  const endings = {
    done: 'The text mode came back.',
    refused: 'The display adapter was refused.',
    banner: 'The banner was left on the screen (/K2).',
    stopped: 'The key script ran dry and the program waited for a key, or held its screen, for one second.',
  };
  function ending(status) {
    const name = Object.keys(endings).find((name) => statuses[name] === status);
    return name ? endings[name] : '';
  }

  // The end card: the last picture dimmed, how the run ended, and Replay.
  // A program that holds its screen (the closing quotation) has it read
  // first: its card waits for a key or a tap.
  function ended(r, status, held) {
    if (r.dead) return;
    r.ended = true;
    api.status = status;
    Promise.resolve().then(() => pause(false));  // once the machine's stack is away
    $('endtext').textContent = 'The show ended (status ' + status + ')';
    $('enddetail').textContent = held ? 'The closing quotation holds the screen.' : ending(status);
    $('state').textContent = '';
    if (!held) showcard(r);
  }
  function showcard(r) {
    r.card = true;
    $('card').hidden = false;
    repaint(r);
  }

  function stopped(r, what) {
    if (r.dead || r.ended) return;
    r.ended = r.failed = true;
    pause(false);
    say('The virtual PC stopped: ' + what);
    // As a shell reports a program that aborted; a machine that never loaded has no status.
    if (statuses) api.status = statuses.aborted;
  }

  function say(line) {
    const m = $('message');
    m.textContent += (m.textContent ? '\n' : '') + line;
  }

  // The show's option words, each with its box in the control row (its id
  // "opt" and the word without "/"), as the machine's side names them
  // (web_optionwords): null until the first machine is made.
  let optionboxes = null;
  function knowoptions(m) {
    optionboxes = {};
    for (const group of m.ccall('web_optionwords', 'string', [], []).split(' ')) {
      const words = group.split('|');
      for (const word of words) {
        const box = optionboxes[word] = $('opt' + word.slice(1));
        // The words of a group exclude each other: on a command line the last of them wins.
        box.addEventListener('change', () => box.checked &&
          words.forEach((other) => other !== word && (optionboxes[other].checked = false)));
      }
    }
  }

  // The address's parameters in their order, as the command line takes its
  // options: null, or the message of the first one refused. A value longer
  // than the page takes is refused before it reaches the machine, whose
  // stack it goes through; one of another page's parameters is ignored.
  function configure(m) {
    const longest = m._web_longest();
    for (const [name, value] of new URLSearchParams(location.search)) {
      if (name.length > longest) continue;  // no name of the page's is so long
      if (value.length > longest) {
        if (!m.ccall('web_takes', 'number', ['string'], [name])) continue;
        return `${name}: ${value.length} characters, more than the page takes (at most ${longest})`;
      }
      const error = m.ccall('web_set', 'string', ['string', 'string'], [name, value]);
      if (error) return error;
    }
    return null;
  }

  async function start() {
    if (run) {
      run.dead = true;
      clearTimeout(run.timer);
    }
    const r = {mod: null, dead: false, ended: false, failed: false, card: false, carded: false, sleeping: null, timer: 0,
               painting: false, fit: null};
    run = r;
    pause(false);
    api.status = null;
    $('message').textContent = '';
    $('notice').textContent = '';
    $('card').hidden = true;
    $('state').textContent = 'Loading…';
    blank();
    const m = await createBootshow({
      pageclock,
      sleep(until, forkey, wakeUp) {
        r.sleeping = {until, forkey, wakeUp};
        arm(r);
        if (forkey) Promise.resolve().then(look);  // once the machine's stack is away
      },
      picture: (n) => newpicture(r, n),
      end: (status, held) => ended(r, status, held),
      print: (line) => r.dead || say(line),
      printErr: (line) => r.dead || say(line),
      onAbort: (what) => stopped(r, what),
    });
    if (!statuses) statuses = JSON.parse(m.ccall('web_statuses', 'string', [], []));
    if (!optionboxes) knowoptions(m);
    if (r.dead) return;  // restarted while it loaded
    r.mod = m;
    const error = configure(m);
    if (error) {
      say(error);
      $('state').textContent = '';
      r.ended = r.failed = true;
      api.status = statuses.usage;  // the command line's status for a bad option
      return;
    }
    $('notice').textContent = m.ccall('web_warnings', 'string', [], []);
    const read = m.ccall('web_options', 'string', [], []).split(' ');
    for (const word in optionboxes) optionboxes[word].checked = read.includes(word);
    layout();
    $('state').textContent = m._web_virtual() ? 'Virtual time' : '';
    m.ccall('web_run', null, [], [], {async: true});
  }

  // ---- the canvas: placed as every host places the picture, centred on black ----

  // In device pixels: a whole scale (the canvas is the picture's 640 x 480,
  // which the browser repeats exactly), or the largest 4:3 size where a whole
  // scale would leave over a quarter of the height unused (and on a phone,
  // the whole width): then the canvas is that size, drawn sharp by the
  // machine's side as the window draws it, and the browser scales nothing.
  function layout() {
    const r = run, m = r && r.mod;
    if (!m || r.failed) return;
    const dpr = window.devicePixelRatio || 1;
    const at = m._web_place(Math.floor(screenbox.clientWidth * dpr), Math.floor(screenbox.clientHeight * dpr));
    const [x, y, width, height, scale] = new Int32Array(m.HEAPU8.buffer, at, 5);
    Object.assign(framebox.style, {left: x / dpr + 'px', top: y / dpr + 'px', width: width / dpr + 'px',
                                   height: height / dpr + 'px'});
    let fit = scale ? [0, 0] : [width, height];
    if (r.fit && r.fit[0] === fit[0] && r.fit[1] === fit[1]) return;
    if (!m._web_fit(fit[0], fit[1])) fit = [0, 0];  // too large to draw sharp: the browser scales it
    r.fit = fit;
    canvas.width = fit[0] || W;
    canvas.height = fit[1] || H;
    canvas.style.imageRendering = !scale && !fit[0] ? 'auto' : '';
    blank();
    r.carded = false;
    repaint(r);
  }
  new ResizeObserver(layout).observe(screenbox);

  // ---- keys, as in the window ---------------------------------------------

  const bytekeys = {Enter: 13, Backspace: 8, Escape: 27, Tab: 9};
  const namedkeys = {
    ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right', Home: 'Home', End: 'End',
    PageUp: 'PgUp', PageDown: 'PgDn', Insert: 'Ins', Delete: 'Del',
  };
  for (let i = 1; i <= 12; i++) namedkeys['F' + i] = 'F' + i;

  // Puts a key's bytes in the machine's key queue and wakes a machine that waits for one.
  function type(kind, value) {
    const r = run;
    if (r && r.ended && !r.failed && !r.card) showcard(r);
    if (!r || !r.mod || r.dead || r.ended) return;
    const m = r.mod;
    let packed;
    if (kind === 'char') {
      packed = m._web_typechar(value);
    } else if (kind === 'byte') {
      packed = m._web_typebyte(value);
    } else {
      const name = m._web_keyname();
      m.HEAPU8.set([...value].map((c) => c.charCodeAt(0)).concat(0), name);
      packed = m._web_typekey();
    }
    const count = packed >>> 16;
    if (!count) return;
    if (api.onkeys) api.onkeys(count === 2 ? [(packed >> 8) & 255, packed & 255] : [packed & 255]);
    if (r.sleeping && r.sleeping.forkey && !stops.paused) wake(r);
    look();
  }

  document.addEventListener('keydown', (e) => {
    if (e.isComposing || e.keyCode === 229) return;  // an input method's: its text comes through the box
    // The page's own keys, as the window's: Pause (or Alt+P) stops the clock
    // and starts it again, Alt+Enter is full screen and back, and in full
    // screen Escape leaves it (whether or not the browser does) and is no
    // key of the show's.
    const alt = e.altKey && !e.ctrlKey && !e.metaKey;
    let own = true;
    if (e.key === 'Pause' || (alt && e.code === 'KeyP')) pause(!stops.paused);
    else if (alt && e.key === 'Enter') fullscreen();
    else if (e.key === 'Escape' && document.fullscreenElement) document.exitFullscreen();
    else own = false;
    if (own) {
      e.preventDefault();
      return;
    }
    const onbutton = e.target !== keybox && e.target.closest && e.target.closest('#bar, #card');
    if (onbutton && (e.key === 'Enter' || e.key === ' ' || e.key === 'Tab')) return;
    if (e.key in bytekeys && !e.altKey && !e.metaKey) type('byte', bytekeys[e.key]);
    else if (e.key in namedkeys && !e.altKey && !e.metaKey) type('key', namedkeys[e.key]);
    else if (e.ctrlKey && !e.altKey && !e.metaKey && /^[a-z]$/i.test(e.key))
      type('byte', e.key.toLowerCase().charCodeAt(0) - 96);
    else if (e.target !== keybox && !e.ctrlKey && !e.altKey && !e.metaKey && [...e.key].length === 1)
      type('char', e.key.codePointAt(0));  // typed while the keyboard's box had no focus
    else return;
    e.preventDefault();
  });

  // Text arrives in the box: from an input method, and from a phone's
  // keyboard, which sends no usable keydown (not even for Backspace and
  // Enter) and composes words. The box holds one space before the caret, so
  // that a Backspace has something to delete: whatever the keyboard did to
  // the box is read back from its value once a composition is done. Text
  // added is typed (a line break as Enter), and each character deleted
  // before the caret is a Backspace; the box then holds its space again.
  const boxstart = ' ';
  function emptybox() {
    keybox.value = boxstart;
    keybox.setSelectionRange(boxstart.length, boxstart.length);
  }
  function takebox() {
    const now = [...keybox.value], was = [...boxstart];
    let same = 0;
    while (same < now.length && same < was.length && now[same] === was[same]) same++;
    for (let i = same; i < was.length; i++) type('byte', 8);
    for (const ch of now.slice(same)) {
      if (ch === '\n' || ch === '\r') type('byte', 13);
      else type('char', ch.codePointAt(0));
    }
    emptybox();
  }
  keybox.addEventListener('input', (e) => {
    if (!e.isComposing) takebox();
  });
  keybox.addEventListener('compositionend', takebox);
  keybox.addEventListener('focus', () => keybox.value === boxstart || emptybox());
  emptybox();

  // Touch screens have no keys until their keyboard is asked for: the
  // Keyboard button focuses the box, which opens it. Until then a tap on a
  // control must not focus the box (that would open the keyboard too).
  const touchscreen = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  let keyboard = false;  // the phone's keyboard was asked for
  $('keyboard').hidden = !touchscreen;
  $('keyboard').addEventListener('click', () => {
    keyboard = !(keyboard && document.activeElement === keybox);
    $('keyboard').setAttribute('aria-pressed', String(keyboard));
    if (keyboard) keybox.focus({preventScroll: true});
    else keybox.blur();
  });
  // The keys go to the show: to the box, or, on a touch screen without its
  // keyboard, to the page (a control left focused would take Space).
  function keystoshow() {
    if (!touchscreen || keyboard) keybox.focus({preventScroll: true});
    else if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
  }

  // A tap or a click on the picture is the space key.
  canvas.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    if (e.pointerType !== 'touch') keybox.focus({preventScroll: true});
    type('char', 32);
  });
  screenbox.addEventListener('mousedown', (e) => {
    if (e.target.closest('#card')) return;
    e.preventDefault();
    keystoshow();
  });

  // ---- the control row ------------------------------------------------------

  // Whatever control was used, the keys go to the show again (Space would
  // untick the box it left focused).
  $('bar').addEventListener('click', (e) => e.target.id === 'keyboard' || keystoshow());
  $('card').addEventListener('click', keystoshow);

  // The address with the row's options for opts (before the first machine
  // has named its words, the address as it is).
  function rowaddress() {
    const url = new URL(location.href);
    if (optionboxes) {
      const words = Object.keys(optionboxes).filter((word) => optionboxes[word].checked);
      if (words.length) url.searchParams.set('opts', words.join(' '));
      else url.searchParams.delete('opts');
    }
    url.hash = '';
    return url;
  }

  // Restart takes the options of the row, and the address says them too.
  $('restart').addEventListener('click', () => {
    const url = rowaddress();
    history.replaceState(null, '', url.pathname + url.search);
    start();
  });
  $('replay').addEventListener('click', start);
  $('pause').addEventListener('click', () => pause(!stops.paused));
  function fullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (screenbox.requestFullscreen) screenbox.requestFullscreen().catch((e) => say('No full screen: ' + e.message));
  }
  $('fullscreen').addEventListener('click', fullscreen);
  document.addEventListener('fullscreenchange', () => {
    if (!run || !run.mod || run.failed) return;
    run.mod._web_notefullscreen(performance.now(), document.fullscreenElement === screenbox);
    look();
  });

  // The pictures saved are numbered from 0001 as the window numbers its
  // files, on through the replays (the machine's side names them).
  let saves = 0;
  $('save').addEventListener('click', async () => {
    const r = run, blob = await png();
    if (!blob) {
      say('No picture to save: the display is in the text mode.');
      return;
    }
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = cstring(r.mod, r.mod._web_notesaved(performance.now(), ++saves));
    look();
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  });

  // Copy link: the address of the row's settings, for the clipboard; where
  // the browser lets no page write there, the link is shown to copy by hand.
  let copiedtimer = 0;
  $('copylink').addEventListener('click', async () => {
    const link = rowaddress().href, button = $('copylink');
    try {
      await navigator.clipboard.writeText(link);
    } catch (e) {
      say('The link (the browser let the page copy nothing): ' + link);
      return;
    }
    button.textContent = 'Link copied';
    clearTimeout(copiedtimer);
    copiedtimer = setTimeout(() => (button.textContent = 'Copy link'), 2000);
  });

  // ---- Save picture: an 8-bit indexed PNG, the DAC as its palette ----------
  // Written here because nothing at hand writes one: a canvas's toBlob makes
  // only RGBA PNGs, the browser's CompressionStream gives the deflate stream
  // (used where there is one) but no PNG around it, and the WebAssembly side
  // has no zlib or libpng (emscripten's ports are downloaded, not installed).
  // So the chunks, their CRC-32 and, for a browser without
  // CompressionStream, stored deflate blocks with their Adler-32 are ours.

  const crctable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c;
  });
  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (const b of bytes) c = crctable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }

  // A zlib stream: the browser's compressor, or stored blocks where it has none.
  async function zlib(data) {
    if (typeof CompressionStream === 'function') {
      const stream = new Blob([data]).stream().pipeThrough(new CompressionStream('deflate'));
      return new Uint8Array(await new Response(stream).arrayBuffer());
    }
    const blocks = Math.ceil(data.length / 65535), out = new Uint8Array(2 + data.length + 5 * blocks + 4);
    out.set([0x78, 0x01]);
    let at = 2, a = 1, b = 0;
    for (let i = 0; i < data.length; i += 65535) {
      const n = Math.min(65535, data.length - i);
      out.set([i + n === data.length ? 1 : 0, n & 255, n >> 8, ~n & 255, (~n >> 8) & 255], at);
      out.set(data.subarray(i, i + n), at + 5);
      at += 5 + n;
    }
    for (const v of data) {
      a = (a + v) % 65521;
      b = (b + a) % 65521;
    }
    new DataView(out.buffer).setUint32(at, ((b << 16) | a) >>> 0);
    return out;
  }

  function chunk(type, data) {
    const out = new Uint8Array(12 + data.length), view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
    return out;
  }

  async function png() {
    const p = picture();
    if (!p) return null;
    const header = new Uint8Array(13), view = new DataView(header.buffer);
    view.setUint32(0, W);
    view.setUint32(4, H);
    header.set([8, 3, 0, 0, 0], 8);  // 8 bits, indexed, deflate, no filter choice, no interlace
    const colours = palette();
    const rows = new Uint8Array(H * (W + 1));
    for (let y = 0; y < H; y++) rows.set(p.pixels.subarray(y * W, (y + 1) * W), y * (W + 1) + 1);
    const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
    return new Blob([signature, chunk('IHDR', header), chunk('PLTE', colours), chunk('IDAT', await zlib(rows)),
      chunk('IEND', new Uint8Array(0))], {type: 'image/png'});
  }

  keystoshow();
  start();
})();
