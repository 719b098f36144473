// The program's calls into its page (host/web/web_display.cpp): the page's
// script provides Module.nk3dPage before the program starts.
mergeInto(LibraryManager.library, {
  // A picture of width x height RGBA pixels at rgba in the program's memory.
  nk3d_page_show: function (rgba, width, height) {
    Module['nk3dPage'].show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
  },
  // The oldest key press not yet taken: its KeyboardEvent.key into key
  // (size bytes), and 1 + Ctrl 2 + Alt 4 + Meta 8; 0 when none is waiting.
  nk3d_page_next_key: function (key, size) {
    var event = Module['nk3dPage'].nextKey();
    if (!event) return 0;
    stringToUTF8(event.key, key, size);
    return 1 | (event.ctrl ? 2 : 0) | (event.alt ? 4 : 0) | (event.meta ? 8 : 0);
  },
  // Saves the picture shown last as a PNG.
  nk3d_page_screenshot: function () {
    Module['nk3dPage'].screenshot();
  },
});
