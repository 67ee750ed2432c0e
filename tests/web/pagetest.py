"""What the page tests and the page benchmark share: a web server on
127.0.0.1, Debian's headless Chromium driven through chromedriver, the
native program's runs and their PNG frames.

The build folder comes from BOOTSHOW_BUILD (default: build)."""

import base64
import contextlib
import fractions
import functools
import hashlib
import http.server
import json
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import urllib.parse
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

BUILD = os.path.abspath(os.environ.get('BOOTSHOW_BUILD', 'build'))
PAGE = os.path.join(BUILD, 'web')
BOOTSHOW = os.path.join(BUILD, 'bootshow')
CHROMIUM = os.environ.get('BOOTSHOW_CHROMIUM', '/usr/bin/chromium')
CHROMEDRIVER = os.environ.get('BOOTSHOW_CHROMEDRIVER', '/usr/bin/chromedriver')
WIDTH, HEIGHT = 640, 480


def password():
    """The author password, from the build folder's CMakeCache.txt, its only copy."""
    with open(os.path.join(BUILD, 'CMakeCache.txt'), 'rb') as f:
        for line in f:
            if line.startswith(b'BOOTSHOW_AUTHOR_PASSWORD:STRING='):
                return line.rstrip(b'\r\n').split(b'=', 1)[1]
    raise AssertionError('no author password in ' + os.path.join(BUILD, 'CMakeCache.txt'))


def scriptbytes(data):
    """Bytes as key script text: every byte as \\xHH, whatever it is."""
    return ''.join('\\x%02x' % b for b in data)


# ---- the server -------------------------------------------------------------

class Server:
    """Serves the page at / and other folders under names of their own
    (/ref/NAME/...), on 127.0.0.1 at a free port, until closed."""

    def __init__(self, root=PAGE):
        self.mounts = {}
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def translate_path(self, path):
                path = urllib.parse.unquote(urllib.parse.urlsplit(path).path)
                for name, folder in server.mounts.items():
                    if path.startswith('/' + name + '/'):
                        return os.path.join(folder, os.path.normpath(path[len(name) + 2:]).lstrip('./'))
                return os.path.join(root, os.path.normpath(path).lstrip('/'))

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def mount(self, name, folder):
        self.mounts[name] = folder

    def url(self, path='index.html', **params):
        query = urllib.parse.urlencode(params, quote_via=urllib.parse.quote)
        return 'http://127.0.0.1:%d/%s%s' % (self.httpd.server_address[1], path, '?' + query if query else '')

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# ---- the browser ------------------------------------------------------------

def chromium_arguments(profile, width, height):
    args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync', '--force-color-profile=srgb',
            '--hide-scrollbars', '--window-size=%d,%d' % (width, height), '--user-data-dir=' + profile]
    if os.geteuid() == 0:
        args.append('--no-sandbox')  # Chromium's sandbox refuses to run as root
    return args


class Browser:
    """A fresh headless Chromium with a profile of its own, driven by chromedriver."""

    def __init__(self, width=900, height=720):
        self.profile = tempfile.mkdtemp(prefix='bootshow-chromium-')
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for a in chromium_arguments(self.profile, width, height):
            options.add_argument(a)
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        self.service = Service(CHROMEDRIVER)
        self.driver = webdriver.Chrome(service=self.service, options=options)
        self.driver.set_script_timeout(120)

    def prepare(self, script):
        """Runs script in every page before the page's own scripts."""
        self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': script})

    def open(self, url):
        self.driver.get(url)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait(self, script, timeout, what, *args, interval=0.05):
        """Polls script until it gives a true value; that value."""
        end = time.monotonic() + timeout
        while True:
            value = self.js(script, *args)
            if value:
                return value
            if time.monotonic() > end:
                raise AssertionError('timed out after %g s waiting for %s' % (timeout, what))
            time.sleep(interval)

    def status(self):
        return self.js('return window.bootshow && bootshow.status')

    def text(self, element_id):
        return self.js('return document.getElementById(arguments[0]).textContent', element_id)

    def log(self):
        return [e['message'] for e in self.driver.get_log('browser')]

    def close(self):
        with contextlib.suppress(Exception):
            self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)


# ---- pictures ---------------------------------------------------------------

def readframe(path):
    """A PNG as the native program writes it (8-bit indexed, no filter): its
    palette indices, and the DAC levels its palette holds."""
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    at, idat, palette = 8, b'', b''
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            assert struct.unpack('>IIBBBBB', body) == (WIDTH, HEIGHT, 8, 3, 0, 0, 0), path
        elif kind == b'PLTE':
            palette = body
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    rows = [raw[y * (WIDTH + 1):(y + 1) * (WIDTH + 1)] for y in range(HEIGHT)]
    assert all(r[0] == 0 for r in rows), path + ': a filtered row'
    dac = bytes(v >> 2 for v in palette.ljust(768, b'\0'))
    return b''.join(r[1:] for r in rows), dac


