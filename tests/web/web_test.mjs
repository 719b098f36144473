// The web page in a real browser (Debian's chromium, headless, driven by
// puppeteer-core): the timedemo gives the native reference frame logs byte
// for byte; a real-time run shows the surface and takes a real Escape; a
// phone's touch keys play it to its end; full screen keeps "Play again" in
// reach, and it plays again in the same instance of the program; the
// player's bar pauses, changes the speed and seeks; a run saved from the
// page and given back to it plays the frames the native replay of it
// plays; t= starts there; an embed waits for a click on a poster of that
// moment; the bar is tidy at a phone's width; every query the page
// cannot take, a missing file, no WebAssembly and file:// are said in the
// page.
//   node web_test.mjs URL PLAIN_URL REFERENCE_DIR OUT_DIR WEB_DIR NK3D
// URL serves the page with its precompressed files, PLAIN_URL as a plain
// static server does; NK3D is a native nk3d, which replays the runs.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [baseUrl, plainUrl, referenceDir, outDir, webDir, native] = process.argv.slice(2);
const EscapeScript = '2000:+,2100:*,2200:3,3000:esc,9000:esc,16000:esc,30000:esc,45000:esc,60000:esc,61000:esc';
const CreditLines = [
  'Engine, scenes and art: nk3d team',
  'http://norvik3d.example.org/demo1',
  'ftp://ftp.norvik3d.example.net/nk',
  'Written in 1999, rebuilt in 2026',
];

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok     ' : 'FAILED ') + what);
  if (!ok) failures++;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--allow-file-access-from-files'],
});

// A page that remembers every error it logs; in a context of its own (an
// empty cache) when fresh.
async function openPage(width = 960, height = 900, fresh = false) {
  const page = fresh ? await (await browser.createBrowserContext()).newPage() : await browser.newPage();
  await page.setViewport({ width, height });
  page.problems = [];
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => page.problems.push('page error: ' + e.message));
  page.on('requestfailed', (r) => page.problems.push('request failed: ' + r.url()));
  return page;
}

async function waitForEnd(page, timeout) {
  await page.waitForFunction(() => window.nk3dExitCode !== undefined || document.body.dataset.state === 'failed',
    { timeout, polling: 50 });
}

const problemOf = (page) => page.$eval('#problem', (e) => (e.hidden ? '' : e.textContent));

// The PC's picture as the canvas shows it: [width, height, RGBA bytes].
async function shownPicture(page) {
  return page.evaluate(() => {
    const screen = document.getElementById('screen');
    const w = screen.width, h = screen.height;
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    const g = c.getContext('2d');
    g.drawImage(screen, 0, 0);
    return [w, h, Array.from(g.getImageData(0, 0, w, h).data)];
  });
}

function nonBlack(picture, x0, y0, x1, y1) {
  const [w, , rgba] = picture;
  let n = 0;
  for (let y = y0; y < y1; y++)
    for (let x = x0; x < x1; x++) {
      const i = (y * w + x) * 4;
      if (rgba[i] + rgba[i + 1] + rgba[i + 2] > 0) n++;
    }
  return n;
}

// Whether a button can be pressed where it is: shown, inside the viewport,
// and the topmost element at its middle.
async function reachable(page, selector) {
  return page.$eval(selector, (e) => {
    if (e.hidden || e.offsetParent === null && getComputedStyle(e).position !== 'fixed') return false;
    const r = e.getBoundingClientRect();
    if (r.width === 0 || r.height === 0 || r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight) return false;
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return top === e || e.contains(top);
  });
}

const figures = {};
const shots = (name) => path.join(outDir, name);

// What the page downloads goes to a folder of its own; the next file of
// the kind asked for there, once it is whole.
async function catchDownloads(page, name) {
  const folder = path.join(outDir, name);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder);
  const session = await page.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  const taken = new Set();
  return async (extension) => {
    for (let i = 0; i < 100; i++) {
      const found = fs.readdirSync(folder).filter((f) => f.endsWith(extension) && !taken.has(f));
      if (found.length) {
        taken.add(found[0]);
        return path.join(folder, found[0]);
      }
      await sleep(100);
    }
    return null;
  };
}

// A run file's frames as the native program replays it.
function nativeReplay(runFile) {
  const log = runFile + '.native.tsv';
  execFileSync(native, ['--play-run', runFile, '--frame-log', log], { stdio: ['ignore', 'ignore', 'inherit'] });
  return fs.readFileSync(log, 'utf8');
}

