// The page around the demo: loads the program and its data, puts its
// pictures on the canvas, hands it the keys (the keyboard's and the touch
// screen's) and the player's bar, saves and plays run files, and shows what
// went wrong.
(function () {
  'use strict';

  var DataFiles = ['relef.bmp', 'samolet3.3d', 'norvik.2d'];
  var MaxQueuedInputs = 64;    // the PC's buffer holds 15; more than this nobody types between two looks
  var FrameLogFile = '/frame-log.tsv';
  var GivenRunFile = '/given.run';        // a run file given the page, as the program reads it
  var CheckedRunFile = '/checking.run';   // and while it is looked at
  var PosterMs = 35000;        // an embed's picture before it plays: the rings over the terrain
  var WholeScaleShare = 0.85;  // whole multiples of the pixels when they fill this much of the stage
  var BarMoveMs = 250;         // while the demo plays, the seek bar's place moves at most this often
  var SceneCount = 6;

  var body = document.body;
  var player = document.getElementById('player');
  var stage = document.getElementById('stage');
  var screen = document.getElementById('screen');
  var statusLine = document.getElementById('status');
  var problem = document.getElementById('problem');
  var errors = document.getElementById('errors');
  var playAgain = document.getElementById('play-again');
  var playLive = document.getElementById('play-live');
  var endedBox = document.getElementById('ended');
  var startButton = document.getElementById('start');
  var focusHint = document.getElementById('focus-hint');
  var dropHint = document.getElementById('drop-hint');
  var notice = document.getElementById('notice');
  var progress = document.getElementById('progress');
  var anyKey = document.getElementById('any-key');
  var seek = document.getElementById('seek');
  var seekFill = document.getElementById('seek-fill');
  var seekMarks = document.getElementById('seek-marks');
  var seekThumb = document.getElementById('seek-thumb');
  var seekTip = document.getElementById('seek-tip');
  var timeText = document.getElementById('time');
  var sceneText = document.getElementById('scene');
  var stateText = document.getElementById('player-state');
  var playPause = document.getElementById('play-pause');
  var speed = document.getElementById('speed');
  var runFileInput = document.getElementById('run-file');
  var query = window.location.search;
  var params = new URLSearchParams(query);
  // Read here only to lay the page out from the start; the program reads
  // the query, and refuses it if need be.
  var embed = params.has('embed') && !/^(no|off|false|0)$/i.test(params.get('embed'));
  var wantsFrameLog = false, timedemo = false, queryStartMs = 0;
  if (embed) {
    body.classList.add('embed');
    // The whole page, with the same options but the embed (the query as it
    // is: a "+" in it is the key "+").
    var rest = query.replace(/^\?/, '').split('&').filter(function (part) {
      return part && part.split('=')[0] !== 'embed';
    }).join('&');
    document.getElementById('whole-page').href = './' + (rest ? '?' + rest : '');
  }

  // Key presses and the bar's controls, in the order they came, until the
  // program takes them.
  var inputs = [];
  var program = null;

  // Calls the program's function name (nk3d_...) with args (numbers, or
  // strings passed as UTF-8) at once, also while a play sleeps through the
  // page: unlike ccall, which there would wait for the play to end and take
  // its place as the one the play's end answers. The functions called so
  // never sleep. A string back when asked for.
  var utf8 = new TextEncoder(), fromUtf8 = new TextDecoder();
  function call(name, returnsText, args) {
    var held = [];
    var values = (args || []).map(function (arg) {
      if (typeof arg !== 'string') return arg;
      var bytes = utf8.encode(arg);
      var at = program._malloc(bytes.length + 1);
      program.HEAPU8.set(bytes, at);
      program.HEAPU8[at + bytes.length] = 0;
      held.push(at);
      return at;
    });
    try {
      var result = program['_' + name].apply(null, values);
      if (!returnsText) return result;
      var heap = program.HEAPU8, end = result;
      while (heap[end] !== 0) end++;
      return fromUtf8.decode(heap.subarray(result, end));
    } finally {
      held.forEach(function (at) { program._free(at); });
    }
  }

  function setState(state, text) {
    body.dataset.state = state;
    if (text !== undefined) statusLine.textContent = text;
    updateButtons();
  }

  // Messages are the page's own text, or the program's, and always go in as
  // text, never as markup.
  function showProblem(text) {
    problem.hidden = false;
    problem.textContent = problem.textContent ? problem.textContent + '\n' + text : text;
    if (embed) showNotice(problem.textContent, 0);
    console.warn('nk3d: ' + text);
  }

  var noticeTimer = null;
  function showNotice(text, ms) {
    notice.textContent = text;
    notice.hidden = false;
    clearTimeout(noticeTimer);
    if (ms) noticeTimer = setTimeout(function () { notice.hidden = true; }, ms);
  }

  // Lines the program writes to its standard error ("Runtime error 2 at ...").
  function showErrorLine(line) {
    errors.hidden = false;
    errors.textContent += line + '\n';
    if (embed) showNotice(errors.textContent.trim(), 0);
    console.log(line);
  }

  // ---------------------------------------------------------------------
  // The picture. The program hands over each picture that differs from the
  // last; it goes on the screen at most once an animation frame, the latest
  // one only, and the browser enlarges it.

  // Where the browser draws with a graphics processor, WebGL enlarges the
  // picture "sharp bilinear": the 4:3 shape exactly, every pixel of the PC
  // as large as the next, their edges blended over one screen pixel, as the
  // window shows it. A browser drawing in software (where WebGL would cost
  // more than the demo itself) gets a canvas of the PC's own pixels that CSS
  // enlarges without smoothing: whole multiples where they fit, else pixels
  // a screen pixel apart in size.
  // Whether WebGL here is drawn by a graphics processor: asked of a canvas
  // of its own, since a canvas once given WebGL cannot draw in 2D.
  function hardwareWebGL() {
    var probe = document.createElement('canvas').getContext('webgl', { failIfMajorPerformanceCaveat: true });
    if (!probe) return false;
    var info = probe.getExtension('WEBGL_debug_renderer_info');
    var renderer = info ? String(probe.getParameter(info.UNMASKED_RENDERER_WEBGL)) : '';
    var lose = probe.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return !/swiftshader|llvmpipe|softpipe|software/i.test(renderer);
  }

  function glPainter() {
    if (!window.WebGLRenderingContext || window.nk3dWebGL === 'never') return null;
    if (window.nk3dWebGL !== 'always' && !hardwareWebGL()) return null;
    var gl = screen.getContext('webgl', { alpha: false, antialias: false, depth: false, stencil: false,
      premultipliedAlpha: false });
    if (!gl) return null;
    var sizeAt = null, scaleAt = null, texW = 0, texH = 0, lost = false;
    function shader(type, text) {
      var made = gl.createShader(type);
      gl.shaderSource(made, text);
      gl.compileShader(made);
      return made;
    }
    function build() {
      var program = gl.createProgram();
      gl.attachShader(program, shader(gl.VERTEX_SHADER,
        'attribute vec2 corner; varying vec2 at;' +
        'void main() { at = vec2(corner.x + 1.0, 1.0 - corner.y) * 0.5; gl_Position = vec4(corner, 0.0, 1.0); }'));
      // Each screen pixel takes the PC's pixel it lies in, or blends the two
      // it straddles by how much of it lies in each.
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        'precision highp float; uniform sampler2D picture; uniform vec2 size; uniform vec2 scale; varying vec2 at;' +
        'void main() { vec2 texel = at * size; vec2 whole = floor(texel); vec2 from = fract(texel) - 0.5;' +
        ' vec2 edge = 0.5 - 0.5 / scale;' +
        ' vec2 blend = (from - clamp(from, -edge, edge)) * scale + 0.5;' +
        ' gl_FragColor = texture2D(picture, (whole + blend) / size); }'));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
      gl.useProgram(program);
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
      var corner = gl.getAttribLocation(program, 'corner');
      gl.enableVertexAttribArray(corner);
      gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      gl.uniform1i(gl.getUniformLocation(program, 'picture'), 0);
      sizeAt = gl.getUniformLocation(program, 'size');
      scaleAt = gl.getUniformLocation(program, 'scale');
      texW = texH = 0;
      return true;
    }
    function draw() {
      if (lost || texW === 0) return;
      gl.viewport(0, 0, screen.width, screen.height);
      gl.uniform2f(sizeAt, texW, texH);
      gl.uniform2f(scaleAt, screen.width / texW, screen.height / texH);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    }
    if (!build()) return null;
    screen.addEventListener('webglcontextlost', function (event) {
      event.preventDefault();
      lost = true;
    });
    screen.addEventListener('webglcontextrestored', function () {
      lost = false;
      if (build() && picture) painter.paint(picture, 0, picture.height - 1);
    });
    return {
      name: 'webgl',
      paint: function (image, first, last) {
        if (lost) return;
        if (image.width !== texW || image.height !== texH) {
          texW = image.width;
          texH = image.height;
          gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, texW, texH, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
          first = 0;
          last = texH - 1;
        }
        var rows = new Uint8Array(image.data.buffer, image.data.byteOffset + first * image.width * 4,
          (last - first + 1) * image.width * 4);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, first, image.width, last - first + 1, gl.RGBA, gl.UNSIGNED_BYTE, rows);
        draw();
      },
      // The canvas as many pixels as the screen gives it.
      resize: function (deviceWidth, deviceHeight) {
        if (screen.width === deviceWidth && screen.height === deviceHeight) return;
        screen.width = deviceWidth;
        screen.height = deviceHeight;
        draw();
      },
    };
  }

  // Not synchronised with the page's own painting: a picture goes to the
  // screen without a frame of the whole page (half the browser's work at
  // the demo's pace, drawn in software, where no overlay can tear).
  function canvasPainter() {
    var context = screen.getContext('2d', { alpha: false, desynchronized: true });
    screen.classList.add('pixels');
    return {
      name: '2d',
      paint: function (image, first, last) {
        if (screen.width !== image.width || screen.height !== image.height) {
          screen.width = image.width;
          screen.height = image.height;
          first = 0;
          last = image.height - 1;
        }
        context.putImageData(image, 0, 0, 0, first, image.width, last - first + 1);
      },
      resize: function () {},
    };
  }

  var painter = null;

  function choosePainter() {
    painter = glPainter() || canvasPainter();
    screen.dataset.painter = painter.name;
    layout();
  }

  // The last picture handed over, where the program keeps it: its memory,
  // seen as an ImageData without a copy (made anew when the picture moves
  // or the memory grows). Rows dirtyFirst to dirtyLast are not painted yet.
  var picture = null, pictureAt = 0, pictureHeap = null;
  var dirtyFirst = 0, dirtyLast = -1, paintAsked = false, paintedAt = -Infinity;
  var FrameMs = 1000 / 60;

  function handOver(heap, pointer, width, height, firstRow, lastRow) {
    if (!picture || picture.width !== width || picture.height !== height || pointer !== pictureAt ||
        heap.buffer !== pictureHeap) {
      picture = new ImageData(new Uint8ClampedArray(heap.buffer, pointer, width * height * 4), width, height);
      pictureAt = pointer;
      pictureHeap = heap.buffer;
      firstRow = 0;
      lastRow = height - 1;
    }
    if (dirtyLast < dirtyFirst) {
      dirtyFirst = firstRow;
      dirtyLast = lastRow;
    } else {
      dirtyFirst = Math.min(dirtyFirst, firstRow);
      dirtyLast = Math.max(dirtyLast, lastRow);
    }
    // At most one picture an animation frame: at once when the last went
    // up a frame ago or more, else at the next.
    if (performance.now() - paintedAt >= FrameMs) paint();
    else if (!paintAsked) {
      paintAsked = true;
      requestAnimationFrame(paint);
    }
  }

  function paint() {
    paintAsked = false;
    if (!picture || dirtyLast < dirtyFirst) return;
    if (!painter) choosePainter();
    painter.paint(picture, dirtyFirst, dirtyLast);
    screen.dataset.sourceWidth = picture.width;
    screen.dataset.sourceHeight = picture.height;
    dirtyFirst = 0;
    dirtyLast = -1;
    paintedAt = performance.now();
    // When the page first showed a picture, and first one of the demo's
    // graphics, since the page began to load: the page's own measure.
    if (window.nk3dFirstPictureMs === undefined) window.nk3dFirstPictureMs = paintedAt;
    if (window.nk3dFirstGraphicsMs === undefined && picture.width === 320) window.nk3dFirstGraphicsMs = paintedAt;
  }

  // The picture's pixels as last handed over, for tests: [width, height, RGBA].
  window.nk3dPicture = function () {
    return picture ? [picture.width, picture.height, Array.from(picture.data)] : [0, 0, []];
  };

  // The picture placed as the window places it: 4:3, centred, black bars on
  // the other sides, on whole screen pixels. Drawn in software, whole
  // multiples of 320 x 240 screen pixels where they fill most of the stage
  // (every column of the PC's as wide as the next), else all of it.
  function layout() {
    var width = stage.clientWidth, height = stage.clientHeight;
    if (width <= 0 || height <= 0) return;
    var ratio = window.devicePixelRatio || 1;
    var fit = Math.min(width * ratio / 320, height * ratio / 240);
    var whole = Math.floor(fit);
    var scale = painter && painter.name === '2d' && whole >= 1 && whole / fit >= WholeScaleShare ? whole : fit;
    var w = Math.floor(320 * scale), h = Math.floor(240 * scale);
    var box = stage.getBoundingClientRect();
    screen.style.width = w / ratio + 'px';
    screen.style.height = h / ratio + 'px';
    screen.style.left = Math.round(box.left * ratio + (width * ratio - w) / 2) / ratio - box.left + 'px';
    screen.style.top = Math.round(box.top * ratio + (height * ratio - h) / 2) / ratio - box.top + 'px';
    if (painter) painter.resize(w, h);
  }

  // A file the page makes, saved as a download: nk3d-YYYYMMDD-HHMMSS.EXT.
  function download(blob, extension) {
    var now = new Date();
    function two(n) { return (n < 10 ? '0' : '') + n; }
    var link = document.createElement('a');
    link.download = 'nk3d-' + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' +
      two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds()) + '.' + extension;
    link.href = URL.createObjectURL(blob);
    link.click();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    return link.download;
  }

  function saveScreenshot() {
    if (!picture) return;
    var copy = document.createElement('canvas');
    copy.width = picture.width;
    copy.height = picture.height;
    copy.getContext('2d').putImageData(picture, 0, 0);
    copy.toBlob(function (blob) {
      if (blob) download(blob, 'png');
    }, 'image/png');
  }

  // ---------------------------------------------------------------------
  // Waits. The program sleeps through these while the browser runs: a timer,
  // or one turn of the event loop (a message, which no timer clamp delays),
  // or until an input.

  var turns = [];
  var turnChannel = new MessageChannel();
  turnChannel.port1.onmessage = function () {
    var due = turns;
    turns = [];
    due.forEach(function (wakeUp) { wakeUp(); });
  };
  var inputWaker = null;

  function sleep(ms, wakeUp) {
    if (ms > 0) {
      setTimeout(wakeUp, ms);
      return;
    }
    turns.push(wakeUp);
    if (turns.length === 1) turnChannel.port2.postMessage(0);
  }

  function waitForInput(ms, wakeUp) {
    var timer = setTimeout(wake, ms);
    function wake() {
      clearTimeout(timer);
      inputWaker = null;
      wakeUp();
    }
    inputWaker = wake;
    if (inputs.length > 0) wake();
  }

  function queueInput(input) {
    if (inputs.length >= MaxQueuedInputs) return;
    inputs.push(input);
    if (inputWaker) inputWaker();
  }

  function pressKey(key, ctrl, alt, meta, repeat) {
    queueInput({ key: key, ctrl: ctrl, alt: alt, meta: meta, repeat: repeat });
  }

  // ---------------------------------------------------------------------
  // The player's bar: where the run is (the time, the scenes, a seek bar),
  // its speed, and what can be done with it. The program says what its
  // status line says; the bar shows it and sends the program its controls.

  var sceneNames = [], untouchedMs = [], untouchedEndMs = 84512;
  var bar = {
    active: false,   // a play with the player goes on: the program takes the bar's controls
    ms: 0, scene: 0, quarters: 4, paused: false, replaying: false, waiting: false,
    starts: [], length: 0,   // the scenes' starts so far (-1: not yet), the run's length (0: not known)
    learnt: [],      // a run file's scenes, as earlier passes of it found them
    seeking: false,  // a seek was asked and the program has not said where it is since
    dragMs: null,    // the place the seek bar is dragged to
  };
  var played = { what: null, ended: false };  // the last play, and whether it is over

  function formatMs(ms, tenths) {
    var t = Math.max(0, Math.floor(ms / 100));
    var seconds = Math.floor(t / 10) % 60, minutes = Math.floor(t / 600);
    return minutes + ':' + (seconds < 10 ? '0' : '') + seconds + (tenths ? '.' + (t % 10) : '');
  }

  // Where the scenes begin and how long the run is, as far as the bar can
  // tell: what the run has shown so far (and a run file's earlier passes),
  // the rest from the untouched demo, as much sooner as the run came to its
  // last scene.
  function runShape() {
    var starts = [], shift = 0;
    for (var s = 0; s < SceneCount; s++) {
      var known = bar.starts[s] >= 0 ? bar.starts[s] : bar.learnt[s] >= 0 ? bar.learnt[s] : -1;
      if (known >= 0) {
        shift = known - untouchedMs[s];
        starts.push({ ms: known, guess: false });
      } else {
        starts.push({ ms: Math.max(untouchedMs[s] + shift, bar.ms), guess: true });
      }
    }
    var length = bar.length > 0 ? bar.length : Math.max(untouchedEndMs + shift, bar.ms, starts[SceneCount - 1].ms + 1000);
    return { starts: starts, length: length };
  }

  function sceneAt(shape, ms) {
    var scene = 0;
    for (var s = 1; s < SceneCount; s++) if (shape.starts[s].ms <= ms) scene = s;
    return scene;
  }

  var shownMarks = '', movedAt = -Infinity, barTimer = null, shownTrack = 0, shownPlace = -1;

  // The bar as the program last told it. While the demo plays the seek
  // bar moves at most every BarMoveMs, and the time shows whole seconds
  // (tenths when paused, as the status line's): a page that changes less
  // costs the browser less.
  function drawBar(now) {
    clearTimeout(barTimer);
    barTimer = null;
    var shape = runShape();
    var key = shape.starts.map(function (start) { return start.ms + (start.guess ? '?' : ''); }).join() + '/' + shape.length;
    if (key !== shownMarks) {
      shownMarks = key;
      seekMarks.textContent = '';
      for (var s = 1; s < SceneCount; s++) {
        var mark = document.createElement('span');
        mark.className = 'mark' + (shape.starts[s].guess ? ' guess' : '');
        mark.style.left = (100 * Math.min(1, shape.starts[s].ms / shape.length)) + '%';
        mark.title = sceneNames[s] + ' ' + formatMs(shape.starts[s].ms, true);
        seekMarks.appendChild(mark);
      }
      seek.setAttribute('aria-valuemax', String(Math.round(shape.length / 1000)));
    }
    var ms = bar.dragMs !== null ? bar.dragMs : bar.ms;
    var time = formatMs(ms, bar.paused || bar.dragMs !== null) + ' / ' + formatMs(shape.length, false);
    if (timeText.textContent !== time) {
      timeText.textContent = time;
      seek.setAttribute('aria-valuenow', String(Math.round(ms / 1000)));
      seek.setAttribute('aria-valuetext', formatMs(ms, false) + ', ' + (sceneNames[bar.scene] || ''));
    }
    var scene = sceneNames[bar.dragMs !== null ? sceneAt(shape, ms) : bar.scene] || '';
    if (sceneText.textContent !== scene) sceneText.textContent = scene;
    var state = bar.seeking ? 'seeking\u2026' : bar.paused ? 'paused' : bar.waiting ? 'waiting for a key' : '';
    if (bar.replaying && played.what && played.what.name) state = (state ? state + ', ' : '') + 'replay of ' + played.what.name;
    if (stateText.textContent !== state) stateText.textContent = state;
    var playing = body.dataset.state === 'playing' && !bar.paused;
    if (playPause.classList.contains('paused') === playing) {
      playPause.classList.toggle('paused', !playing);
      playPause.title = playing ? 'Pause (Space)' : 'Play (Space)';
      playPause.setAttribute('aria-label', playing ? 'Pause' : 'Play');
    }
    if (Number(speed.value) !== bar.quarters && document.activeElement !== speed) speed.value = String(bar.quarters);
    // The place: at once when it jumps (a seek, a pause), else every BarMoveMs.
    var width = shownTrack || (shownTrack = seek.clientWidth);
    var share = Math.max(0, Math.min(1, ms / shape.length));
    var place = Math.round(share * width);
    if (place === shownPlace) return;
    now = now || performance.now();
    if (bar.paused || bar.dragMs !== null || now - movedAt >= BarMoveMs || !bar.active) {
      movedAt = now;
      shownPlace = place;
      seekFill.style.transform = 'scaleX(' + place / Math.max(1, width) + ')';
      seekThumb.style.transform = 'translateX(' + place + 'px)';
    } else {
      barTimer = setTimeout(function () { drawBar(); }, BarMoveMs - (now - movedAt));
    }
  }

  // What the program says its status line says.
  function playerSaid(ms, scene, quarters, flags, message) {
    if (!bar.active) {
      bar.active = true;
      updateButtons();
      // Something asked to play before this play's player was there to end it.
      if (next) control('quit');
    }
    bar.ms = ms;
    bar.scene = scene;
    bar.quarters = quarters;
    bar.paused = (flags & 1) !== 0;
    bar.replaying = (flags & 2) !== 0;
    bar.waiting = (flags & 4) !== 0;
    bar.seeking = false;
    if (message && message !== bar.message) showNotice(message, 4000);
    bar.message = message;
    drawBar();
  }

  function scenesSaid(starts, length) {
    bar.starts = starts;
    bar.length = length;
    if (bar.replaying) starts.forEach(function (ms, s) { if (ms >= 0) bar.learnt[s] = ms; });
    drawBar();
  }

  // A control of the bar to the program, taken at its next look at its
  // input. False when no play with the player goes on.
  function control(name, value) {
    if (!bar.active) return false;
    queueInput({ control: name, value: value || 0 });
    return true;
  }

  function seekTo(ms) {
    if (control('seek', ms)) {
      bar.seeking = true;
      bar.ms = ms;
      drawBar();
    } else if (played.ended || body.dataset.state === 'poster') {
      // Over, or not begun: a play from there.
      startPlay({ run: played.what ? played.what.run : '', name: played.what ? played.what.name : '', startMs: ms });
    }
  }

  // The seek bar: a press shows where it would go, the release goes there.
  function seekMsAt(event) {
    var box = seek.getBoundingClientRect();
    var share = Math.max(0, Math.min(1, (event.clientX - box.left) / box.width));
    return Math.round(share * runShape().length);
  }
  function showTip(event, ms) {
    var shape = runShape();
    seekTip.textContent = formatMs(ms, true) + ' ' + sceneNames[sceneAt(shape, ms)];
    seekTip.hidden = false;
    var box = seek.getBoundingClientRect();
    seekTip.style.left = Math.max(0, Math.min(box.width - seekTip.offsetWidth, event.clientX - box.left - seekTip.offsetWidth / 2)) + 'px';
  }
  function seekable() {
    return bar.active || played.ended || body.dataset.state === 'poster';
  }
  seek.addEventListener('pointerdown', function (event) {
    if (!seekable() || event.button !== 0) return;
    event.preventDefault();
    seek.setPointerCapture(event.pointerId);
    bar.dragMs = seekMsAt(event);
    showTip(event, bar.dragMs);
    drawBar();
  });
  seek.addEventListener('pointermove', function (event) {
    if (bar.dragMs !== null) {
      bar.dragMs = seekMsAt(event);
      drawBar();
    }
    if (seekable() && (bar.dragMs !== null || event.pointerType === 'mouse')) showTip(event, bar.dragMs !== null ? bar.dragMs : seekMsAt(event));
  });
  seek.addEventListener('pointerleave', function () { if (bar.dragMs === null) seekTip.hidden = true; });
  function endDrag(event, go) {
    if (bar.dragMs === null) return;
    var ms = bar.dragMs;
    bar.dragMs = null;
    seekTip.hidden = true;
    if (go) seekTo(ms);
    drawBar();
    if (event.pointerType !== 'touch') screen.focus();
  }
  seek.addEventListener('pointerup', function (event) { endDrag(event, true); });
  seek.addEventListener('pointercancel', function (event) { endDrag(event, false); });
  // From the keyboard the seek bar moves as the player's keys do.
  seek.addEventListener('keydown', function (event) {
    var controls = { ArrowLeft: 'back', ArrowRight: 'forward', Home: 'restart', PageUp: 'previous-scene',
      PageDown: 'next-scene', ' ': 'pause' };
    if (!controls[event.key] || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    control(controls[event.key]);
  });
  if (window.ResizeObserver) new ResizeObserver(function () { shownTrack = 0; shownPlace = -1; drawBar(); }).observe(seek);

  // The bar's buttons, as far as what the page is doing allows them.
  function updateButtons() {
    var state = body.dataset.state;
    var after = played.ended && (state === 'ended');
    var set = function (id, on) { document.getElementById(id).disabled = !on; };
    set('play-pause', bar.active || after || state === 'poster');
    set('restart', bar.active || after);
    set('speed', bar.active);
    set('copy-link', bar.active || after || state === 'poster');
    set('save-run', bar.active || after);
    set('open-run', !!program && state !== 'loading');
    seek.classList.toggle('off', !seekable());
  }

  // A pointer's press on a button leaves the keyboard with the picture.
  function clicked(id, act) {
    document.getElementById(id).addEventListener('click', function (event) {
      act();
      if (event.detail > 0) screen.focus();
    });
  }
  clicked('play-pause', function () {
    if (body.dataset.state === 'poster') startPlay(firstPlay());
    else if (played.ended) startPlay(again());
    else control('pause');
  });
  clicked('restart', function () {
    if (!control('restart') && played.ended) startPlay(again());
  });
  speed.addEventListener('change', function () { control('speed', Number(speed.value)); });
  clicked('screenshot', function () {
    // The PC's picture as the program has it (no cursor) while it plays.
    if (!control('screenshot')) saveScreenshot();
  });
  clicked('copy-link', copyLink);
  clicked('save-run', function () {
    if (control('save-run')) return;
    if (!played.ended) return;
    var size = program._malloc(4);
    var at = call('nk3d_run_file', false, [size]);
    var bytes = program.HEAPU8.slice(at, at + program.HEAP32[size >> 2]);
    program._free(size);
    saveRun(bytes);
  });
  clicked('open-run', function () { runFileInput.click(); });

  // A run, to be played again here or by nk3d --play-run FILE.
  function saveRun(bytes) {
    var name = download(new Blob([bytes], { type: 'application/octet-stream' }), 'run');
    showNotice('Saved the run as ' + name + ' (' + bytes.length + ' bytes): drop it on this page, or play it with nk3d --play-run ' + name + '.', 6000);
  }

  // "Copy link": the page with its options, starting at this moment.
  function copyLink() {
    var ms = bar.active || played.ended ? bar.ms : queryStartMs;
    var shared = call('nk3d_share_query', true, [query, ms]);
    var link = window.location.origin + window.location.pathname + shared;
    window.nk3dSharedLink = link;
    var about = bar.replaying ? ' It plays the demo live from there: the run file is not in the link.' : '';
    function said(copied) {
      showNotice((copied ? 'Copied the link: ' : 'The link (copy it from here): ') + link + about, 8000);
    }
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(link).then(function () { said(true); }, function () { said(false); });
    } else {
      said(false);
    }
  }

  // ---------------------------------------------------------------------
  // Run files given the page: chosen, or dropped on it. One that cannot be
  // played is said, and what plays goes on; one that can ends what plays
  // (as closing the window would) and plays.

  function giveRunFile(file) {
    if (!program || body.dataset.state === 'loading') {
      showNotice('The demo is still loading: give it the file again in a moment.', 5000);
      return;
    }
    file.arrayBuffer().then(function (bytes) {
      program.FS.writeFile(CheckedRunFile, new Uint8Array(bytes));
      var bad = call('nk3d_run_file_problem', true, [CheckedRunFile, file.name]);
      if (bad) {
        showNotice(bad, 8000);
        return;
      }
      bar.learnt = [];
      startPlay({ run: CheckedRunFile, name: file.name, startMs: 0 });
    }, function (error) {
      showNotice('The file could not be read (' + error.message + ').', 6000);
    });
  }
  runFileInput.addEventListener('change', function () {
    if (runFileInput.files.length > 0) giveRunFile(runFileInput.files[0]);
    runFileInput.value = '';
  });
  function carriesFiles(event) {
    return event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0;
  }
  var dragDepth = 0;
  document.addEventListener('dragenter', function (event) {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    dragDepth++;
    dropHint.hidden = false;
  });
  document.addEventListener('dragover', function (event) {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('dragleave', function () {
    if (dragDepth > 0 && --dragDepth === 0) dropHint.hidden = true;
  });
  document.addEventListener('drop', function (event) {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    dragDepth = 0;
    dropHint.hidden = true;
    if (event.dataTransfer.files.length > 0) giveRunFile(event.dataTransfer.files[0]);
  });

  var page = {
    show: handOver,
    nextInput: function () { return inputs.shift() || null; },
    screenshot: saveScreenshot,
    sleep: sleep,
    waitForInput: waitForInput,
    waitingForKey: function (waiting) { anyKey.hidden = !waiting; },
    player: playerSaid,
    scenes: scenesSaid,
    saveRun: saveRun,
  };

  // What the bar shows, for tests: the program's last word.
  window.nk3dPlayer = function () {
    return { active: bar.active, ms: bar.ms, scene: sceneNames[bar.scene], quarters: bar.quarters, paused: bar.paused,
      replaying: bar.replaying, waiting: bar.waiting, starts: bar.starts.slice(), length: runShape().length };
  };

  // ---------------------------------------------------------------------
  // Full screen: the player (the picture, its keys and its bar), so that
  // every button stays in reach.

  function fullscreenElement() { return document.fullscreenElement || document.webkitFullscreenElement || null; }

  function toggleFullscreen() {
    if (fullscreenElement()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      return;
    }
    var enabled = document.fullscreenEnabled || document.webkitFullscreenEnabled;
    var request = player.requestFullscreen || player.webkitRequestFullscreen;
    if (!request) {
      showNotice('This browser cannot show the demo full screen.', 6000);
    } else if (!enabled) {
      showNotice(window.self !== window.top
        ? 'Full screen is not allowed here: the page showing this one must allow it (allow="fullscreen" on its iframe).'
        : 'Full screen is not allowed on this page.', 8000);
    } else {
      var asked = request.call(player);
      if (asked && asked.catch) asked.catch(function (error) { showNotice('Full screen was refused: ' + error.message, 6000); });
    }
  }

  // Keys go to the program as the browser names them; it maps them to the
  // PC's codes and the player's keys as the window does. Browser shortcuts
  // (Ctrl or Meta with a key) stay the browser's.
  screen.addEventListener('keydown', function (event) {
    if (event.key === 'Enter' && event.altKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if ((event.ctrlKey && !event.altKey) || event.metaKey) return;
    event.preventDefault();
    pressKey(event.key, event.ctrlKey, event.altKey, event.metaKey, event.repeat);
  });
  screen.addEventListener('focus', function () { focusHint.hidden = true; });
  screen.addEventListener('blur', function () { focusHint.hidden = body.classList.contains('touch'); });
  stage.addEventListener('click', function () { screen.focus(); });

  // The touch screen's keys: each press at once, as a key goes down.
  document.getElementById('touch-keys').addEventListener('pointerdown', function (event) {
    var button = event.target.closest('button[data-key]');
    if (!button) return;
    event.preventDefault();
    pressKey(button.dataset.key, false, false, false, false);
  });
  // Once the page has been touched, the keys stay in view.
  window.addEventListener('touchstart', function () {
    body.classList.add('touch');
    focusHint.hidden = true;
  }, { once: true, passive: true });

  clicked('fullscreen', toggleFullscreen);
  playAgain.addEventListener('click', function () { startPlay(again()); });
  playLive.addEventListener('click', function () { startPlay(null); });
  startButton.addEventListener('click', function () { startPlay(firstPlay()); });
  if (window.ResizeObserver) new ResizeObserver(layout).observe(stage);
  else window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  document.addEventListener('webkitfullscreenchange', layout);

  // The text screen's characters (25 lines of 80), for tests and readers.
  window.nk3dScreenText = function () {
    return program ? call('nk3d_screen_text', true) : '';
  };

  // ---------------------------------------------------------------------
  // Loading: the program's code and the data files, fetched together, with
  // the bytes that have come in on the progress bar.

  var expected = {
    wasm: Number(body.dataset.bytesWasm) || 0,
    script: Number(body.dataset.bytesScript) || 0,
    data: Number(body.dataset.bytesData) || 0,
  };
  var received = { wasm: 0, script: 0, data: 0 };

  function showProgress() {
    var total = expected.wasm + expected.script + expected.data;
    var got = Math.min(received.wasm, expected.wasm) + Math.min(received.script, expected.script) +
      Math.min(received.data, expected.data);
    if (total > 0) progress.value = got / total;
    if (body.dataset.state === 'loading') statusLine.textContent = 'Loading\u2026 ' + Math.floor(100 * progress.value) + ' %';
  }

  // Reads a response's body (a copy of it, where the program's code is
  // compiled from the original), counting its bytes as they come.
  function countBytes(response, part) {
    if (!response.body || !response.body.getReader) return Promise.resolve();
    var reader = response.body.getReader();
    function next() {
      return reader.read().then(function (chunk) {
        if (chunk.done) return;
        received[part] += chunk.value.length;
        showProgress();
        return next();
      });
    }
    return next().catch(function () {});
  }

  var compiled = null, dataFiles = null;

  // The program's code: as the page's head began to compile it, or here.
  function compile() {
    var fetched = (window.nk3dWasm || fetch('nk3d.wasm')).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response;
    });
    function fromBytes() {
      return fetched.then(function (response) { return response.clone().arrayBuffer(); })
        .then(function (bytes) { return WebAssembly.compile(bytes); });
    }
    return fetched.then(function (response) {
      countBytes(response.clone(), 'wasm');
      // A server that does not call the file application/wasm gets the slower way.
      if (!WebAssembly.compileStreaming) return fromBytes();
      return (window.nk3dCompiled || WebAssembly.compileStreaming(response.clone())).catch(fromBytes);
    });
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
        received.data += bytes.byteLength;
        showProgress();
        return { name: name, bytes: new Uint8Array(bytes) };
      }, function (error) {
        showProblem('The data file ' + name + ' could not be loaded (' + error.message + ').');
        return { name: name, bytes: null };
      });
    }));
  }

  function stopped(what) {
    bar.active = false;
    setState('failed', 'The demo stopped.');
    showProblem('The program stopped: ' + what);
  }

  // The program, its data files in place: one instance for every play. Each
  // play powers its PC on again and clears the program's data, as a DOS
  // loader leaves a program's memory, whatever the last play left there.
  function load() {
    window.nk3dInstances = (window.nk3dInstances || 0) + 1;
    return createNk3d({
      nk3dPage: page,
      print: function (line) {
        console.log(line);
        if (/^timedemo: /.test(line)) window.nk3dTimedemo = line;
      },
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

  // What plays next once the play going on has ended (a run file given the
  // page while the demo plays): null, or as startPlay takes it.
  var next = null;

  function ended(code) {
    bar.active = false;
    anyKey.hidden = true;
    if (next) {
      // Left for what comes next: that play's end is the one that tells.
      var what = next;
      next = null;
      play(what);
      return;
    }
    played.ended = true;
    window.nk3dPlayEndedMs = performance.now();
    if (timedemo) call('nk3d_show_screen', false);
    if (wantsFrameLog) {
      var log = document.getElementById('frame-log');
      try {
        log.textContent = program.FS.readFile(FrameLogFile, { encoding: 'utf8' });
      } catch (e) {
        log.textContent = '';
      }
      document.title = 'nk3d: exit ' + code;
    }
    var text = code === 0 ? 'The demo has ended.' : 'The demo ended with exit code ' + code + '.';
    if (window.nk3dTimedemo) text = window.nk3dTimedemo;
    setState('ended', text);
    playLive.hidden = !(played.what && played.what.run);
    endedBox.hidden = false;
    drawBar();
    window.nk3dExitCode = code;
  }

  // After the browser has painted what the page says now.
  function afterPaint(then) {
    requestAnimationFrame(function () { setTimeout(then, 0); });
  }

  // Plays what is asked ({ run: a run file's path in the program's file
  // system, or '' for the demo live as the query says; name: the file's
  // name; startMs: where the player starts }); null: the demo live from the
  // start. What plays now is ended first, as closing the window ends it.
  // The page's first play: the demo live, from where the query's t= says.
  function firstPlay() { return { run: '', name: '', startMs: queryStartMs }; }
  // What played last, once more from its start.
  function again() { return { run: played.what.run, name: played.what.name, startMs: 0 }; }

  function startPlay(what) {
    what = what || { run: '', name: '', startMs: 0 };
    if (body.dataset.state === 'playing') {
      // A timedemo has no player to end it: it ends by itself in a moment,
      // and what was asked plays then.
      next = what;
      control('quit');
      return;
    }
    startButton.hidden = true;
    play(what);
  }

  function play(what) {
    endedBox.hidden = true;
    errors.hidden = true;
    errors.textContent = '';
    window.nk3dExitCode = undefined;
    window.nk3dTimedemo = undefined;
    if (what.run === CheckedRunFile) {
      // The file checked becomes the one played (and played again).
      program.FS.rename(CheckedRunFile, GivenRunFile);
      what = { run: GivenRunFile, name: what.name, startMs: what.startMs };
    }
    if (!played.what || what.run !== played.what.run) bar.learnt = [];
    played.what = what;
    played.ended = false;
    bar.starts = [];
    bar.length = 0;
    bar.ms = what.startMs;
    bar.paused = false;
    bar.waiting = false;
    bar.replaying = !!what.run;
    bar.seeking = what.startMs > 0;
    window.nk3dReplaying = what.run ? what.name : undefined;
    setState('playing', timedemo ? 'Playing the whole demo in virtual time as fast as the browser can\u2026'
                                 : 'Playing.');
    drawBar();
    // The timedemo keeps the browser from painting until it is over: what
    // the page says goes up first.
    (timedemo ? new Promise(function (done) { afterPaint(done); }) : Promise.resolve()).then(function () {
      window.nk3dPlayStartedMs = performance.now();
      screen.focus();
      return Promise.resolve(program.ccall('nk3d_play', 'number', ['string', 'string', 'number'],
        [query, what.run, what.startMs], { async: true }));
    }).then(ended).catch(stopped);
  }

  // The query the page cannot take is refused before anything plays, as the
  // command line refuses a bad option.
  function refuse(text) {
    setState('failed', 'Not playing.');
    showProblem(text);
    window.nk3dExitCode = 64;
  }

  // The program is there: the query looked at, then an embed's poster or the play.
  function begin(module) {
    program = module;
    var bad = call('nk3d_query_problem', true, [query]);
    if (bad) {
      refuse(bad);
      return;
    }
    for (var s = 0; s <= SceneCount; s++) {
      if (s < SceneCount) sceneNames.push(call('nk3d_scene_name', true, [s]));
      var ms = call('nk3d_untouched_ms', false, [s]);
      if (s < SceneCount) untouchedMs.push(ms);
      else untouchedEndMs = ms;
    }
    var switches = call('nk3d_query_switches', false, [query]);
    wantsFrameLog = (switches & 1) !== 0;
    timedemo = (switches & 2) !== 0;
    queryStartMs = call('nk3d_query_start_ms', false, [query]);
    if (timedemo) body.classList.add('timedemo');
    if ((switches & 4) === 0) {
      play(firstPlay());
      return;
    }
    call('nk3d_poster', false, [queryStartMs || PosterMs]);
    bar.ms = queryStartMs;
    bar.scene = sceneAt(runShape(), bar.ms);
    setState('poster', 'Ready.');
    drawBar();
    startButton.hidden = false;
  }

  function start() {
    layout();
    if (window.location.protocol === 'file:') {
      setState('failed', 'Not playing.');
      showProblem('This page was opened as a file, and browsers do not let a page read the files beside it. ' +
        'Serve the folder instead: make serve-web in the source tree, or any static web server ' +
        '(for example python3 -m http.server in this folder), then open the address it gives.');
      return;
    }
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      setState('failed', 'Not playing.');
      showProblem('This browser cannot run WebAssembly, which the demo needs. ' +
        'Any current version of Firefox, Chrome, Safari or Edge can.');
      return;
    }
    showProgress();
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
      received.script = expected.script;
      showProgress();
      data.then(function (files) {
        dataFiles = files;
        return load();
      }).then(begin).catch(stopped);
    };
    document.body.appendChild(script);
    // While the program comes in and compiles: the way to draw it (a
    // graphics processor takes a moment to be asked).
    if (!painter) choosePainter();
  }

  start();
})();
