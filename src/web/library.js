// The machine's imports (glue.h): each hands over to what the page's script
// (page.js) gave the module when it made it.
mergeInto(LibraryManager.library, {
  web_clock: function () {
    return Module['pageclock']();
  },
  web_sleep: function (until, forkey) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['sleep'](until, !!forkey, wakeUp);
    });
  },
  web_picture: function (n) {
    Module['picture'](n);
  },
  web_end: function (status, held) {
    return Asyncify.handleSleep(function () {
      Module['end'](status, !!held);  // and no wake-up: the run is over
    });
  },
});