// A run file given to a page with ?frame-log, dropped on it or chosen with
// "Open run", played to its end at the speed given (quarters): its frame log.
async function pageReplay(page, runFile, how, quarters) {
  const before = await page.evaluate(() => window.nk3dPlayEndedMs);
  if (how === 'drop') {
    const bytes = [...fs.readFileSync(runFile)];
    await page.evaluate((bytes, name) => {
      const carried = new DataTransfer();
      carried.items.add(new File([new Uint8Array(bytes)], name));
      document.getElementById('screen').dispatchEvent(new DragEvent('drop', { dataTransfer: carried, bubbles: true, cancelable: true }));
    }, bytes, path.basename(runFile));
  } else {
    await (await page.$('#run-file')).uploadFile(runFile);
  }
  await page.waitForFunction(() => window.nk3dReplaying !== undefined && window.nk3dPlayer().active, { timeout: 20000, polling: 50 });
  if (quarters !== 4) await page.select('#speed', String(quarters));
  await page.waitForFunction((b) => window.nk3dPlayEndedMs !== b && window.nk3dExitCode !== undefined,
    { timeout: 120000, polling: 100 }, before);
  return page.$eval('#frame-log', (e) => e.textContent);
}

// 1. The timedemo, with no keys and with the Escape script: the whole demo
// in virtual time, its frame log the native one byte for byte.
for (const [reference, keys] of [['demo.tsv', ''], ['keys.tsv', EscapeScript]]) {
  const page = await openPage();
  const query = '?timedemo&frame-log' + (keys ? '&keys=' + encodeURIComponent(keys) : '');
  await page.goto(baseUrl + query);
  await waitForEnd(page, 300000);
  const title = await page.title();
  const log = await page.$eval('#frame-log', (e) => e.textContent);
  fs.writeFileSync(path.join(outDir, 'web-' + reference), log);
  const expected = fs.readFileSync(path.join(referenceDir, reference), 'utf8');
  check(title === 'nk3d: exit 0', `${reference}: the page's title says exit 0 (${title})`);
  check(log === expected, `${reference}: the timedemo's frame log equals the native reference byte for byte` +
    (log === expected ? '' : ` (${log.split('\n').length - 1} lines against ${expected.split('\n').length - 1}; see ${outDir})`));
  const status = await page.$eval('#status', (e) => e.textContent);
  const lines = expected.split('\n').length - 1;
  check(new RegExp(`^timedemo: \\d+ renders, ${lines} frames in [0-9.]+ s \\([0-9.]+ renders/s\\)$`).test(status),
    `${reference}: the page shows the timedemo's line ("${status}")`);
  const text = await page.evaluate(() => window.nk3dScreenText());
  check(CreditLines.every((line) => text.includes(line)), `${reference}: the credits are on the text screen at the end`);
  const picture = await shownPicture(page);
  check(picture[0] === 640 && picture[1] === 400 && nonBlack(picture, 0, 0, 640, 400) > 1000,
    `${reference}: the canvas shows the 640 x 400 text screen it ended on`);
  check(page.problems.length === 0, `${reference}: no error logged` + (page.problems.length ? ': ' + page.problems.join('; ') : ''));
  if (keys) {
    // "Play again" plays it once more on the same page, frame for frame the
    // same, and in full screen it is still there to press.
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await page.screenshot({ path: shots('fullscreen-ended.png') });
    check(await reachable(page, '#play-again'), 'full screen: "Play again" is shown and can be pressed');
    const last = await page.evaluate(() => window.nk3dPlayEndedMs);
    await page.click('#play-again');
    await page.waitForFunction((l) => window.nk3dPlayEndedMs !== l && window.nk3dExitCode !== undefined,
      { timeout: 300000, polling: 50 }, last);
    const again = await page.$eval('#frame-log', (e) => e.textContent);
    const instances = await page.evaluate(() => window.nk3dInstances);
    check(again === log && instances === 1,
      `${reference}: "Play again" in full screen plays the same frames again, in the same instance (${instances} made)`);
  } else {
    figures.timedemoLine = status;
  }
  await page.close();
}

// 2. The same from a plain static server, which sends no compressed files;
// and from ours, which sends them to a browser that takes them.
{
  const page = await openPage();
  const encodings = new Map();
  page.on('response', (r) => encodings.set(new URL(r.url()).pathname, r.headers()['content-encoding'] || ''));
  await page.goto(plainUrl + '?timedemo&frame-log');
  await waitForEnd(page, 300000);
  const log = await page.$eval('#frame-log', (e) => e.textContent);
  check(log === fs.readFileSync(path.join(referenceDir, 'demo.tsv'), 'utf8') && encodings.get('/nk3d.wasm') === '',
    `plain server: the page plays the same frames from uncompressed files (wasm encoding "${encodings.get('/nk3d.wasm')}")`);
  await page.close();
  const compressed = await openPage(960, 900, true);
  const sent = new Map();
  compressed.on('response', (r) => sent.set(new URL(r.url()).pathname, r.headers()['content-encoding'] || ''));
  await compressed.goto(baseUrl + '?timedemo');
  await waitForEnd(compressed, 300000);
  check(sent.get('/nk3d.wasm') === 'br' && sent.get('/nk3d.js') === 'br' && sent.get('/data/relef.bmp') === 'br',
    `our server: the program and its data come precompressed (${['/nk3d.wasm', '/nk3d.js', '/data/relef.bmp'].map((p) => p + ' ' + sent.get(p)).join(', ')})`);
  const progress = await compressed.$eval('#progress', (e) => e.value);
  check(progress === 1, `our server: the progress bar reached its end (${progress})`);
  await compressed.browserContext().close();
}

