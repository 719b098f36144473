// The page around the demo: loads the program and its data, puts its
// pictures on the canvas, hands it the keys, and shows what went wrong.
(function () {
  'use strict';

  var DataFiles = ['relef.bmp', 'samolet3.3d', 'norvik.2d'];
  var MaxWholeFactor = 64;     // as the window: beyond it the smoothing covers the rest
  var MaxQueuedKeys = 64;      // the PC's buffer holds 15; more than this nobody types between two looks
  var FrameLogFile = '/frame-log.tsv';

  var stage = document.getElementById('stage');
  var screen = document.getElementById('screen');
  var statusLine = document.getElementById('status');
  var problem = document.getElementById('problem');
  var errors = document.getElementById('errors');
  var playAgain = document.getElementById('play-again');
  var focusHint = document.getElementById('focus-hint');
  var query = window.location.search;
  var wantsFrameLog = new URLSearchParams(query).has('frame-log');

  // The PC's picture at its own size (320 x 200, or 640 x 400 in text mode).
  var source = document.createElement('canvas');
  var sourceContext = source.getContext('2d');
  var sourceImage = null;
  var keys = [];
  var program = null;
  var firstPictureAt = null;

  function setState(state, text) {
    document.body.dataset.state = state;
    if (text !== undefined) statusLine.textContent = text;
  }

  function showProblem(text) {
    problem.hidden = false;
    problem.textContent = problem.textContent ? problem.textContent + '\n' + text : text;
    console.warn('nk3d: ' + text);
  }

  // Lines the program writes to its standard error ("Runtime error 2 at ...").
  function showErrorLine(line) {
    errors.hidden = false;
    errors.textContent += line + '\n';
    console.log(line);
  }

  // The picture placed as the window places it: the largest 4:3 rectangle
  // in the stage, centred, black bars on the other sides; the canvas holds
  // the PC's pixels enlarged by whole factors at least as large as the
  // device pixels it covers, and the browser smooths only the last step.
  function layout() {
    var width = stage.clientWidth, height = stage.clientHeight;
    if (width <= 0 || height <= 0) return;
    var w = width, h = Math.round(width * 3 / 4);
    if (h > height) { h = height; w = Math.round(height * 4 / 3); }
    screen.style.width = w + 'px';
    screen.style.height = h + 'px';
    screen.style.left = Math.floor((width - w) / 2) + 'px';
    screen.style.top = Math.floor((height - h) / 2) + 'px';
    var ratio = window.devicePixelRatio || 1;
    var sw = source.width || 320, sh = source.height || 200;
    var fx = Math.min(MaxWholeFactor, Math.max(1, Math.ceil(w * ratio / sw)));
    var fy = Math.min(MaxWholeFactor, Math.max(1, Math.ceil(h * ratio / sh)));
    if (screen.width !== sw * fx || screen.height !== sh * fy) {
      screen.width = sw * fx;
      screen.height = sh * fy;
    }
    draw();
  }

  function draw() {
    if (!sourceImage) return;
    var context = screen.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(source, 0, 0, screen.width, screen.height);
  }

  var page = {
    show: function (rgba, width, height) {
      if (source.width !== width || source.height !== height || !sourceImage) {
        source.width = width;
        source.height = height;
        sourceImage = sourceContext.createImageData(width, height);
        screen.dataset.sourceWidth = width;
        screen.dataset.sourceHeight = height;
        layout();
      }
      sourceImage.data.set(rgba);
      sourceContext.putImageData(sourceImage, 0, 0);
      draw();
      // When the page first showed a picture, and first one of the demo's
      // graphics, since the page began to load: the page's own measure.
      if (firstPictureAt === null) {
        firstPictureAt = performance.now();
        window.nk3dFirstPictureMs = firstPictureAt;
      }
      if (window.nk3dFirstGraphicsMs === undefined && width === 320) window.nk3dFirstGraphicsMs = performance.now();
    },
    nextKey: function () { return keys.shift() || null; },
    screenshot: function () { saveScreenshot(); },
  };

  function saveScreenshot() {
    if (!sourceImage) return;
    source.toBlob(function (blob) {
      if (!blob) return;
      var now = new Date();
      function two(n) { return (n < 10 ? '0' : '') + n; }
      var link = document.createElement('a');
      link.download = 'nk3d-' + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' +
        two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds()) + '.png';
      link.href = URL.createObjectURL(blob);
      link.click();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    }, 'image/png');
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
    screen.focus();
  }

  // Keys go to the program as the browser names them; it maps them to the
  // PC's codes as the window does. Browser shortcuts (Ctrl or Meta with a
  // key) stay the browser's.
  screen.addEventListener('keydown', function (event) {
    if (event.key === 'Enter' && event.altKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if ((event.ctrlKey && !event.altKey) || event.metaKey) return;
    event.preventDefault();
    if (event.key === 'F12' && event.repeat) return;
    if (keys.length < MaxQueuedKeys)
      keys.push({ key: event.key, ctrl: event.ctrlKey, alt: event.altKey, meta: event.metaKey });
  });
  screen.addEventListener('focus', function () { focusHint.hidden = true; });
  screen.addEventListener('blur', function () { focusHint.hidden = false; });
  stage.addEventListener('click', function () { screen.focus(); });
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('screenshot').addEventListener('click', function () { saveScreenshot(); screen.focus(); });
  playAgain.addEventListener('click', function () { play(); });
  if (window.ResizeObserver) new ResizeObserver(layout).observe(stage);
  else window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  // The text screen's characters (25 lines of 80), for tests and readers.
  window.nk3dScreenText = function () {
    return program ? program.ccall('nk3d_screen_text', 'string', [], []) : '';
  };

  function ended(code) {
    window.nk3dPlayEndedMs = performance.now();
    if (wantsFrameLog) {
      var log = document.getElementById('frame-log');
      try {
        log.textContent = program.FS.readFile(FrameLogFile, { encoding: 'utf8' });
      } catch (e) {
        log.textContent = '';
      }
      document.title = 'nk3d: exit ' + code;
    }
    setState('ended', code === 0 ? 'The demo has ended.' : 'The demo ended with exit code ' + code + '.');
    playAgain.hidden = false;
    window.nk3dExitCode = code;
  }

  // Each play is a fresh load of the program, as DOS loads it anew: its
  // memory starts zeroed, whatever the last play left in it. The compiled
  // code and the data files are fetched once and kept.
  var compiled = null, dataFiles = null;

  function compile() {
    function fromBytes() {
      return fetch('nk3d.wasm').then(function (response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.arrayBuffer();
      }).then(function (bytes) { return WebAssembly.compile(bytes); });
    }
    if (!WebAssembly.compileStreaming) return fromBytes();
    // A server that does not call the file application/wasm gets the slower way.
    return WebAssembly.compileStreaming(fetch('nk3d.wasm')).catch(fromBytes);
  }

  function stopped(what) {
    setState('failed', 'The demo stopped.');
    showProblem('The program stopped: ' + what);
  }

  function load() {
    return createNk3d({
      nk3dPage: page,
      print: function (line) { console.log(line); },
      printErr: showErrorLine,
      onAbort: stopped,
      instantiateWasm: function (imports, receive) {
        compiled.then(function (module) {
          return WebAssembly.instantiate(module, imports).then(function (instance) { receive(instance, module); });
        }).catch(function (error) {
          setState('failed', 'Not playing.');
          showProblem('The program nk3d.wasm could not be loaded (' + error.message + ').');
        });
        return {};
      },
    }).then(function (module) {
      module.FS.mkdir('/data');
      dataFiles.forEach(function (file) {
        if (file.bytes) module.FS.writeFile('/data/' + file.name, file.bytes);
      });
      return module;
    });
  }

  function play() {
    playAgain.hidden = true;
    errors.hidden = true;
    errors.textContent = '';
    window.nk3dExitCode = undefined;
    setState('loading', 'Loading\u2026');
    load().then(function (module) {
      program = module;
      setState('playing', 'Playing.');
      window.nk3dPlayStartedMs = performance.now();
      screen.focus();
      return module.ccall('nk3d_play', 'number', ['string'], [query], { async: true }).then(ended);
    }).catch(stopped);
  }

  // The data files, fetched while the program compiles. One that cannot be
  // had is reported, and the demo plays without it: it then ends with the
  // run-time error a missing file gives on the PC.
  function fetchData() {
    return Promise.all(DataFiles.map(function (name) {
      return fetch('data/' + name).then(function (response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.arrayBuffer();
      }).then(function (bytes) {
        return { name: name, bytes: new Uint8Array(bytes) };
      }, function (error) {
        showProblem('The data file ' + name + ' could not be loaded (' + error.message + ').');
        return { name: name, bytes: null };
      });
    }));
  }

  function start() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      setState('failed', 'Not playing.');
      showProblem('This browser cannot run WebAssembly, which the demo needs. ' +
        'Any current version of Firefox, Chrome, Safari or Edge can.');
      return;
    }
    compiled = compile();
    compiled.catch(function () {});  // reported where it is used
    var data = fetchData();
    var script = document.createElement('script');
    script.src = 'nk3d.js';
    script.onerror = function () {
      setState('failed', 'Not playing.');
      showProblem('The program nk3d.js could not be loaded.');
    };
    script.onload = function () {
      data.then(function (files) {
        dataFiles = files;
        play();
      });
    };
    document.body.appendChild(script);
    layout();
  }

  start();
})();
