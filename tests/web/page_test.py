"""The page in Debian's headless Chromium, served from 127.0.0.1, against
the native headless program.

  BOOTSHOW_BUILD=build /usr/bin/python3 tests/web/page_test.py [TestCase...]
"""

import base64
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pagetest  # noqa: E402
from pagetest import Browser, NativeRun, Server  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402


class PageCase(unittest.TestCase):
    """One browser and one server for the tests of a class; every test loads a page of its own."""
    width, height = 900, 720

    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.browser = Browser(cls.width, cls.height)
        cls.browser.prepare(pagetest.RECORDER)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()

    def setUp(self):
        self.server.mounts.clear()

    def load(self, **params):
        self.browser.open(self.server.url(**params))
        self.browser.wait('return !!(window.createBootshow && window.bootshow && bootshow.picture)', 30, 'the page')

    def until_status(self, timeout=60):
        return self.browser.wait('return bootshow.status !== null', timeout, 'the run to end') and \
            self.browser.status()

    def seen(self, picture, timeout, what):
        """Waits until the page has shown the picture with this SHA-1."""
        return self.browser.wait('return window.__ids.some((e) => e && e[1] === arguments[0])', timeout, what,
                                 picture)

    def painted(self):
        """Waits for the browser's next two animation frames: the canvas shows what the page had."""
        self.browser.driver.execute_async_script(
            'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));')

    def onscreen(self):
        """The message over the picture, None when none shows."""
        return self.browser.js("const m = document.getElementById('onscreen'); return m.hidden ? null : m.textContent")


# ---- every picture, in virtual time -------------------------------------------

def plain_keys():
    return '600: '


class VirtualPictures(PageCase):
    """In virtual time the page makes every picture of the native headless
    run, at the same retraces, byte for byte in palette indices and DAC."""

    def compare(self, opts, keys, status):
        native = NativeRun(opts, keys)
        self.addCleanup(native.close)
        self.assertEqual(native.status, status, native.stderr)
        self.server.mount('ref', native.dir)
        self.load(clock='virtual', opts=opts, keys=keys)
        self.assertEqual(self.until_status(), status)
        out = native.compare(self.browser, 'ref')
        self.assertIsNone(out['fault'], out)
        self.assertEqual(out['pictures'], out['frames'], out)
        self.assertGreater(out['compared'], 300)
        return native

    def test_no_options(self):
        self.compare('', plain_keys(), 0)
        # The text mode came back at the end: the page shows no picture.
        self.assertIsNone(self.browser.js('return window.__pictures.at(-1)[1]'))
        self.assertIsNone(self.browser.js('return bootshow.picture()'))

    def test_red_and_blue_swapped(self):
        self.compare('/B', plain_keys(), 0)

    def test_start_screen(self):
        self.compare('/W', '10: ;700: ', 0)

    def test_author_sequence_with_the_password(self):
        keys = '600: ;700:{F1};1000:x\\b%s\\r' % pagetest.scriptbytes(pagetest.password())
        self.compare('/P', keys, 3)
        # The closing quotation held its screen until the watchdog of virtual time ended the run.
        self.assertEqual(self.browser.text('endtext'), 'The show ended (status 3)')


# ---- keys and pictures in real time --------------------------------------------