// 2b. Where the browser draws with a graphics processor the page enlarges
// the picture with WebGL (here forced onto the software one): the canvas as
// large as its place on the screen, the credits on it.
{
  const page = await openPage(1280, 900);
  await page.evaluateOnNewDocument(() => { window.nk3dWebGL = 'always'; });
  await page.goto(baseUrl + '?timedemo');
  await waitForEnd(page, 300000);
  await sleep(200);
  const info = await page.$eval('#screen', (e) => ({ painter: e.dataset.painter, w: e.width, h: e.height,
    cssW: e.getBoundingClientRect().width, cssH: e.getBoundingClientRect().height }));
  await page.screenshot({ path: shots('webgl.png') });
  // The credits' yellow letters on blue in the top third of the picture, as
  // the screen shows it.
  const box = await page.$eval('#screen', (e) => { const r = e.getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height / 3 }; });
  const shot = await page.screenshot({ encoding: 'base64', clip: box });
  const colours = await page.evaluate(async (data) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const c = document.createElement('canvas');
    c.width = image.width; c.height = image.height;
    const g = c.getContext('2d');
    g.drawImage(image, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let yellow = 0, blue = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] > 200 && d[i + 1] > 200 && d[i + 2] < 150) yellow++;
      if (d[i] < 40 && d[i + 1] < 40 && d[i + 2] > 120) blue++;
    }
    return { yellow, blue };
  }, shot);
  check(info.painter === 'webgl' && info.w === Math.round(info.cssW) && info.h === Math.round(info.cssH) &&
    Math.abs(info.w / info.h - 4 / 3) < 0.01 && colours.yellow > 5000 && colours.blue > 20000 && page.problems.length === 0,
    `WebGL: the canvas is its ${info.w} x ${info.h} screen pixels at 4:3, drawn by ${info.painter}, the credits on it ` +
    `(${colours.yellow} yellow and ${colours.blue} blue screen pixels)` +
    (page.problems.length ? ': ' + page.problems.join('; ') : ''));
  await page.close();
}

// 3. A slow line (1.5 Mbit/s, 150 ms each way): the progress bar moves
// while the program comes in.
{
  const page = await openPage(960, 900, true);
  const session = await page.target().createCDPSession();
  await session.send('Network.enable');
  await session.send('Network.emulateNetworkConditions',
    { offline: false, latency: 150, downloadThroughput: 1.5e6 / 8, uploadThroughput: 1.5e6 / 8 });
  await page.goto(baseUrl + '?timedemo', { waitUntil: 'domcontentloaded' });
  const seen = new Set();
  for (let i = 0; i < 200; i++) {
    const [state, value] = await page.evaluate(() => [document.body.dataset.state, document.getElementById('progress').value]);
    if (state !== 'loading') break;
    seen.add(Math.round(value * 100));
    await sleep(100);
  }
  const between = [...seen].filter((v) => v > 0 && v < 100).length;
  check(between >= 3, `slow line: the progress bar moved while loading (${[...seen].sort((a, b) => a - b).join(' ')} %)`);
  await page.browserContext().close();
}

