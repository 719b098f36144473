// One measurement of the web page in headless Chromium (puppeteer-core),
// printed as one line of JSON; bench/web/page_vs_native.sh runs them.
//   node page_bench.mjs timedemo URL         the timedemo's seconds on a first visit and on the next
//                                            (the browser's compiled code kept), each in a fresh page
//   node page_bench.mjs cpu-scenes URL SECONDS   the real-time page's CPU share, from 2 s after the
//                                            load, over SECONDS of the scenes
//   node page_bench.mjs cpu-credits URL SECONDS  the same while the credits wait for a key
//   node page_bench.mjs cpu-idle URL SECONDS     the same for the browser showing a page with
//                                            nothing moving (the page's style sheet): what
//                                            the browser costs by itself
//   node page_bench.mjs first-picture URL    ms from the load's start to the first picture, and to
//                                            the first of the demo's graphics
// The CPU share is the whole browser's: every process of Chromium's (its
// own, the renderer's, the GPU process's...), from their CPU times in /proc.
import fs from 'node:fs';
import puppeteer from 'puppeteer-core';

const [mode, url, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText || 60);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ClockTicks = 100;  // USER_HZ: /proc's CPU times are in hundredths of a second

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
});

// The CPU time, in ticks, of the browser's process and all it started.
function browserTicks() {
  const processes = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      processes.set(Number(entry), { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  let ticks = 0;
  const pending = [browser.process().pid];
  const seen = new Set();
  while (pending.length) {
    const pid = pending.pop();
    if (seen.has(pid) || !processes.has(pid)) continue;
    seen.add(pid);
    ticks += processes.get(pid).ticks;
    for (const [child, p] of processes) if (p.parent === pid) pending.push(child);
  }
  return ticks;
}

// A fresh page at a desktop's size, at address.
async function pageAt(address) {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 900 });
  await page.goto(address);
  return page;
}

async function cpuShare(page, over) {
  const start = browserTicks(), t0 = Date.now();
  await sleep(over * 1000);
  const ticks = browserTicks() - start, elapsed = (Date.now() - t0) / 1000;
  return { cpuPercent: 100 * ticks / ClockTicks / elapsed, seconds: elapsed,
    state: await page.evaluate(() => document.body.dataset.state) };
}

async function timedemo() {
  const page = await browser.newPage();
  const times = [];
  for (let visit = 0; visit < 2; visit++) {
    await page.goto(url + '?timedemo');
    await page.waitForFunction(() => window.nk3dExitCode !== undefined, { timeout: 300000, polling: 20 });
    const line = await page.evaluate(() => window.nk3dTimedemo || '');
    times.push(Number((/ in ([0-9.]+) s/.exec(line) || [])[1]));
    // The browser keeps the optimised code of a module it compiled for a
    // while: a second visit finds it.
    await sleep(3000);
  }
  return { first: times[0], again: times[1] };
}

let result;
if (mode === 'timedemo') {
  result = await timedemo();
} else if (mode === 'cpu-scenes') {
  const page = await pageAt(url);
  await page.waitForFunction(() => window.nk3dFirstGraphicsMs !== undefined, { timeout: 20000 });
  await sleep(2000);
  result = await cpuShare(page, seconds);
} else if (mode === 'cpu-credits') {
  // The scripted Escapes reach the credits in about 33 s.
  const page = await pageAt(url + '?keys=3000:esc,9000:esc');
  await page.waitForFunction(() => !document.getElementById('any-key').hidden, { timeout: 90000, polling: 200 });
  await sleep(2000);
  result = await cpuShare(page, seconds);
} else if (mode === 'cpu-idle') {
  const page = await pageAt(url + 'nk3d.css');
  await sleep(3000);
  result = { ...(await cpuShare(page, seconds)), state: 'idle' };
} else if (mode === 'first-picture') {
  const context = await browser.createBrowserContext();  // nothing cached
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.nk3dFirstGraphicsMs !== undefined, { timeout: 20000, polling: 10 });
  result = await page.evaluate(() => ({ firstPictureMs: window.nk3dFirstPictureMs, firstGraphicsMs: window.nk3dFirstGraphicsMs }));
} else {
  console.error('page_bench: unknown mode ' + mode);
  process.exit(64);
}
await browser.close();
console.log(JSON.stringify(result));