class RealTime(PageCase):
    width, height = 1400, 1300  # room for the picture at scale 2

    def screenshot_equals(self, native, i, what):
        self.painted()
        shot = self.browser.driver.find_element('id', 'canvas').screenshot_as_png
        got, w, h = pagetest.rgb(shot)
        with open(os.path.join(native.dir, native.names[i]), 'rb') as f:
            want, ww, wh = pagetest.rgb(f.read(), scale=2)
        self.assertEqual((w, h), (ww, wh), what)
        if got != want:
            with open(os.path.join(native.dir, 'screenshot.png'), 'wb') as f:
                f.write(shot)
            differ = sum(1 for k in range(0, len(want), 3) if got[k:k + 3] != want[k:k + 3])
            self.fail('%s: %d of %d screen pixels differ from the native picture at scale 2' %
                      (what, differ, w * h))

    def test_keys_reach_the_program_and_the_canvas_shows_the_native_pictures(self):
        pw = pagetest.password()
        # The native run of the same keys, late enough that every stage waits for its key.
        native = NativeRun('/W /P', '10: ;700: ;800:{F1};1200:x\\b%s\\r' % pagetest.scriptbytes(pw))
        self.addCleanup(native.close)
        self.assertEqual(native.status, 3, native.stderr)
        ids, n = native.ids(), native.retraces()
        start = max(i for i in range(len(n)) if n[i] < 10)    # the start screen, waiting for its key
        banner = max(i for i in range(len(n)) if n[i] < 700)  # the banner, waiting for the final key
        # The picture that waits for the next key: the first one after a key that comes again before it.
        def waiting(after, before, besides=()):
            stage = [i for i in range(len(n)) if after < n[i] < before]
            return next(i for k, i in enumerate(stage) if ids[i] not in besides and ids[i] in
                        [ids[j] for j in stage[k + 1:]])
        blink = waiting(700, 800)
        # F1 is 0 first, which the blinking takes for no key: its pictures come once more before the password line.
        prompt = waiting(800, 1200, besides={ids[i] for i in range(len(n)) if 700 < n[i] < 800})
        closing = len(n) - 1

        self.load(opts='/W /P', scale='2')
        self.seen(ids[start], 30, 'the start screen')
        self.screenshot_equals(native, start, 'the start screen')
        keys = ActionChains(self.browser.driver)
        keys.send_keys(' ').perform()
        self.seen(ids[banner], 60, 'the banner after the start screen ended with the space key')
        self.screenshot_equals(native, banner, 'the banner')
        time.sleep(0.3)  # the final wait's flush is done; a tap on the picture is the space key
        self.browser.driver.find_element('id', 'canvas').click()
        self.seen(ids[blink], 30, 'the author prompt after a tap on the canvas')
        keys.send_keys(Keys.F1).perform()
        self.seen(ids[prompt], 30, 'the password line after F1')
        keys.send_keys('x', Keys.BACKSPACE, pw.decode('latin-1'), Keys.ENTER).perform()
        self.assertEqual(self.until_status(60), 3)
        self.assertIn('The closing quotation holds the screen.', self.browser.text('enddetail'))
        self.seen(ids[closing], 10, 'the closing quotation')
        self.screenshot_equals(native, closing, 'the closing quotation')
        self.assertEqual(self.browser.js('return bootshow.status'), 3)
        # The quotation is read first: the end card comes with the next key.
        self.assertFalse(self.browser.driver.find_element('id', 'card').is_displayed())
        keys.send_keys(' ').perform()
        self.browser.wait("return !document.getElementById('card').hidden", 5, 'the end card')

    def test_a_hidden_page_stops_the_clock(self):
        self.load(scale='1')
        self.browser.wait('return window.__ids.length > 20', 30, 'the emblem to run')
        self.browser.js('''
            Object.defineProperty(document, 'hidden', {value: true, configurable: true});
            document.dispatchEvent(new Event('visibilitychange'));
            window.__hiddenat = window.__pictures.at(-1)[0];''')
        time.sleep(1.5)
        during = self.browser.js('return window.__pictures.at(-1)[0]')
        self.browser.js('''
            delete document.hidden;
            document.dispatchEvent(new Event('visibilitychange'));''')
        self.browser.wait('return window.__pictures.at(-1)[0] > window.__hiddenat + 5', 30, 'the show to go on')
        numbers = [p[0] for p in self.browser.js('return window.__pictures.map((p) => [p[0]])')]
        hidden = self.browser.js('return window.__hiddenat')
        self.assertLessEqual(during - hidden, 2, 'the machine ran on while the page was hidden')
        after = next(x for x in numbers if x > during)
        self.assertLessEqual(after - during, 3, 'the clock jumped ahead by the time the page was hidden')


# ---- the address and the keys ---------------------------------------------------