def pictureid(pixels, dac):
    """The SHA-1 of a picture's indices and DAC levels, as the page's tests compute it too."""
    return hashlib.sha1(pixels + dac).hexdigest()


class NativeRun:
    """The native program headless, with --frames into a folder of its own."""

    def __init__(self, opts='', keys='', extra=()):
        self.dir = tempfile.mkdtemp(prefix='bootshow-frames-')
        args = [BOOTSHOW, '--headless', '--frames=' + self.dir] + list(extra)
        if keys:
            args.append('--keys=' + keys)
        args += opts.split()
        done = subprocess.run(args, capture_output=True, text=True, timeout=120)
        self.status, self.stderr = done.returncode, done.stderr
        self.names = sorted(f for f in os.listdir(self.dir) if f.endswith('.png'))

    def together(self):
        """The frames' palette indices and DAC levels in one file (frames.raw in the folder)."""
        with open(os.path.join(self.dir, 'frames.raw'), 'wb') as out:
            for i in range(len(self.names)):
                pixels, dac = self.frame(i)
                out.write(pixels + dac)

    def compare(self, browser, mount):
        """The page's pictures against these frames (COMPARE), the folder served at /mount/."""
        self.together()
        return browser.driver.execute_async_script(COMPARE, '/%s/frames.raw' % mount, self.retraces())

    def retraces(self):
        return [int(n[:-4]) for n in self.names]

    def frame(self, i):
        return readframe(os.path.join(self.dir, self.names[i]))

    def ids(self):
        return [pictureid(*self.frame(i)) for i in range(len(self.names))]

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def native_error(option):
    """What the command line says of a bad option, without the program's name."""
    done = subprocess.run([BOOTSHOW, '--headless', option], capture_output=True, text=True, timeout=60)
    assert done.returncode == 64, (option, done.returncode, done.stderr)
    return done.stderr.strip().removeprefix('bootshow: ')


def rgb(png, scale=1):
    """A PNG (a screenshot, a frame) as raw RGB bytes, scaled up by scale with
    whole pixels; and its size."""
    with tempfile.NamedTemporaryFile(suffix='.png') as f:
        f.write(png)
        f.flush()
        size = subprocess.run(['convert', f.name, '-format', '%w %h', 'info:'], capture_output=True, text=True,
                              check=True).stdout.split()
        resize = ['-filter', 'point', '-resize', '%d%%' % (100 * scale)] if scale != 1 else []
        data = subprocess.run(['convert', f.name] + resize + ['-depth', '8', 'rgb:-'], capture_output=True,
                              check=True).stdout
    return data, int(size[0]) * scale, int(size[1]) * scale


def colours(pixels, dac, level=256):
    """A picture's RGB bytes as a monitor shows its DAC levels (v as (v << 2) | (v >> 4)),
    each byte scaled to level 256ths (rounded down) as the end card dims it."""
    lut = [bytes(((((v << 2) | (v >> 4)) * level) >> 8) for v in dac[3 * i:3 * i + 3]) for i in range(256)]
    return b''.join(lut[p] for p in pixels)


