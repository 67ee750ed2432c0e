// The imports of bootshow-noasyncify (bench/web-bench's baseline): no sleep
// gives the browser the thread, and the end unwinds the run by throwing.
mergeInto(LibraryManager.library, {
  web_clock: function () {
    return Module['pageclock']();
  },
  web_sleep: function (until, forkey) {},
  web_picture: function (n) {
    Module['picture'](n);
  },
  web_end: function (status, held) {
    Module['end'](status, !!held);
    throw 'unwind';
  },
});