class Address(PageCase):
    def test_bad_parameters_show_the_command_lines_message_and_play_nothing(self):
        cases = [
            ({'refresh': '0'}, pagetest.native_error('--refresh=0')),
            ({'refresh': 'fast'}, pagetest.native_error('--refresh=fast')),
            ({'scale': '17'}, pagetest.native_error('--scale=17')),
            ({'adapter': 'vbe=maybe'}, pagetest.native_error('--adapter=vbe=maybe')),
            ({'adapter': 'colour=on'}, pagetest.native_error('--adapter=colour=on')),
            ({'keys': '5:a;3:b'}, pagetest.native_error('--keys=5:a;3:b')),
            ({'keys': '1:{F13}'}, pagetest.native_error('--keys=1:{F13}')),
            ({'clock': 'fast'}, "clock: 'fast' is neither virtual nor real"),
        ]
        for params, message in cases:
            with self.subTest(params=params):
                self.load(**params)
                self.assertEqual(self.until_status(10), 64)
                self.assertEqual(self.browser.text('message'), message)
                time.sleep(0.1)
                self.assertIsNone(self.browser.js('return bootshow.picture()'))
                self.assertEqual(self.browser.js('return window.__pictures.length'), 0)

    def test_a_value_longer_than_the_page_takes_is_refused_in_one_line(self):
        # 1.31 million characters ran the machine's stack out: "memory access
        # out of bounds", the page left at "Loading…", no status. Such an
        # address is longer than the test server takes: the page's address
        # is changed in place, as a file:// page would have it, and replayed.
        def replay(query):
            self.browser.js("history.replaceState(null, '', location.pathname + '?' + arguments[0]);"
                            "document.getElementById('replay').click();", query)
            return self.until_status(30)
        self.load(opts='/K2', clock='virtual')
        self.assertEqual(self.until_status(), 2)
        self.assertEqual(replay('keys=1:' + 'a' * 1310000), 64)
        self.assertEqual(self.browser.text('message'),
                         'keys: 1310002 characters, more than the page takes (at most 65536)')
        # The longest it takes is taken, and another page's long parameter is ignored.
        self.assertEqual(replay('opts=/K2&clock=virtual&keys=1:' + '%20' * 65534 + '&other=' + 'x' * 1310000), 2)
        self.assertEqual(self.browser.text('message'), '')

    def test_ignored_show_words_get_the_command_lines_warnings_in_one_line(self):
        words = ['/x', '/BW', '/K3']
        done = subprocess.run([pagetest.BOOTSHOW, '--headless', '--keys=600: '] + words, capture_output=True,
                              text=True, timeout=60)
        warnings = [line.removeprefix('bootshow: ') for line in done.stderr.splitlines()]
        self.assertEqual(len(warnings), 3, done.stderr)
        self.load(clock='virtual', keys='600: ', opts=' '.join(words))
        self.assertEqual(self.until_status(), 0)
        self.assertEqual(self.browser.text('notice'), '; '.join(warnings))
        self.assertTrue(self.browser.js("return document.getElementById('optB').checked"), '/BW is /B')
        self.load(clock='virtual', keys='600: ', opts='/B')
        self.assertEqual(self.until_status(), 0)
        self.assertEqual(self.browser.text('notice'), '')
        self.assertFalse(self.browser.driver.find_element('id', 'notice').is_displayed())

    def test_a_refused_adapter_shows_the_systems_message(self):
        native = NativeRun('', '', ['--adapter=mode101=off'])
        self.addCleanup(native.close)
        self.load(adapter='mode101=off', clock='virtual')
        self.assertEqual(self.until_status(), native.status)
        self.assertEqual(self.browser.text('message'), native.stderr.strip())
        self.assertEqual(self.browser.text('enddetail'), 'The display adapter was refused.')

    def test_a_refresh_rate_as_on_the_command_line(self):
        # 70 Hz: every picture at the retrace of the native run at 70 Hz.
        native = NativeRun('/K1', '', ['--refresh=70'])
        self.addCleanup(native.close)
        self.server.mount('ref', native.dir)
        self.load(clock='virtual', refresh='70', opts='/K1')
        self.assertEqual(self.until_status(), native.status)
        out = native.compare(self.browser, 'ref')
        self.assertIsNone(out['fault'], out)
        self.assertEqual(out['pictures'], out['frames'])


class KeyBytes(PageCase):
    """Keys as in the window: each browser key gives the bytes the window gives."""

    def typed(self, count):
        """The keys typed since __keys was emptied, once there are count of them (and a moment for more)."""
        self.browser.wait('return window.__keys.length >= arguments[0]', 5, '%d keys' % count, count)
        time.sleep(0.1)
        return self.browser.js('return window.__keys')

    def test_each_key_gives_the_windows_bytes(self):
        self.load(opts='/W')
        self.browser.wait('return bootshow.firstpicture !== null', 30, 'the start screen')
        cases = [
            ([Keys.ENTER], [[13]]),
            ([Keys.BACKSPACE], [[8]]),
            ([Keys.ESCAPE], [[27]]),
            ([Keys.TAB], [[9]]),
            ([Keys.F1], [[0, 0x3B]]),
            ([Keys.F12], [[0, 0x86]]),
            ([Keys.UP], [[0, 0x48]]),
            ([Keys.LEFT], [[0, 0x4B]]),
            ([Keys.HOME], [[0, 0x47]]),
            ([Keys.PAGE_DOWN], [[0, 0x51]]),
            ([Keys.INSERT], [[0, 0x52]]),
            ([Keys.DELETE], [[0, 0x53]]),
            (['a', 'Z', ' ', '~'], [[0x61], [0x5A], [0x20], [0x7E]]),
        ]
        chains = ActionChains(self.browser.driver)
        for keys, want in cases:
            with self.subTest(keys=keys):
                self.browser.js('window.__keys = []')
                chains.reset_actions()
                chains.send_keys(*keys).perform()
                self.assertEqual(self.typed(len(want)), want)
        for letter, code in (('a', 1), ('c', 3), ('z', 26)):
            with self.subTest(ctrl=letter):
                self.browser.js('window.__keys = []')
                chains.reset_actions()
                chains.key_down(Keys.CONTROL).send_keys(letter).key_up(Keys.CONTROL).perform()
                self.assertEqual(self.typed(1), [[code]])
        # Text as an input method commits it: Shift-JIS, one or two bytes a character, none without a code.
        self.browser.js('window.__keys = []')
        self.browser.driver.execute_cdp_cmd('Input.insertText', {'text': '日ｱé本'})
        self.assertEqual(self.typed(3), [[0x93, 0xFA], [0xB1], [0x96, 0x7B]])
        # A tap on the picture is the space key.
        self.browser.js('window.__keys = []')
        self.browser.driver.find_element('id', 'canvas').click()
        self.assertEqual(self.typed(1), [[32]])