// 4. Real time: the spinning surface, a real Escape, the screenshot button.
{
  const expected = fs.readFileSync(path.join(referenceDir, 'demo.tsv'), 'utf8').trim().split('\n').map((l) => l.split('\t'));
  const keyed = fs.readFileSync(path.join(referenceDir, 'keys.tsv'), 'utf8').trim().split('\n').map((l) => l.split('\t'));
  // The terrain's first picture: the first one of the Escape-steered run,
  // after it parts from the unsteered one, that the unsteered one shows too.
  const parted = keyed.findIndex((line, i) => line[3] !== expected[i][3]);
  const seen = new Map(expected.map((line) => [line[3], Number(line[1])]));
  const terrainFirst = keyed.slice(parted).find((line) => seen.has(line[3]))[3];
  const surfaceEndsMs = seen.get(terrainFirst);

  const page = await openPage();
  const session = await page.target().createCDPSession();
  await page.goto(baseUrl + '?frame-log');
  await page.waitForFunction(() => window.nk3dFirstGraphicsMs !== undefined, { timeout: 10000 });
  figures.firstPictureMs = Math.round(await page.evaluate(() => window.nk3dFirstPictureMs));
  await page.click('#screen');
  await sleep(1500);
  const surface = await shownPicture(page);
  await page.screenshot({ path: shots('desktop.png') });
  // The surface turns about the middle of the screen: lines there, black at the edges.
  const middle = nonBlack(surface, 100, 40, 220, 160), corners = nonBlack(surface, 0, 0, 40, 20) + nonBlack(surface, 280, 180, 320, 200);
  check(surface[0] === 320 && surface[1] === 200 && middle > 300 && corners === 0,
    `real time: the canvas holds the 320 x 200 spinning surface (${middle} lit pixels in the middle, ${corners} in the corners)`);
  const rendering = await page.$eval('#screen', (e) => getComputedStyle(e).imageRendering);
  check(rendering === 'pixelated', `real time: the browser enlarges the picture without smoothing (${rendering})`);
  // The screenshot button saves the PC's own picture, 320 x 200, as a PNG.
  const downloads = path.join(outDir, 'downloads');
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads);
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#screenshot');
  let saved = [];
  for (let i = 0; i < 50 && saved.length === 0; i++) {
    await sleep(100);
    saved = fs.readdirSync(downloads).filter((f) => f.endsWith('.png'));
  }
  const png = saved.length ? fs.readFileSync(path.join(downloads, saved[0])) : Buffer.alloc(0);
  check(png.length > 24 && png.readUInt32BE(16) === 320 && png.readUInt32BE(20) === 200,
    `real time: the screenshot button saved ${saved[0] || 'nothing'} at 320 x 200`);
  await page.keyboard.press('Escape');
  const pressedMs = await page.evaluate(() => performance.now() - window.nk3dPlayStartedMs);
  await sleep(2500);
  // Escape through the other scenes to the credits, and a key to end them.
  for (let i = 0; i < 120 && (await page.evaluate(() => window.nk3dExitCode)) === undefined; i++) {
    await sleep(500);
    if (i % 3 === 2) await page.keyboard.press('Escape');
  }
  await waitForEnd(page, 30000);
  const log = (await page.$eval('#frame-log', (e) => e.textContent)).trim().split('\n').map((l) => l.split('\t'));
  fs.writeFileSync(path.join(outDir, 'web-realtime.tsv'), log.map((l) => l.join('\t')).join('\n') + '\n');
  const terrain = log.find((line) => line[3] === terrainFirst);
  check(terrain !== undefined && Number(terrain[1]) < pressedMs + 5000 && Number(terrain[1]) < surfaceEndsMs,
    `real time: Escape at ${Math.round(pressedMs)} ms cut the surface short (terrain from ${terrain ? terrain[1] : '?'} ms, ` +
    `${surfaceEndsMs} ms without it)`);
  check(page.problems.length === 0, 'real time: no error logged' + (page.problems.length ? ': ' + page.problems.join('; ') : ''));
  await page.close();
}

// 0:42.3 as the bar shows a time.
function formatTenths(ms) {
  const t = Math.floor(ms / 100), seconds = Math.floor(t / 10) % 60;
  return Math.floor(t / 600) + ':' + (seconds < 10 ? '0' : '') + seconds + '.' + (t % 10);
}
let wholeRun = null;  // the phone's run, saved at its end

