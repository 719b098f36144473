// The web page in a real browser (Debian's chromium, headless, driven by
// puppeteer-core): the whole demo in virtual time gives the native reference
// frame logs byte for byte; a real-time run shows the surface and takes a
// real Escape; a missing data file is reported in the page.
//   node web_test.mjs URL REFERENCE_DIR OUT_DIR
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [baseUrl, referenceDir, outDir] = process.argv.slice(2);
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

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
});

// A page that remembers every error it logs.
async function openPage(width = 960, height = 900) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  page.problems = [];
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => page.problems.push('page error: ' + e.message));
  page.on('requestfailed', (r) => page.problems.push('request failed: ' + r.url()));
  return page;
}

async function waitForEnd(page, timeout) {
  await page.waitForFunction(() => window.nk3dExitCode !== undefined || document.body.dataset.state === 'failed',
    { timeout, polling: 100 });
}

// The PC's picture as the canvas shows it, brought back to 320 x 200 (or
// 640 x 400): [width, height, RGBA bytes].
async function shownPicture(page) {
  return page.evaluate(() => {
    const screen = document.getElementById('screen');
    const w = screen.dataset.sourceWidth | 0, h = screen.dataset.sourceHeight | 0;
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    const g = c.getContext('2d');
    g.imageSmoothingEnabled = false;
    g.drawImage(screen, 0, 0, w, h);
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

const figures = {};

// 1. The whole demo in virtual time, with no keys and with the Escape script.
for (const [reference, keys] of [['demo.tsv', ''], ['keys.tsv', EscapeScript]]) {
  const page = await openPage();
  const query = '?virtual-time&frame-log' + (keys ? '&keys=' + encodeURIComponent(keys) : '');
  await page.goto(baseUrl + query);
  await waitForEnd(page, 300000);
  const title = await page.title();
  const log = await page.$eval('#frame-log', (e) => e.textContent);
  fs.writeFileSync(path.join(outDir, 'web-' + reference), log);
  const expected = fs.readFileSync(path.join(referenceDir, reference), 'utf8');
  check(title === 'nk3d: exit 0', `${reference}: the page's title says exit 0 (${title})`);
  check(log === expected, `${reference}: the frame log equals the native reference byte for byte` +
    (log === expected ? '' : ` (${log.split('\n').length - 1} lines against ${expected.split('\n').length - 1}; see ${outDir})`));
  const text = await page.evaluate(() => window.nk3dScreenText());
  check(CreditLines.every((line) => text.includes(line)), `${reference}: the credits are on the text screen at the end`);
  const picture = await shownPicture(page);
  check(picture[0] === 640 && picture[1] === 400 && nonBlack(picture, 0, 0, 640, 400) > 1000,
    `${reference}: the canvas shows the 640 x 400 text screen`);
  check(page.problems.length === 0, `${reference}: no error logged` + (page.problems.length ? ': ' + page.problems.join('; ') : ''));
  if (keys) {
    // "Play again" plays it once more on the same page, frame for frame the same.
    await page.click('#play-again');
    await page.waitForFunction(() => window.nk3dExitCode === undefined, { timeout: 5000 });
    await waitForEnd(page, 300000);
    const again = await page.$eval('#frame-log', (e) => e.textContent);
    check(again === log, `${reference}: "Play again" plays the same frames again`);
  } else {
    figures.virtualSeconds = (await page.evaluate(() => window.nk3dPlayEndedMs - window.nk3dPlayStartedMs)) / 1000;
    await page.screenshot({ path: path.join(outDir, 'credits.png') });
  }
  await page.close();
}

// 2. Real time: the spinning surface, a real Escape, no error; the CPU it takes.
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
  await page.waitForFunction(() => window.nk3dFirstPictureMs !== undefined, { timeout: 10000 });
  await page.waitForFunction(() => window.nk3dFirstGraphicsMs !== undefined, { timeout: 10000 });
  figures.firstPictureMs = await page.evaluate(() => window.nk3dFirstPictureMs);
  figures.firstGraphicsMs = await page.evaluate(() => window.nk3dFirstGraphicsMs);
  await page.click('#screen');
  await new Promise((r) => setTimeout(r, 1500));
  const surface = await shownPicture(page);
  await page.screenshot({ path: path.join(outDir, 'surface.png') });
  // The surface turns about the middle of the screen: lines there, black at the edges.
  const middle = nonBlack(surface, 100, 40, 220, 160), corners = nonBlack(surface, 0, 0, 40, 20) + nonBlack(surface, 280, 180, 320, 200);
  check(surface[0] === 320 && surface[1] === 200 && middle > 300 && corners === 0,
    `real time: the canvas shows the spinning surface (${middle} lit pixels in the middle, ${corners} in the corners)`);
  // The screenshot button saves the PC's own picture, 320 x 200, as a PNG.
  const downloads = path.join(outDir, 'downloads');
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads);
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#screenshot');
  let saved = [];
  for (let i = 0; i < 50 && saved.length === 0; i++) {
    await new Promise((r) => setTimeout(r, 100));
    saved = fs.readdirSync(downloads).filter((f) => f.endsWith('.png'));
  }
  const png = saved.length ? fs.readFileSync(path.join(downloads, saved[0])) : Buffer.alloc(0);
  check(png.length > 24 && png.readUInt32BE(16) === 320 && png.readUInt32BE(20) === 200,
    `real time: the screenshot button saved ${saved[0] || 'nothing'} at 320 x 200`);
  const metric = async () => {
    const m = await session.send('Performance.getMetrics');
    return Object.fromEntries(m.metrics.map((x) => [x.name, x.value]));
  };
  await session.send('Performance.enable');
  const before = await metric();
  await new Promise((r) => setTimeout(r, 4000));
  const after = await metric();
  figures.cpuShare = (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
  await page.keyboard.press('Escape');
  const pressedMs = await page.evaluate(() => performance.now() - window.nk3dPlayStartedMs);
  await new Promise((r) => setTimeout(r, 2500));
  await page.screenshot({ path: path.join(outDir, 'terrain.png') });
  // Escape through the other scenes to the credits, and a key to end them.
  for (let i = 0; i < 120 && (await page.evaluate(() => window.nk3dExitCode)) === undefined; i++) {
    await new Promise((r) => setTimeout(r, 500));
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

// 3. A data file that cannot be fetched: the page says so, and the program
// ends with the run-time error a missing file gives on the PC.
{
  const page = await openPage();
  await page.setRequestInterception(true);
  page.on('request', (r) => (r.url().endsWith('/data/relef.bmp') ? r.respond({ status: 404, body: 'not here' }) : r.continue()));
  // In virtual time, to reach the terrain (the first reader of relef.bmp) at once.
  await page.goto(baseUrl + '?virtual-time&frame-log');
  await waitForEnd(page, 30000);
  const problem = await page.$eval('#problem', (e) => (e.hidden ? '' : e.textContent));
  const errors = await page.$eval('#errors', (e) => (e.hidden ? '' : e.textContent));
  check(/relef\.bmp could not be loaded/.test(problem), `missing file: the page says so ("${problem}")`);
  check(errors.includes('Runtime error 2 at LoadHeightMap(relef.bmp).'), `missing file: the run-time error line is in the page ("${errors.trim()}")`);
  check((await page.title()) === 'nk3d: exit 2', 'missing file: exit code 2');
  await page.screenshot({ path: path.join(outDir, 'missing.png') });
  await page.close();
}

// 4. A browser without WebAssembly: the page says so, and nothing else goes wrong.
{
  const page = await openPage();
  await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
  await page.goto(baseUrl);
  await page.waitForFunction(() => document.body.dataset.state === 'failed', { timeout: 10000 });
  const problem = await page.$eval('#problem', (e) => (e.hidden ? '' : e.textContent));
  check(/cannot run WebAssembly/.test(problem) && page.problems.length === 0,
    `no WebAssembly: the page says so ("${problem}")` + (page.problems.length ? ': ' + page.problems.join('; ') : ''));
  await page.close();
}

await browser.close();
fs.writeFileSync(path.join(outDir, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
console.log('figures: ' + JSON.stringify(figures));
console.log(failures === 0 ? 'web tests: passed' : `web tests: ${failures} FAILED`);
process.exit(failures === 0 ? 0 : 1);
