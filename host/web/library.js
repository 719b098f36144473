// The program's calls into its page (host/web/web_display.cpp): the page's
// script provides Module.nk3dPage before the program starts.
mergeInto(LibraryManager.library, {
  // A picture of width x height RGBA pixels at rgba in the program's
  // memory, of which rows firstRow to lastRow changed.
  nk3d_page_show: function (rgba, width, height, firstRow, lastRow) {
    Module['nk3dPage'].show(HEAPU8, rgba, width, height, firstRow, lastRow);
  },
  // The oldest input not yet taken, 0 when none is waiting: a key press,
  // its KeyboardEvent.key into key (size bytes) and 1 + Ctrl 2 + Alt 4 +
  // Meta 8 + held down 16; or a control of the page's, its name into key,
  // its number into value (a double), and 32.
  nk3d_page_next_input: function (key, size, value) {
    var event = Module['nk3dPage'].nextInput();
    if (!event) return 0;
    if (event.control) {
      stringToUTF8(event.control, key, size);
      HEAPF64[value >> 3] = event.value || 0;
      return 32;
    }
    stringToUTF8(event.key, key, size);
    return 1 | (event.ctrl ? 2 : 0) | (event.alt ? 4 : 0) | (event.meta ? 8 : 0) | (event.repeat ? 16 : 0);
  },
  // What the player's status line says.
  nk3d_page_player: function (ms, scene, quarters, flags, message) {
    Module['nk3dPage'].player(ms, scene, quarters, flags, UTF8ToString(message));
  },
  // Where each scene began (-1: not yet) and how long the run is (0: not known).
  nk3d_page_scenes: function (surface, terrain, rings, aircraft, logo, credits, length) {
    Module['nk3dPage'].scenes([surface, terrain, rings, aircraft, logo, credits], length);
  },
  // A run file to save, size bytes at bytes (copied: the memory is the program's).
  nk3d_page_save_run: function (bytes, size) {
    Module['nk3dPage'].saveRun(HEAPU8.slice(bytes, bytes + size));
  },
  // Saves the picture handed over last as a PNG.
  nk3d_page_screenshot: function () {
    Module['nk3dPage'].screenshot();
  },
  // The program sleeps (it unwinds, Asyncify) while the browser runs for
  // the milliseconds, or for one turn of its event loop with 0.
  nk3d_page_sleep__deps: ['$Asyncify'],
  nk3d_page_sleep: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['nk3dPage'].sleep(milliseconds, wakeUp);
    });
  },
  // The same, woken early by a key.
  nk3d_page_wait_for_input__deps: ['$Asyncify'],
  nk3d_page_wait_for_input: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['nk3dPage'].waitForInput(milliseconds, wakeUp);
    });
  },
  // Whether the program waits in a key read with no key there.
  nk3d_page_waiting_for_key: function (waiting) {
    Module['nk3dPage'].waitingForKey(waiting !== 0);
  },
});