// 5. A phone, 390 x 800, touch only: the touch keys fit the width; Esc on
// them cuts the surface short; and at the credits (reached by a script's
// Escapes, in about 33 s) "Any key" ends the demo.
async function openPhone(query) {
  const page = await openPage(390, 800);
  await page.emulate({ viewport: { width: 390, height: 800, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: await browser.userAgent() });
  await page.goto(baseUrl + query);
  await page.waitForFunction(() => window.nk3dFirstGraphicsMs !== undefined, { timeout: 10000 });
  return page;
}
{
  const page = await openPhone('');
  await sleep(1000);
  await page.screenshot({ path: shots('phone.png') });
  const layout = await page.evaluate(() => {
    const keys = [...document.querySelectorAll('#touch-keys button:not([hidden])')].map((b) => b.getBoundingClientRect());
    return { scroll: document.documentElement.scrollWidth, keys: keys.length, rows: new Set(keys.map((r) => Math.round(r.top))).size,
      smallest: Math.min(...keys.map((r) => Math.min(r.width, r.height))), right: Math.max(...keys.map((r) => r.right)) };
  });
  check(layout.keys === 9 && layout.rows === 1 && layout.scroll <= 390 && layout.right <= 390 && layout.smallest >= 36,
    `phone: nine touch keys in one row within the width (page ${layout.scroll} px wide, keys to ${Math.round(layout.right)} px, ` +
    `the smallest ${Math.round(layout.smallest)} px)`);
  // The surface is lines on black; the terrain after it, filled quads.
  const before = nonBlack(await shownPicture(page), 0, 0, 320, 200);
  await (await page.$('#touch-keys button[data-key="Escape"]')).tap();
  let after = before;
  for (let i = 0; i < 40 && after < 12000; i++) {
    await sleep(100);
    after = nonBlack(await shownPicture(page), 0, 0, 320, 200);
  }
  check(before < 8000 && after >= 12000, `phone: Esc on the touch keys cut the surface short (${before} lit pixels, then ${after})`);
  await page.close();
}
{
  const page = await openPhone('?frame-log&keys=3000:esc,9000:esc');
  await page.waitForFunction(() => !document.getElementById('any-key').hidden, { timeout: 60000, polling: 100 });
  await sleep(300);
  await page.screenshot({ path: shots('phone-credits.png') });
  // The bar in rows a finger can use: play, restart and the speed on one;
  // the other five buttons on the next, spread across the width; the
  // player's word ("waiting for a key") on a line of its own, not between them.
  const bar = await page.evaluate(() => {
    const box = (id) => document.getElementById(id).getBoundingClientRect();
    const first = ['play-pause', 'restart', 'speed'].map(box);
    const second = ['screenshot', 'copy-link', 'save-run', 'open-run', 'fullscreen'].map(box);
    const word = box('player-state');
    const all = first.concat(second);
    return {
      smallest: Math.min(...all.map((r) => Math.min(r.width, r.height))), right: Math.max(...all.map((r) => r.right)),
      rows: [first, second].map((row) => new Set(row.map((r) => Math.round(r.top))).size),
      below: second[0].top >= first[0].bottom, spread: second[4].right - second[0].left,
      apart: all.every((r) => word.top >= r.bottom || word.bottom <= r.top), word: document.getElementById('player-state').textContent,
    };
  });
  check(bar.smallest >= 44 && bar.right <= 390 && bar.rows.join() === '1,1' && bar.below && bar.spread > 300 && bar.apart &&
    bar.word === 'waiting for a key',
    `phone: the bar's buttons in two rows, the second ${Math.round(bar.spread)} px across, each at least 44 px ` +
    `(${Math.round(bar.smallest)}), "${bar.word}" on a line of its own (${bar.apart})`);
  const anyKeyShown = await reachable(page, '#any-key');
  check(anyKeyShown && (await page.evaluate(() => window.nk3dExitCode)) === undefined,
    'phone: the credits wait, with an "Any key" button there to press');
  if (anyKeyShown) await (await page.$('#any-key')).tap();
  await waitForEnd(page, 10000).catch(() => {});
  const code = await page.evaluate(() => window.nk3dExitCode);
  const log = (await page.$eval('#frame-log', (e) => e.textContent)).trim().split('\n');
  check(code === 0 && log[log.length - 1].split('\t')[2] === 'text',
    `phone: "Any key" ended the credits (exit ${code}, the log ending on ${log[log.length - 1]})`);
  // The run, over, saved from the bar: what the credits test replays.
  const downloaded = await catchDownloads(page, 'phone-downloads');
  await (await page.$('#save-run')).tap();
  wholeRun = await downloaded('.run');
  check(wholeRun !== null, `phone: "Save run" saved the run that ended (${wholeRun && path.basename(wholeRun)})`);
  check(page.problems.length === 0, 'phone: no error logged' + (page.problems.length ? ': ' + page.problems.join('; ') : ''));
  await page.close();
}

// 5b. The player's bar on a live run: a pause holds the time, a speed of 2x
// runs it twice as fast, the seek bar goes ahead and back; the run so far
// saved from the bar; and run files given back to the page (dropped, and
// chosen with "Open run") play the frames that the native replay of them
// plays, line for line.
{
  const page = await openPage();
  const downloaded = await catchDownloads(page, 'bar-downloads');
  await page.goto(baseUrl + '?frame-log');
  await page.waitForFunction(() => window.nk3dFirstGraphicsMs !== undefined && window.nk3dPlayer().active, { timeout: 10000 });
  await page.click('#screen');
  await page.keyboard.press('+');
  await page.keyboard.press('3');
  await sleep(1000);
  const pc = () => page.evaluate(() => window.nk3dPlayer());
  await page.click('#play-pause');
  await page.waitForFunction(() => window.nk3dPlayer().paused, { timeout: 5000, polling: 20 });
  const held = (await pc()).ms;
  await sleep(1000);
  const stillHeld = await pc();
  await page.screenshot({ path: shots('bar-paused.png') });
  check(stillHeld.paused && stillHeld.ms === held && (await page.$eval('#time', (e) => e.textContent)).startsWith(formatTenths(held)),
    `bar: the pause button holds the PC's time (${held} ms, then ${stillHeld.ms} ms a second later; the bar says "${await page.$eval('#time', (e) => e.textContent)}")`);
  await page.click('#play-pause');
  await page.select('#speed', '8');
  await page.waitForFunction(() => !window.nk3dPlayer().paused && window.nk3dPlayer().quarters === 8, { timeout: 5000, polling: 20 });
  const fast0 = await pc(), wall0 = Date.now();
  await sleep(2000);
  const fast1 = await pc(), wall1 = Date.now();
  const rate = (fast1.ms - fast0.ms) / (wall1 - wall0);
  check(rate > 1.6 && rate < 2.4, `bar: at 2x the PC's time runs ${rate.toFixed(2)} x the page's`);
  await page.select('#speed', '4');
  // The window's keys for the player: Space pauses and plays on.
  await page.focus('#screen');
  await page.keyboard.press(' ');
  await page.waitForFunction(() => window.nk3dPlayer().paused, { timeout: 5000, polling: 20 }).catch(() => {});
  const spaced = (await pc()).paused;
  await page.keyboard.press(' ');
  await page.waitForFunction(() => !window.nk3dPlayer().paused, { timeout: 5000, polling: 20 }).catch(() => {});
  check(spaced && !(await pc()).paused, 'bar: Space pauses and plays on, as in the window');
  // The seek bar: a click at 20 s runs ahead there; one at 5 s goes back.
  async function seekBarTo(ms) {
    const box = await (await page.$('#seek')).boundingBox();
    const length = (await pc()).length;
    await page.mouse.click(box.x + box.width * ms / length, box.y + box.height / 2);
    await page.waitForFunction((ms) => { const p = window.nk3dPlayer(); return Math.abs(p.ms - ms) < 1500 && p.quarters === 4; },
      { timeout: 30000, polling: 20 }, ms).catch(() => {});
    return pc();
  }
  const ahead = await seekBarTo(20000);
  check(Math.abs(ahead.ms - 20000) < 1500 && ahead.scene === 'surface', `bar: the seek bar ran ahead to ${ahead.ms} ms (${ahead.scene})`);
  const back = await seekBarTo(5000);
  check(Math.abs(back.ms - 5000) < 1500 && back.scene === 'surface', `bar: the seek bar went back to ${back.ms} ms (${back.scene})`);
  await sleep(500);
  await page.keyboard.press('Escape');
  await sleep(1500);
  await page.click('#save-run');
  const soFar = await downloaded('.run');
  check(soFar !== null, `bar: "Save run" saved the run so far (${soFar && path.basename(soFar)})`);
  check(page.problems.length === 0, 'bar: no error logged' + (page.problems.length ? ': ' + page.problems.join('; ') : ''));

  // A file that is no run: said, and what plays goes on.
  const junk = path.join(outDir, 'bar-downloads', 'notes.run');
  fs.writeFileSync(junk, 'not a run\n');
  await (await page.$('#run-file')).uploadFile(junk);
  await page.waitForFunction(() => !document.getElementById('notice').hidden &&
    /cannot be played/.test(document.getElementById('notice').textContent), { timeout: 5000, polling: 20 }).catch(() => {});
  const refused = await page.evaluate(() => [document.getElementById('notice').textContent, document.body.dataset.state, window.nk3dReplaying === undefined]);
  check(/^The file “notes\.run” cannot be played: .+\.$/.test(refused[0]) && refused[1] === 'playing' && refused[2],
    `run file: one that is no run is refused ("${refused[0]}"), the demo plays on`);

  // Given back: the run so far dropped on the page, which ends what plays.
  if (soFar) {
    const native = nativeReplay(soFar);
    const replayed = await pageReplay(page, soFar, 'drop', 4);
    fs.writeFileSync(soFar + '.page.tsv', replayed);
    check(replayed === native && native.split('\n').length > 100,
      `run file dropped: the page replays the frames of nk3d --play-run (${replayed.split('\n').length - 1} lines against ` +
      `${native.split('\n').length - 1})`);
    await page.screenshot({ path: shots('bar-replay-ended.png') });
    check(await reachable(page, '#play-live'), 'run file dropped: at its end "Play it live" is there to press');
  }
  if (wholeRun) {
    const native = nativeReplay(wholeRun);
    const replayed = await pageReplay(page, wholeRun, 'choose', 16);
    fs.writeFileSync(wholeRun + '.page.tsv', replayed);
    const last = replayed.trim().split('\n').pop().split('\t');
    check(replayed === native && last[2] === 'text',
      `run file chosen: the whole run replayed at 4x, the frames of nk3d --play-run (${replayed.split('\n').length - 1} lines ` +
      `against ${native.split('\n').length - 1}), to the credits`);
  }
  const instances = await page.evaluate(() => window.nk3dInstances);
  check(instances === 1 && page.problems.length === 0, `run files: played in the same instance (${instances} made)` +
    (page.problems.length ? ': ' + page.problems.join('; ') : ''));
  await page.close();
}

// 5c. t= starts there by seeking, and "copy link" gives the moment back.
{
  const page = await openPage();
  await page.goto(baseUrl + '?t=20&virtual-time');
  await page.waitForFunction(() => window.nk3dPlayer().active && !window.nk3dPlayer().paused && window.nk3dPlayer().ms >= 20000,
    { timeout: 30000, polling: 20 }).catch(() => {});
  const started = await page.evaluate(() => window.nk3dPlayer());
  check(started.ms >= 20000 && started.ms < 23000 && started.scene === 'surface', `t=20: the player started at ${started.ms} ms (${started.scene})`);
  await page.click('#play-pause');
  await page.waitForFunction(() => window.nk3dPlayer().paused, { timeout: 5000, polling: 20 });
  const at = (await page.evaluate(() => window.nk3dPlayer())).ms;
  await page.click('#copy-link');
  const link = await page.evaluate(() => window.nk3dSharedLink);
  const expected = '?virtual-time&t=' + (Math.floor(at / 100) / 10);
  check(link === baseUrl + expected, `copy link: ${link} (the pause at ${at} ms)`);
  await page.close();
}

// 6. An embed: a poster and a Play button, nothing played before the click;
// the page fits its frame; in an iframe without allow="fullscreen" the Full
// screen button says why it cannot.
{
  const page = await openPage(640, 420);
  await page.goto(baseUrl + '?embed');
  await page.waitForFunction(() => document.body.dataset.state === 'poster', { timeout: 20000 });
  await sleep(200);
  await page.screenshot({ path: shots('embed.png') });
  const poster = await shownPicture(page);
  const fits = await page.evaluate(() => document.documentElement.scrollHeight <= innerHeight && document.documentElement.scrollWidth <= innerWidth);
  check(poster[0] === 320 && nonBlack(poster, 0, 0, 320, 200) > 2000 && fits && (await reachable(page, '#start')),
    `embed: a poster (${nonBlack(poster, 0, 0, 320, 200)} lit pixels) and a Play button, the page inside its frame`);
  await sleep(1000);
  check((await page.evaluate(() => window.nk3dPlayStartedMs)) === undefined, 'embed: nothing plays before the click');
  await page.click('#start');
  await page.waitForFunction(() => document.body.dataset.state === 'playing' && window.nk3dFirstGraphicsMs !== undefined, { timeout: 10000 });
  check(true, 'embed: the click starts the demo');
  await page.close();

  // An embed with t=: its poster is that moment (the aircraft in a navy
  // sky, where the untouched poster is the grey rings), and the click plays
  // from there, never from the start.
  const at = await openPage(640, 420);
  await at.goto(baseUrl + '?embed&virtual-time&t=61');
  await at.waitForFunction(() => document.body.dataset.state === 'poster', { timeout: 20000 });
  const sky = await shownPicture(at);
  const [w, , rgba] = sky;
  let navy = 0;
  for (let i = 0; i < rgba.length; i += 4) if (rgba[i] < 40 && rgba[i + 1] < 40 && rgba[i + 2] > 80) navy++;
  const waiting = await at.evaluate(() => [window.nk3dPlayer(), document.getElementById('time').textContent,
    document.getElementById('seek').getAttribute('aria-valuetext')]);
  check(w === 320 && navy > 32000 && waiting[0].ms === 61000 && waiting[1].startsWith('1:01 /') && waiting[2] === '1:01, aircraft',
    `embed t=61: the poster is the aircraft at 1:01 (${navy} navy pixels; the bar "${waiting[1]}", "${waiting[2]}")`);
  await at.click('#start');
  await at.waitForFunction(() => {
    const p = window.nk3dPlayer();
    if (p.active) window.lowestMs = Math.min(window.lowestMs === undefined ? Infinity : window.lowestMs, p.ms);
    return p.active && !p.paused && p.ms >= 61000;
  }, { timeout: 30000, polling: 10 }).catch(() => {});
  const playing = await at.evaluate(() => [window.nk3dPlayer(), window.lowestMs]);
  check(playing[0].ms >= 61000 && playing[0].ms < 62500 && playing[1] >= 61000 && playing[0].scene === 'aircraft',
    `embed t=61: the click played from ${playing[0].ms} ms (${playing[0].scene}), nothing earlier reported (${playing[1]} ms)`);
  check(at.problems.length === 0, 'embed t=61: no error logged' + (at.problems.length ? ': ' + at.problems.join('; ') : ''));
  await at.close();

  // The host page of another origin (localhost against 127.0.0.1), as an
  // archive of demos embeds it.
  const host = await openPage(800, 600);
  await host.goto(baseUrl.replace('127.0.0.1', 'localhost') + 'nk3d.css');
  for (const allow of ['', 'fullscreen']) {
    await host.evaluate((src, allow) => {
      document.body.innerHTML = '';
      const frame = document.createElement('iframe');
      frame.width = 640; frame.height = 420;
      if (allow) frame.allow = allow;
      frame.src = src;
      document.body.appendChild(frame);
    }, baseUrl + '?embed', allow);
    const handle = await host.waitForSelector('iframe');
    const frame = await handle.contentFrame();
    await frame.waitForFunction(() => document.body.dataset.state === 'poster', { timeout: 20000 });
    await frame.click('#fullscreen');
    await sleep(500);
    const said = await frame.$eval('#notice', (e) => (e.hidden ? '' : e.textContent));
    const full = await frame.evaluate(() => document.fullscreenElement !== null);
    if (allow) check(full && said === '', 'iframe with allow="fullscreen": the Full screen button goes full screen');
    else check(!full && /allow="fullscreen"/.test(said), `iframe without allow="fullscreen": the page says so ("${said}")`);
    if (!allow) await host.screenshot({ path: shots('iframe-no-fullscreen.png') });
  }
  await host.close();
}

// 7. Queries the page cannot take: one message each, in the page's words,
// naming what it takes, nothing played; long values cut; and the good ones
// that read like bad ones.
{
  const long = 'x'.repeat(60000);
  const cases = [
    ['?bogus=1', /“bogus” is not an option of this page\. Its options are clock=bios or clock=exact, virtual-time, keys=SCRIPT .*, frame-log, timedemo, embed and t=SECONDS \(for example t=42\.5\)\./],
    ['?scale=3', /“scale” is not an option of this page/],
    ['?clock=fast', /clock=“fast” is not a clock of this page: clock=bios .* clock=exact/],
    ['?clock', /clock needs a value: clock=bios or clock=exact/],
    ['?virtual-time=maybe', /virtual-time=“maybe” is neither on nor off/],
    ['?keys=3000:escape', /keys=“3000:escape” is not a key script \(unknown key 'escape'\)\. A script is a comma-separated list of MS:KEY/],
    ['?keys=1000:%00junk', /keys=“1000:%00junk”: a value cannot hold %00 \(a NUL byte\)\./],
    ['?keys=' + long, new RegExp(`keys=“x{40}…” is not a key script \\(expected MS:KEY at 'x{40}…'\\)`)],
    ['?' + long + '=1', new RegExp(`^“x{40}…” is not an option of this page`)],
    ['?<b>bold</b>', /“<b>bold<\/b>” is not an option/],
  ];
  for (const [query, expected] of cases) {
    const page = await openPage();
    await page.goto(baseUrl + query);
    await waitForEnd(page, 20000);
    const said = await problemOf(page);
    const shown = await page.evaluate(() => ({ code: window.nk3dExitCode, played: window.nk3dPlayStartedMs, bold: document.querySelectorAll('#problem b').length }));
    const label = query.length > 60 ? query.slice(0, 30) + '… (' + query.length + ' characters)' : query;
    check(expected.test(said) && said.length < 400 && !said.includes('--help') && shown.code === 64 &&
      shown.played === undefined && shown.bold === 0, `query ${label}: refused with "${said.slice(0, 160)}"`);
    await page.close();
  }
  // Switches turned off, and the names sites add to shared links: played.
  for (const query of ['?virtual-time=no&frame-log=no', '?utm_source=chat&fbclid=abc']) {
    const page = await openPage();
    await page.goto(baseUrl + query);
    await page.waitForFunction(() => window.nk3dFirstGraphicsMs !== undefined, { timeout: 10000 });
    await sleep(1000);
    const state = await page.evaluate(() => [document.body.dataset.state, window.nk3dExitCode === undefined, document.getElementById('problem').hidden]);
    // In virtual time the page would be at the credits by now.
    check(state[0] === 'playing' && state[1] && state[2],
      `query ${query}: taken, and the demo plays in real time (${state[0]})`);
    await page.close();
  }
}

// 8. A data file that cannot be fetched: the page says so, and the program
// ends with the run-time error a missing file gives on the PC. The program
// served as an unknown type still compiles, the slower way.
{
  const page = await openPage();
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    if (r.url().endsWith('/data/relef.bmp')) return r.respond({ status: 404, body: 'not here' });
    if (r.url().endsWith('/nk3d.wasm')) {
      return r.respond({ status: 200, contentType: 'application/octet-stream', body: fs.readFileSync(path.join(webDir, 'nk3d.wasm')) });
    }
    return r.continue();
  });
  await page.goto(baseUrl + '?timedemo&frame-log');
  await waitForEnd(page, 30000);
  const problem = await problemOf(page);
  const errors = await page.$eval('#errors', (e) => (e.hidden ? '' : e.textContent));
  check(/relef\.bmp could not be loaded/.test(problem), `missing file: the page says so ("${problem}")`);
  check(errors.includes('Runtime error 2 at LoadHeightMap(relef.bmp).'), `missing file: the run-time error line is in the page ("${errors.trim()}")`);
  check((await page.title()) === 'nk3d: exit 2', 'missing file: exit code 2, the program compiled from a file of no known type');
  await page.close();
}

