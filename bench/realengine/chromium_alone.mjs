// The same page loads in Chromium alone (no Wine, no shell, no stand-in), for
// the real-engine benchmark's ratios: from starting the browser to the first
// painted frame of the start-up page, and from asking for the game to its
// first frame after load (its requests signed here, as the shell signs them).
// Frames come from the same screencast the stand-in paints from.
//
// usage: node chromium_alone.mjs <start-up page .html> <ready JSON of the game server> <width> <height>
// Prints one line of JSON.
import fs from 'node:fs';
import { performance } from 'node:perf_hooks';

import { chromium } from 'playwright-core';

import { signedHeaders } from '../../tests/server/server_harness.mjs';

const [htmlFile, readyJson, width, height] = process.argv.slice(2);
const html = fs.readFileSync(htmlFile, 'utf8');
const ready = JSON.parse(readyJson);
const gameOrigin = ready.game.origin;

const began = performance.now();
const browser = await chromium.launch({
  executablePath: process.env.QUARVELIN_STANDIN_CHROMIUM || '/usr/lib/chromium/chromium',
  headless: true,
  args: ['--headless=new', '--no-sandbox', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--host-resolver-rules=${ready.hostResolverRules}`,
    `--ignore-certificate-errors-spki-list=${ready.spki}`],
});
const context = await browser.newContext({ viewport: { width: Number(width), height: Number(height) } });
const page = await context.newPage();
const cdp = await context.newCDPSession(page);
const frames = [];
cdp.on('Page.screencastFrame', (frame) => {
  frames.push(performance.now());
  cdp.send('Page.screencastFrameAck', { sessionId: frame.sessionId }).catch(() => {});
});
await cdp.send('Page.startScreencast', { format: 'jpeg', quality: 90, maxWidth: 4096, maxHeight: 4096 });

async function frameAfter(time) {
  for (let i = 0; i < 400; i += 1) {
    const found = frames.find((t) => t >= time);
    if (found !== undefined) return found;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  return null;
}

await page.setContent(html);
const contentSet = performance.now();
const startUpFrame = await frameAfter(contentSet);

await page.route((url) => url.origin === gameOrigin, (route) => route.continue({
  headers: { ...route.request().headers(), ...signedHeaders() },
}));
const asked = performance.now();
await page.goto(`${gameOrigin}/`, { waitUntil: 'load' });
const loaded = performance.now();
const gameFrame = await frameAfter(loaded);
const counting = performance.now();
await new Promise((resolve) => setTimeout(resolve, 3000));
const gameFps = frames.filter((t) => t >= counting).length / ((performance.now() - counting) / 1000);

console.log(JSON.stringify({
  start_to_first_frame_ms: startUpFrame - began,
  ask_to_game_frame_ms: gameFrame - asked,
  game_fps: gameFps,
}));
await browser.close();