def sharp(rgb, width, height):
    """The 640 x 480 RGB bytes fitted to width x height by the sharp rule:
    every pixel repeated k = ceil(size / 640 or 480) times along each axis,
    then sampled at each result pixel's centre between two of those copies,
    the weight of the second in 256ths (rounded half up); the blend of each
    byte, x (256 - w) + y w over 256, rounded down, across then down."""
    def axis(n, d):
        k = -(-d // n)
        taps = []
        for i in range(d):
            at = max(fractions.Fraction((2 * i + 1) * n * k, 2 * d) - fractions.Fraction(1, 2), 0)
            copy = at.numerator // at.denominator
            weight = int((at - copy) * 256 + fractions.Fraction(1, 2))
            a, b = copy // k, min(copy + 1, n * k - 1) // k
            if weight == 256:
                a, weight = b, 0
            taps.append((a, b if weight else a, weight))
        return taps
    cols, rows = axis(WIDTH, width), axis(HEIGHT, height)

    def across(y):
        """Picture row y fitted along x."""
        line = rgb[y * WIDTH * 3:(y + 1) * WIDTH * 3]
        return bytes(((line[3 * ca + c] * (256 - cw) + line[3 * cb + c] * cw) >> 8)
                     for ca, cb, cw in cols for c in range(3))
    out, fitted = bytearray(), {}
    for a, b, w in rows:
        top = fitted.setdefault(a, across(a))
        if not w:
            out += top
        else:
            below = fitted.setdefault(b, across(b))
            out += bytes((x * (256 - w) + y * w) >> 8 for x, y in zip(top, below))
    return bytes(out)


# The canvas's pixels as RGB bytes (base64), its width and height.
CANVAS_PIXELS = r'''
const c = document.getElementById('canvas'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
const rgb = new Uint8Array(c.width * c.height * 3);
for (let i = 0, k = 0; i < d.length; i += 4) { rgb[k++] = d[i]; rgb[k++] = d[i + 1]; rgb[k++] = d[i + 2]; }
let s = '';
for (let i = 0; i < rgb.length; i += 32768) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 32768));
return [btoa(s), c.width, c.height];
'''


def canvaspixels(browser):
    """The canvas's pixels as the page drew them: RGB bytes, width, height."""
    data, width, height = browser.js(CANVAS_PIXELS)
    return base64.b64decode(data), width, height


def tap(browser, element_id):
    """A finger's tap at the middle of an element (Chromium's touch emulation must be on)."""
    x, y = browser.js('''const r = document.getElementById(arguments[0]).getBoundingClientRect();
                         return [r.left + r.width / 2, r.top + r.height / 2];''', element_id)
    browser.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [{'x': x, 'y': y}]})
    browser.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})


# The page side of the tests: every picture the page makes, with its SHA-1.
RECORDER = r'''
window.__pictures = [];
window.__ids = [];
window.__times = [];
window.__keys = [];
window.bootshow = {
  onpicture(n) {
    const p = bootshow.picture();
    window.__pictures.push([n, p]);
    window.__times.push(performance.now());
    const i = window.__ids.length;
    window.__ids.push(null);
    if (!p) { window.__ids[i] = [n, null]; return; }
    const both = new Uint8Array(p.pixels.length + p.dac.length);
    both.set(p.pixels);
    both.set(p.dac, p.pixels.length);
    crypto.subtle.digest('SHA-1', both).then((d) => {
      window.__ids[i] = [n, [...new Uint8Array(d)].map((b) => b.toString(16).padStart(2, '0')).join('')];
    });
  },
  onkeys(bytes) { window.__keys.push(bytes); },
};
'''

# Compares the page's pictures with the native frames, byte for byte: the
# frames come in one file of their palette indices and DAC levels, frame
# after frame (NativeRun.together), with their retrace numbers.
COMPARE = r'''
const [url, retraces, done] = arguments;
const size = 640 * 480 + 768;
(async () => {
  const pictures = window.__pictures.filter(([n, p]) => p);
  const out = {pictures: pictures.length, frames: retraces.length, compared: 0, fault: null};
  try {
    const all = new Uint8Array(await (await fetch(url)).arrayBuffer());
    if (all.length !== size * retraces.length) throw new Error(`${all.length} bytes of frames`);
    for (let i = 0; i < Math.min(pictures.length, retraces.length); i++) {
      const [n, p] = pictures[i], want = retraces[i];
      if (n !== want) { out.fault = `picture ${i}: retrace ${n} in the page, ${want} in the frames`; break; }
      const f = all.subarray(i * size, (i + 1) * size), pixels = f.subarray(0, 640 * 480), dac = f.subarray(640 * 480);
      // Four bytes a step first: the pictures are the same nearly always.
      const a = new Uint32Array(p.pixels.buffer, p.pixels.byteOffset, 640 * 120);
      const b = new Uint32Array(all.buffer, i * size, 640 * 120);
      let same = true;
      for (let k = 0; k < a.length && same; k++) same = a[k] === b[k];
      for (let k = 0; k < 768 && same; k++) same = p.dac[k] === dac[k];
      if (!same) {
        let differ = 0, first = -1, levels = 0;
        for (let k = 0; k < pixels.length; k++) if (pixels[k] !== p.pixels[k]) { differ++; if (first < 0) first = k; }
        for (let k = 0; k < 768; k++) if (dac[k] !== p.dac[k]) levels++;
        out.fault = `retrace ${n}: ${differ} pixels differ` + (first >= 0 ? ` (the first at ${first % 640}, ` +
          `${Math.floor(first / 640)}: ${p.pixels[first]} in the page, ${pixels[first]} in the frame)` : '') +
          `, ${levels} DAC levels differ`;
        break;
      }
      out.compared++;
    }
  } catch (e) {
    out.fault = String(e);
  }
  done(out);
})();
'''