# ---- the control row and the page's files ---------------------------------------

class Controls(PageCase):
    def test_restart_takes_the_rows_options_and_replay_runs_again(self):
        self.load(clock='virtual', keys='600: ')
        self.assertEqual(self.until_status(), 0)
        self.browser.driver.find_element('id', 'optK2').click()
        self.browser.driver.find_element('id', 'restart').click()
        self.assertEqual(self.until_status(), 2)
        self.assertIn('opts=%2FK2', self.browser.driver.current_url)
        self.assertIn('left on the screen', self.browser.text('enddetail'))
        self.browser.js('window.__pictures = []')
        self.browser.driver.find_element('id', 'replay').click()
        self.browser.wait('return window.__pictures.length > 300 && bootshow.status === 2', 30, 'the replay')

    def test_keys_reach_the_show_again_after_a_control_is_used(self):
        self.load(opts='/W')  # in real time the start screen waits for the key
        self.browser.wait('return bootshow.firstpicture !== null', 30, 'the start screen')
        self.assertEqual(self.browser.driver.find_element('id', 'optB').find_element('xpath', '..').text,
                         'Swap red and blue (/B)')
        self.browser.js('window.__keys = []')
        box = self.browser.driver.find_element('id', 'optB')
        box.click()
        ActionChains(self.browser.driver).send_keys(' ').perform()
        self.browser.wait('return window.__keys.length >= 1', 5, 'the space key')
        self.assertEqual(self.browser.js('return window.__keys'), [[32]])
        self.assertTrue(box.is_selected(), 'the space did not untick the box')
        self.assertFalse(self.browser.driver.find_element('id', 'keyboard').is_displayed(), 'no touch screen')

    def test_the_row_shows_the_words_the_show_reads_and_keeps_k1_and_k2_apart(self):
        # As the show reads them: any first character, either case, the last /K wins, /K3 and /x nothing.
        self.load(clock='virtual', opts='-b xk1 /K2 /K3 /x /w', keys='600: ')
        self.assertEqual(self.until_status(), 2)
        boxes = "return ['B', 'K1', 'K2', 'P', 'W'].filter((w) => document.getElementById('opt' + w).checked)"
        self.assertEqual(self.browser.js(boxes), ['B', 'K2', 'W'])
        self.browser.driver.find_element('id', 'optK1').click()
        self.assertEqual(self.browser.js(boxes), ['B', 'K1', 'W'])
        self.browser.driver.find_element('id', 'optK2').click()
        self.browser.driver.find_element('id', 'optW').click()
        self.browser.driver.find_element('id', 'restart').click()
        self.assertEqual(self.until_status(), 2)
        self.assertIn('opts=%2FB+%2FK2&', self.browser.driver.current_url)
        self.assertEqual(self.browser.js(boxes), ['B', 'K2'])

    def test_save_picture_gives_the_displayed_picture_with_its_palette(self):
        native = NativeRun('/K2 /B', '')
        self.addCleanup(native.close)
        self.load(clock='virtual', opts='/K2 /B')
        self.assertEqual(self.until_status(), 2)
        png = self.browser.driver.execute_async_script('''
            const done = arguments[0];
            bootshow.png().then((b) => b.arrayBuffer()).then((a) => {
              let s = '';
              for (const x of new Uint8Array(a)) s += String.fromCharCode(x);
              done(btoa(s));
            });''')
        with open(os.path.join(native.dir, 'saved.png'), 'wb') as f:
            f.write(base64.b64decode(png))
        self.assertEqual(pagetest.readframe(os.path.join(native.dir, 'saved.png')), native.frame(len(native.names) - 1))

    def test_full_screen_scales_the_picture_to_the_screen(self):
        self.load(clock='virtual', keys='600: ')
        self.browser.driver.find_element('id', 'fullscreen').click()
        self.browser.wait('return document.fullscreenElement && document.fullscreenElement.id === "screen"', 10,
                          'full screen')
        size = self.browser.js('''
            const c = document.getElementById('canvas');
            return [c.clientWidth, c.clientHeight, screen.width, screen.height];''')
        width, height, sw, sh = size
        scale = max(1, min(sw // 640, sh // 480))
        self.assertEqual((width, height), (640 * scale, 480 * scale), size)

    def test_pause_stops_the_clock_and_the_pause_key_starts_it_again(self):
        self.load(scale='1')
        self.browser.wait('return window.__ids.length > 20', 30, 'the emblem to run')
        last = 'return window.__pictures.at(-1)[0]'
        ways = [('the Pause button', lambda: self.browser.driver.find_element('id', 'pause').click()),
                ('the Pause key', lambda: ActionChains(self.browser.driver).send_keys(Keys.PAUSE).perform()),
                ('Alt+P', lambda: ActionChains(self.browser.driver).key_down(Keys.ALT).send_keys('p')
                 .key_up(Keys.ALT).perform())]
        for (stop, stopping), (go, going) in zip(ways, ways[1:] + ways[:1]):
            with self.subTest(stop=stop, go=go):
                stopping()
                self.browser.wait("return document.getElementById('pause').textContent === 'Resume'", 5, 'paused')
                at = self.browser.js(last)
                time.sleep(1)
                self.assertLessEqual(self.browser.js(last) - at, 2, 'the show ran on while paused')
                self.assertEqual(self.onscreen(), 'Paused')
                going()
                self.browser.wait(last + ' > arguments[0] + 5', 10, 'the show to go on', at)
                self.assertIsNone(self.onscreen())
                numbers = [p[0] for p in self.browser.js('return window.__pictures.map((p) => [p[0]])')]
                self.assertLessEqual(next(x for x in numbers if x > at) - at, 3, 'the clock jumped over the pause')
                if self.browser.status() is not None:
                    break

    def test_a_key_typed_while_paused_waits_for_the_clock(self):
        self.load(opts='/W')
        self.browser.wait('return bootshow.firstpicture !== null', 30, 'the start screen')
        time.sleep(0.3)
        self.browser.driver.find_element('id', 'pause').click()
        count = self.browser.js('return window.__pictures.length')
        ActionChains(self.browser.driver).send_keys(' ').perform()
        self.browser.wait('return window.__keys.length >= 1', 5, 'the space key')
        time.sleep(1)
        self.assertEqual(self.browser.js('return window.__pictures.length'), count, 'the show went on while paused')
        self.browser.driver.find_element('id', 'pause').click()
        self.browser.wait('return window.__pictures.length > arguments[0] + 5', 10, 'the show after the start screen',
                          count)

    def test_copy_link_gives_the_address_of_the_rows_settings(self):
        origin = self.server.url('')[:-1]
        self.browser.driver.execute_cdp_cmd('Browser.grantPermissions', {
            'origin': origin, 'permissions': ['clipboardReadWrite', 'clipboardSanitizedWrite']})
        self.load(clock='virtual', opts='/K2', refresh='70')
        self.assertEqual(self.until_status(), 2)
        before = self.browser.driver.current_url
        self.browser.driver.find_element('id', 'optW').click()
        self.browser.driver.find_element('id', 'optK2').click()
        self.browser.driver.find_element('id', 'copylink').click()
        self.browser.wait("return document.getElementById('copylink').textContent === 'Link copied'", 5, 'the copy')
        link = self.browser.driver.execute_async_script(
            'const done = arguments[0]; navigator.clipboard.readText().then(done, (e) => done(String(e)));')
        url = urllib.parse.urlsplit(link)
        self.assertEqual(url.path, '/index.html', link)
        self.assertEqual(urllib.parse.parse_qs(url.query), {'clock': ['virtual'], 'opts': ['/W'], 'refresh': ['70']})
        self.assertEqual(self.browser.driver.current_url, before, 'copying the link restarted nothing')
        self.assertEqual(self.browser.status(), 2)
        self.browser.wait("return document.getElementById('copylink').textContent === 'Copy link'", 5, 'the label')


class EndCard(PageCase):
    """The end: the last picture dimmed on the canvas, how the run ended, and Replay."""

    def test_the_last_picture_dimmed_with_the_status_and_replay(self):
        native = NativeRun('/K1', '')
        self.addCleanup(native.close)
        self.assertEqual(native.status, 0, native.stderr)
        dimmed = pagetest.colours(*native.frame(len(native.names) - 1), level=112)
        for scale in ('1', 'fit'):
            with self.subTest(scale=scale):
                self.load(clock='virtual', opts='/K1', scale=scale)
                self.assertEqual(self.until_status(), 0)
                self.assertIsNone(self.browser.js('return bootshow.picture()'), 'the text mode came back')
                self.painted()
                self.assertTrue(self.browser.driver.find_element('id', 'card').is_displayed())
                self.assertEqual(self.browser.text('endtext'), 'The show ended (status 0)')
                self.assertEqual(self.browser.text('enddetail'), 'The text mode came back.')
                got, width, height = pagetest.canvaspixels(self.browser)
                if scale == '1':
                    self.assertEqual((width, height), (640, 480))
                    self.assertEqual(got, dimmed, 'the canvas holds the last picture dimmed')
                else:
                    self.assertNotEqual((width, height), (640, 480), 'fitted')
                    self.assertEqual(got, pagetest.sharp(dimmed, width, height), 'the dimmed picture, fitted sharp')
        # Replay takes the card away at once (in virtual time the run is over again in a moment).
        self.assertTrue(self.browser.js("""window.__pictures = [];
            document.getElementById('replay').click();
            return document.getElementById('card').hidden;"""))
        self.browser.wait('return window.__pictures.length > 100', 30, 'the replay')
        self.assertEqual(self.until_status(), 0)


class Messages(PageCase):
    """The messages over the picture: HTML, never in the picture."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Saved pictures are counted, not downloaded.
        cls.browser.prepare('HTMLAnchorElement.prototype.click = function () {'
                            ' (window.__saved = window.__saved || []).push(this.download); };')

    def test_press_a_key_after_three_seconds_at_the_start_screen_and_the_picture_stays_as_it_is(self):
        native = NativeRun('/W', '')
        self.addCleanup(native.close)
        start = native.ids()[-1]
        self.load(opts='/W', scale='1')
        # When a message first shows, on the page's clock (RECORDER has when each picture came).
        self.browser.js("""const m = document.getElementById('onscreen');
            new MutationObserver(() => { if (!m.hidden && !window.__shownat) window.__shownat = performance.now(); })
              .observe(m, {attributes: true, childList: true});""")
        self.seen(start, 30, 'the start screen')
        self.assertIsNone(self.onscreen())
        self.browser.wait('return window.__shownat', 10, 'Press a key')
        self.assertEqual(self.onscreen(), 'Press a key')
        came = self.browser.js('return window.__times[window.__ids.findIndex((e) => e && e[1] === arguments[0])]', start)
        self.assertGreaterEqual(self.browser.js('return window.__shownat') - came, 2990,
                                'Press a key three seconds after the start screen came')
        got, _, _ = pagetest.canvaspixels(self.browser)
        self.assertEqual(got, pagetest.colours(*native.frame(len(native.names) - 1)), 'the message is in no picture')
        ActionChains(self.browser.driver).send_keys(' ').perform()
        self.browser.wait("return document.getElementById('onscreen').hidden", 5, 'the message to go')

    def test_saved_names_the_file_for_two_seconds(self):
        self.load(clock='virtual', opts='/K2')
        self.assertEqual(self.until_status(), 2)
        for n in (1, 2):
            since = time.monotonic()
            self.browser.driver.find_element('id', 'save').click()
            name = 'bootshow-%04d.png' % n
            self.browser.wait('return (window.__saved || []).length === arguments[0]', 5, 'the save', n)
            self.assertEqual(self.browser.js('return window.__saved.at(-1)'), name)
            self.assertEqual(self.onscreen(), 'Saved ' + name)
            self.browser.wait("return document.getElementById('onscreen').hidden", 10, 'the message to go')
            self.assertGreaterEqual(time.monotonic() - since, 2, 'two seconds')

    def test_full_screen_says_how_to_leave_it(self):
        self.load(clock='virtual', keys='600: ')
        def alt_enter():
            ActionChains(self.browser.driver).key_down(Keys.ALT).send_keys(Keys.ENTER).key_up(Keys.ALT).perform()
        for way, enter, leave in (('the button', lambda: self.browser.driver.find_element('id', 'fullscreen').click(),
                                   lambda: self.browser.js('document.exitFullscreen()')),
                                  ('Alt+Enter', alt_enter, alt_enter),
                                  ('Escape', alt_enter,
                                   lambda: ActionChains(self.browser.driver).send_keys(Keys.ESCAPE).perform())):
            with self.subTest(way=way):
                self.browser.js('window.__keys = []')
                enter()
                self.browser.wait('return document.fullscreenElement', 10, 'full screen')
                self.browser.wait("return !document.getElementById('onscreen').hidden", 5, 'the message')
                self.assertEqual(self.onscreen(), 'Full screen: Alt+Enter or Esc to leave')
                leave()
                self.browser.wait('return !document.fullscreenElement', 10, 'full screen left')
                self.browser.wait("return document.getElementById('onscreen').hidden", 5, 'the message to go')
                self.assertEqual(self.browser.js('return window.__keys'), [], 'the page\'s own keys reach no show')

    def test_quiet_screen_shows_none(self):
        self.load(opts='/W', **{'quiet-screen': ''})
        self.browser.wait('return bootshow.firstpicture !== null', 30, 'the start screen')
        self.browser.driver.find_element('id', 'pause').click()
        time.sleep(0.5)
        self.assertIsNone(self.onscreen(), 'Paused')
        self.browser.driver.find_element('id', 'pause').click()
        time.sleep(3.5)
        self.assertIsNone(self.onscreen(), 'Press a key')


class PhoneKeyboard(PageCase):
    """A phone: Chromium's mobile emulation with touch, and its keyboard as
    phones send it, through the hidden box's input events with no usable
    keydown (229 at most), words composed before they are committed."""
    width, height = 390, 844

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.browser.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': cls.width, 'height': cls.height, 'deviceScaleFactor': 3, 'mobile': True})
        cls.browser.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})

    def keyboard(self, *events):
        """What the phone's keyboard does: ('text', s) commits text, ('compose', s) composes it,
        'backspace' deletes before the caret, 'enter' breaks the line; each after a keydown of 229."""
        cdp = self.browser.driver.execute_cdp_cmd
        for e in events:
            cdp('Input.dispatchKeyEvent', {'type': 'rawKeyDown', 'windowsVirtualKeyCode': 229, 'key': 'Unidentified'})
            if e == 'backspace':
                self.browser.js("document.execCommand('delete')")
            elif e == 'enter':
                cdp('Input.insertText', {'text': '\n'})
            elif e[0] == 'compose':
                cdp('Input.imeSetComposition', {'text': e[1], 'selectionStart': len(e[1]), 'selectionEnd': len(e[1])})
            else:
                cdp('Input.insertText', {'text': e[1]})
            cdp('Input.dispatchKeyEvent', {'type': 'keyUp', 'windowsVirtualKeyCode': 229, 'key': 'Unidentified'})

    def test_the_keyboard_button_types_the_password_backspace_and_enter(self):
        pw = pagetest.password().decode('latin-1')
        native = NativeRun('/P', '600: ;700:a;1000:q\\b%s\\r' % pagetest.scriptbytes(pw.encode('latin-1')))
        self.addCleanup(native.close)
        self.assertEqual(native.status, 3, native.stderr)
        ids, n = native.ids(), native.retraces()

        def waiting(after, before):  # the first picture of a stage that comes again: it waits for a key
            stage = [i for i in range(len(n)) if after < n[i] < before]
            return next(i for k, i in enumerate(stage) if ids[i] in [ids[j] for j in stage[k + 1:]])
        banner = max(i for i in range(len(n)) if n[i] < 600)

        self.load(opts='/P')
        self.assertTrue(self.browser.driver.find_element('id', 'keyboard').is_displayed())
        # A tap on a control of the row opens no keyboard: the box is not focused.
        pagetest.tap(self.browser, 'restart')
        self.browser.wait('return window.__ids.length > 5', 30, 'the show')
        self.assertNotEqual(self.browser.js('return document.activeElement.id'), 'keys')
        self.seen(ids[banner], 60, 'the banner')
        time.sleep(0.3)  # the final wait has begun
        self.browser.js('window.__keys = []')
        pagetest.tap(self.browser, 'canvas')  # the final key
        self.seen(ids[waiting(600, 700)], 30, 'attach cd 01 /, after a tap on the picture')
        pagetest.tap(self.browser, 'keyboard')
        self.browser.wait("return document.activeElement.id === 'keys'", 5, 'the keyboard box focused')
        self.keyboard(('text', 'a'))
        self.seen(ids[waiting(700, 1000)], 30, 'the password line')
        # A letter and its Backspace, then the password composed as a word and committed, then Enter.
        self.keyboard(('text', 'q'), 'backspace', *[('compose', pw[:i]) for i in range(1, len(pw) + 1)],
                      ('text', pw), 'enter')
        self.assertEqual(self.until_status(30), 3)
        self.assertEqual(self.browser.text('enddetail'), 'The closing quotation holds the screen.')
        self.assertEqual(self.browser.js('return window.__keys'),
                         [[32], [0x61], [0x71], [8]] + [[b] for b in pw.encode('latin-1')] + [[13]])


class Screens(unittest.TestCase):
    """The canvas on the screens people have, the page filling each (as in
    full screen): a whole scale where it fills the height but for a
    quarter, else the largest 4:3 size drawn sharp; a phone's whole width."""

    CANVAS = """const c = document.getElementById('canvas').getBoundingClientRect(),
                      b = document.getElementById('screen').getBoundingClientRect();
                return [c.left - b.left, c.top - b.top, c.width, c.height, b.width, b.height];"""

    def check(self, placed, dpr=1):
        x, y, w, h, bw, bh = placed
        self.assertAlmostEqual(x, (bw - w) / 2, delta=1)
        self.assertAlmostEqual(y, (bh - h) / 2, delta=1)
        whole = max(1, min(int(bw * dpr) // 640, int(bh * dpr) // 480))
        if whole * 640 <= bw * dpr and (bh * dpr - whole * 480) * 4 <= bh * dpr:
            self.assertEqual((w * dpr, h * dpr), (640 * whole, 480 * whole), 'a whole scale, exact pixels')
            return False
        self.assertTrue(abs(w - bw) < 1 or abs(h - bh) < 1, 'fitted: the whole width or height')
        self.assertAlmostEqual(w * 3, h * 4, delta=4)
        return True

    def test_the_canvas_at_each_screen_size(self):
        native = NativeRun('/W', '')
        self.addCleanup(native.close)
        start, picture = native.ids()[-1], pagetest.colours(*native.frame(len(native.names) - 1))
        server = Server()
        self.addCleanup(server.close)
        shots = os.environ.get('BOOTSHOW_SCREENS_DIR')
        for width, height, dpr in ((1366, 768, 1), (1280, 800, 1), (1920, 1080, 1), (390, 844, 3)):
            phone = dpr != 1
            with self.subTest(screen='%dx%d' % (width, height)):
                browser = Browser(width, height)
                try:
                    browser.prepare(pagetest.RECORDER)
                    # The page's viewport is the whole screen; a phone is Chromium's mobile emulation.
                    browser.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                        'width': width, 'height': height, 'deviceScaleFactor': dpr, 'mobile': phone})
                    if phone:
                        browser.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True})
                    browser.open(server.url(opts='/W'))
                    browser.wait('return (window.__ids || []).some((e) => e && e[1] === arguments[0])', 30,
                                 'the start screen', start)
                    browser.driver.execute_async_script(
                        'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));')
                    placed = [round(v, 2) for v in browser.js(self.CANVAS)]
                    fitted = self.check(placed, dpr)
                    if phone:
                        self.assertAlmostEqual(placed[2], width, delta=1, msg='the whole width')
                    got, w, h = pagetest.canvaspixels(browser)
                    if not fitted:
                        # A whole scale: the canvas is the picture, which the browser repeats pixel for pixel.
                        self.assertEqual((w, h), (640, 480))
                        self.assertEqual(got, picture)
                    else:
                        # Fitted: the canvas is the size on the screen in device pixels, drawn sharp.
                        self.assertEqual((w, h), (round(placed[2] * dpr), round(placed[3] * dpr)))
                        self.assertEqual(got, pagetest.sharp(picture, w, h), 'drawn sharp')
                    if shots:
                        browser.driver.save_screenshot(os.path.join(shots, 'page-%dx%d.png' % (width, height)))
                finally:
                    browser.close()


