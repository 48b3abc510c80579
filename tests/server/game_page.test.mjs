// The game page in Debian's Chromium, reaching the server the way the shell's
// real-engine mode will: host resolver rules to loopback and the certificate
// trusted by its key hash. Requests to the game's origin are signed in the
// browser (as the shell signs them); the page must then show every one of its
// requests verified, the second origin must get none of the headers, and the
// game must play with the mouse and the keyboard. Screenshots land in
// <build>/screenshots/server/.
//
// usage: node --test tests/server/game_page.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

import { chromium } from 'playwright-core';

import { REFUSAL_BODY } from '../../server/verify-signature.mjs';
import { makeCert, signedHeaders, startServer, tempDir } from './server_harness.mjs';

const work = tempDir('quarvelin-game-page-');
const screenshotDir = process.env.QUARVELIN_BUILD_DIR
  ? path.join(process.env.QUARVELIN_BUILD_DIR, 'screenshots', 'server') : path.join(work, 'screenshots');
let server;
let context;
let gameOrigin;

before(async () => {
  fs.mkdirSync(screenshotDir, { recursive: true });
  const certDir = path.join(work, 'cert');
  makeCert(certDir);
  server = await startServer({ certDir });
  gameOrigin = server.ready.game.origin;
  context = await chromium.launchPersistentContext(path.join(work, 'profile'), {
    executablePath: process.env.QUARVELIN_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1024, height: 720 },
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      `--host-resolver-rules=${server.ready.hostResolverRules}`,
      `--ignore-certificate-errors-spki-list=${server.ready.spki}`],
  });
});
after(async () => {
  await context?.close();
  await server?.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

// Every request to the game's origin gets the three headers, nothing else does.
async function signedPage() {
  const page = await context.newPage();
  await page.route((url) => url.origin === gameOrigin, (route) => route.continue({
    headers: { ...route.request().headers(), ...signedHeaders() },
  }));
  return page;
}

const snapshot = (page) => page.evaluate(() => window.quarvelinGame.snapshot());

// Page coordinates of a point on the 800x520 canvas.
async function canvasPoint(page, x, y) {
  const box = await page.locator('#game').boundingBox();
  return { x: box.x + (x / 800) * box.width, y: box.y + (y / 520) * box.height };
}

describe('the game page in Chromium', { timeout: 120000 }, () => {
  it('shows all four of its requests verified and the other origin without signing headers', async () => {
    const page = await signedPage();
    const response = await page.goto(`${gameOrigin}/`);
    assert.equal(response.status(), 200);
    assert.equal(await page.title(), 'Quarvelin');
    await page.waitForSelector('#requests.verified', { timeout: 20000 });
    assert.equal(await page.textContent('#requests'), '4 of 4 requests verified · other origin got no signing headers');
    assert.equal(await page.evaluate(() => document.getElementById('star-image').naturalWidth), 64, 'the second origin\'s image loaded');

    const summary = await page.evaluate(() => window.quarvelinVerdicts);
    const entries = (await server.logSince(0)).filter((e) => e.page === summary.page);
    assert.deepEqual(entries.map((e) => `${e.origin} ${e.path} ${e.kind} ${e.verdict}`).sort(), [
      'cdn /star.svg image clean',
      'game / document verified',
      'game /api/verdicts fetch verified',
      'game /game.js script verified',
      'game /gem.svg image verified',
    ]);
    assert.deepEqual(entries.find((e) => e.origin === 'cdn').headers, { client: false, timestamp: false, signature: false });
    await page.screenshot({ path: path.join(screenshotDir, 'title.png') });
    await page.close();
  });

  it('plays: a click starts, the arrow keys and the mouse move the tray, caught gems score', async () => {
    const page = await signedPage();
    await page.goto(`${gameOrigin}/`);
    await page.waitForFunction(() => window.quarvelinGame);
    assert.equal((await snapshot(page)).phase, 'title');
    const middle = await canvasPoint(page, 400, 300);
    await page.mouse.click(middle.x, middle.y);
    assert.equal((await snapshot(page)).phase, 'playing');

    const before = (await snapshot(page)).trayX;
    await page.keyboard.down('ArrowLeft');
    await page.waitForFunction((x) => window.quarvelinGame.snapshot().trayX < x - 50, before, { timeout: 5000 });
    await page.keyboard.up('ArrowLeft');

    // Follow the lowest gem with the mouse until one lands in the tray.
    const deadline = Date.now() + 30000;
    let state = await snapshot(page);
    while (state.score === 0 && state.phase === 'playing' && Date.now() < deadline) {
      const gem = state.items.filter((item) => item.kind !== 'shard').sort((a, b) => b.y - a.y)[0];
      if (gem) {
        const point = await canvasPoint(page, gem.x, 480);
        await page.mouse.move(point.x, point.y);
      }
      await page.waitForTimeout(30);
      state = await snapshot(page);
    }
    assert.ok(state.score > 0, `a gem was caught (${JSON.stringify(state)})`);
    await page.screenshot({ path: path.join(screenshotDir, 'playing.png') });
    await page.close();
  });

  it('ends when the lives are gone and starts again on a click', async () => {
    const page = await signedPage();
    await page.goto(`${gameOrigin}/`);
    await page.waitForFunction(() => window.quarvelinGame);
    await page.keyboard.press('Space');
    assert.equal((await snapshot(page)).phase, 'playing');
    // Left alone, gems reach the floor.
    await page.waitForFunction(() => window.quarvelinGame.snapshot().phase === 'over', null, { timeout: 60000 });
    await page.screenshot({ path: path.join(screenshotDir, 'game-over.png') });
    const middle = await canvasPoint(page, 400, 300);
    await page.mouse.click(middle.x, middle.y);
    const again = await snapshot(page);
    assert.deepEqual([again.phase, again.score, again.lives], ['playing', 0, 3]);
    await page.close();
  });

  it('refuses the page to a browser that does not sign', async () => {
    const page = await context.newPage();
    const response = await page.goto(`${gameOrigin}/`);
    assert.equal(response.status(), 401);
    assert.equal((await page.textContent('body')).trim(), REFUSAL_BODY.trim());
    await page.close();
  });
});