// 9. A browser without WebAssembly, and the page opened as a file: the page
// says so, and nothing else goes wrong.
{
  const page = await openPage();
  await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
  await page.goto(baseUrl);
  await page.waitForFunction(() => document.body.dataset.state === 'failed', { timeout: 10000 });
  const problem = await problemOf(page);
  check(/cannot run WebAssembly/.test(problem) && page.problems.length === 0,
    `no WebAssembly: the page says so ("${problem}")` + (page.problems.length ? ': ' + page.problems.join('; ') : ''));
  await page.close();

  const file = await openPage();
  await file.goto('file://' + path.resolve(webDir, 'index.html'));
  await file.waitForFunction(() => document.body.dataset.state === 'failed', { timeout: 10000 });
  const said = await problemOf(file);
  check(/opened as a file/.test(said) && /make serve-web/.test(said) && /static web server/.test(said) && file.problems.length === 0,
    `file://: the page says how to serve it ("${said}")` + (file.problems.length ? ': ' + file.problems.join('; ') : ''));
  await file.close();
}

await browser.close();
fs.writeFileSync(path.join(outDir, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
console.log('figures: ' + JSON.stringify(figures));
console.log(failures === 0 ? 'web tests: passed' : `web tests: ${failures} FAILED`);
process.exit(failures === 0 ? 0 : 1);