class PageFiles(unittest.TestCase):
    def test_the_page_plays_from_a_local_folder(self):
        browser = Browser()
        self.addCleanup(browser.close)
        browser.open('file://%s/index.html?clock=virtual&opts=/K2' % pagetest.PAGE)
        self.assertEqual(browser.wait('return window.bootshow && bootshow.status', 30, 'the run to end'), 2)
        self.assertIsNotNone(browser.js('return bootshow.picture()'))
        # A link to it shows a title, a line, the banner and an icon.
        head = browser.js("""return [document.querySelector('meta[property="og:title"]').content,
                                     document.querySelector('meta[property="og:description"]').content,
                                     document.querySelector('meta[property="og:image"]').content,
                                     document.querySelector('link[rel="icon"]').href]""")
        self.assertEqual(head[0], 'Quarn Operating System: the start-up show')
        self.assertTrue(head[1])
        self.assertEqual(head[2], 'banner.png')
        self.assertTrue(head[3].startswith('data:image/svg+xml,'))
        # The banner beside the page is the native program's at the final key, every pixel 2 x 2.
        with tempfile.TemporaryDirectory() as d:
            subprocess.run([pagetest.BOOTSHOW, '--headless', '--record-scale=2', '--screenshot=' + d + '/banner.png'],
                           check=True, timeout=60)
            with open(d + '/banner.png', 'rb') as f, open(os.path.join(pagetest.PAGE, 'banner.png'), 'rb') as g:
                self.assertEqual(g.read(), f.read())

    def test_the_password_is_in_no_file_of_the_page(self):
        pw = pagetest.password()
        if len(pw) < 4:
            self.skipTest('a password this short occurs in any file')
        names = sorted(os.listdir(pagetest.PAGE))
        self.assertEqual(names, ['banner.png', 'bootshow.js', 'index.html', 'page.js'])
        for name in names:
            with open(os.path.join(pagetest.PAGE, name), 'rb') as f:
                data = f.read()
            self.assertNotIn(pw, data, name)
            # The WebAssembly inside the module, decoded.
            for blob in re.findall(rb'data:application/octet-stream;base64,([A-Za-z0-9+/=]+)', data):
                wasm = base64.b64decode(blob)
                self.assertEqual(wasm[:4], b'\0asm')
                self.assertNotIn(pw, wasm, name + ' (its WebAssembly)')


if __name__ == '__main__':
    unittest.main()
