// The embedded pages in Chromium: texts by locale, the start-up timeline,
// the loading bar, and the messages posted to the host.
//
// usage: node pages.test.mjs <quarvelin-doctor.exe>
// Needs QUARVELIN_WINE_RUN and QUARVELIN_BUILD_DIR (CTest sets both).
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { openBrowser, openPage, visibleScreen, advanceTo, ScriptStart } from './page_harness.mjs';

const doctor = process.argv[2];
const buildDir = process.env.QUARVELIN_BUILD_DIR;
const wineRun = process.env.QUARVELIN_WINE_RUN;
if (!doctor || !buildDir || !wineRun) {
  console.error('usage: QUARVELIN_WINE_RUN=... QUARVELIN_BUILD_DIR=... node pages.test.mjs <quarvelin-doctor.exe>');
  process.exit(2);
}
const pagesDir = path.join(buildDir, 'tests', 'browser');
const screenshotDir = path.join(buildDir, 'screenshots', 'pages');

const POLISH = {
  title: 'Ostrzeżenie: przeczytaj przed rozpoczęciem gry',
  bodyStart: 'Bardzo mały odsetek osób może doświadczyć ataku padaczki pod wpływem pewnych obrazów, w tym określonych wzorów świetlnych lub migających świateł w grach wideo.',
  errTitle: 'Nie można połączyć się z serwerem',
  errSubtitle: 'Sprawdź połączenie z internetem i spróbuj ponownie.',
  retry: 'Spróbuj ponownie',
};
const ENGLISH = {
  title: 'Warning: Please read before playing',
  bodyStart: 'A very small percentage of individuals may experience epileptic seizures when exposed to certain visual images, including certain light patterns or flashing lights in video games.',
  errTitle: 'Could not connect to the server',
  errSubtitle: 'Check your internet connection and try again.',
  retry: 'Try again',
};
const LOCALES = [
  ['pl', POLISH], ['pl-PL', POLISH], ['PL', POLISH],
  ['en-US', ENGLISH], ['de-DE', ENGLISH], ['', ENGLISH],
];

let browser;
let loaderUrl;
let errorUrl;

function writePage(name) {
  const html = execFileSync(wineRun, [doctor, 'page', name], { maxBuffer: 64 * 1024 * 1024 });
  const file = path.join(pagesDir, `${name}.html`);
  fs.writeFileSync(file, html);
  return pathToFileURL(file).href;
}

async function screenshot(page, name) {
  // Opacity fades are CSS transitions, which run on real time.
  await page.waitForTimeout(700);
  await page.screenshot({ path: path.join(screenshotDir, `${name}.png`) });
}

// The document's frame and its elements in document order, one line each,
// indented by depth: tag, #id, .classes and [alt], as a person reads markup.
async function documentOutline(page) {
  return page.evaluate(() => {
    const lines = [];
    const walk = (element, depth) => {
      const alt = element.getAttribute('alt');
      lines.push('  '.repeat(depth) + element.tagName.toLowerCase() + (element.id ? `#${element.id}` : '') +
        [...element.classList].map((c) => `.${c}`).join('') + (alt !== null ? `[alt="${alt}"]` : ''));
      for (const child of element.children) walk(child, depth + 1);
    };
    walk(document.documentElement, 0);
    return {
      doctype: document.doctype?.name,
      htmlAttributes: document.documentElement.getAttributeNames(),
      charset: document.querySelector('head > meta')?.getAttribute('charset'),
      styleSheets: document.styleSheets.length,
      selectors: [...document.styleSheets[0].cssRules].map((rule) => rule.selectorText),
      lines,
    };
  });
}

async function collectPageErrors(page) {
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  return errors;
}

before(async () => {
  fs.mkdirSync(pagesDir, { recursive: true });
  fs.mkdirSync(screenshotDir, { recursive: true });
  loaderUrl = writePage('loader');
  errorUrl = writePage('error');
  browser = await openBrowser(fs.mkdtempSync(path.join(os.tmpdir(), 'quarvelin-chromium-')));
});

after(async () => {
  await browser?.close();
});

describe('loader page', () => {
  for (const [locale, texts] of LOCALES) {
    it(`shows the ${texts === POLISH ? 'Polish' : 'English'} warning for locale "${locale}"`, async () => {
      const page = await openPage(browser, loaderUrl, { locale });
      const title = await page.textContent('#epilepsyTitle');
      const body = await page.textContent('#epilepsyBody');
      assert.equal(title, texts.title);
      assert.ok(body.startsWith(texts.bodyStart), body);
      assert.equal(body.split(/(?<=\.) /).length, 5, 'five sentences');
      if (locale === 'pl' || locale === 'en-US') await screenshot(page, `warning-${locale}`);
      await page.close();
    });
  }

  it('shows the warning until 3 s, the splash until 6 s, then the loader', async () => {
    const page = await openPage(browser, loaderUrl, { locale: 'en-US' });
    assert.equal(await visibleScreen(page), 'epilepsy');
    await advanceTo(page, 2999);
    assert.equal(await visibleScreen(page), 'epilepsy');
    await advanceTo(page, 3000);
    assert.equal(await visibleScreen(page), 'splash');
    await screenshot(page, 'splash');
    await advanceTo(page, 5999);
    assert.equal(await visibleScreen(page), 'splash');
    await advanceTo(page, 6000);
    assert.equal(await visibleScreen(page), 'loader');
    await advanceTo(page, 6360);
    await screenshot(page, 'loader-ramp');
    await advanceTo(page, 6700);
    await screenshot(page, 'loader-full');
    await advanceTo(page, 20000);
    assert.equal(await visibleScreen(page), 'loader', 'the page never moves on by itself');
    assert.equal(page.url(), loaderUrl);
    await page.close();
  });

  it('posts "startGame" exactly once, at 6.7 s', async () => {
    const page = await openPage(browser, loaderUrl, { locale: 'pl-PL' });
    await advanceTo(page, 6699);
    assert.deepEqual(await page.evaluate(() => window.__posted), []);
    await advanceTo(page, 6700);
    await advanceTo(page, 60000);
    const posted = await page.evaluate(() => window.__posted);
    assert.deepEqual(posted, [{ message: 'startGame', at: ScriptStart + 6700 }]);
    await page.close();
  });

  for (const [name, random] of [['random', null], ['always nearly 1', 0.999999], ['always 0', 0]]) {
    it(`keeps bar and label at or below 90% until the jump to 100% (Math.random ${name})`, async () => {
      const page = await openPage(browser, loaderUrl, { locale: 'en-US', random });
      for (let at = 6000; at <= 6700; at += 20) await advanceTo(page, at);
      const { posted, samples } = await page.evaluate(() => ({ posted: window.__posted, samples: window.__barSamples }));
      assert.equal(posted.length, 1);
      const jumpAt = posted[0].at;
      const before = samples.filter((s) => s.at < jumpAt);
      const afterJump = samples.filter((s) => s.at >= jumpAt);
      const ticks = before.filter((s) => s.at > ScriptStart + 6000).map((s) => s.at - ScriptStart);
      assert.deepEqual(ticks, [6120, 6240, 6360, 6480, 6600], 'a 120 ms tick from the loader screen on');
      for (const s of before) {
        const width = parseFloat(s.width || '0');
        const label = parseInt(s.label, 10);
        assert.ok(width >= 0 && width <= 90, `bar ${s.width} at ${s.at - ScriptStart} ms`);
        assert.ok(label >= 0 && label <= 90, `label ${s.label} at ${s.at - ScriptStart} ms`);
        assert.equal(label, Math.round(width), 'the label is the bar rounded');
        assert.match(s.label, /^\d+%$/);
      }
      const last = afterJump.at(-1);
      assert.equal(last.width, '100%');
      assert.equal(last.label, '100%');
      if (random === 0) assert.equal(before.at(-1).label, '0%');
      if (random === 0.999999) assert.ok(parseInt(before.at(-1).label, 10) <= 60, 'five ticks of at most 12');
      await page.close();
    });
  }

  it('has the frame and markup the shell relies on, in document order', async () => {
    const page = await openPage(browser, loaderUrl, { locale: 'en-US' });
    assert.deepEqual(await documentOutline(page), {
      doctype: 'html',
      htmlAttributes: [],
      charset: 'utf-8',
      styleSheets: 1,
      selectors: ['html, body', '.screen', '.screen.visible', '#epilepsy', '#epilepsy h1', '#epilepsy p',
        '#splash img', '#loader img', '#loader .bar', '#loader .bar .fill', '#loader .label'],
      lines: [
        'html',
        '  head',
        '    meta',
        '    style',
        '  body',
        '    div#epilepsy.screen.visible',
        '      h1#epilepsyTitle',
        '      p#epilepsyBody',
        '    div#splash.screen',
        '      img[alt="Tavrilo"]',
        '    div#loader.screen',
        '      img[alt="Quarvelin"]',
        '      div.bar',
        '        div#loaderFill.fill',
        '      div#loaderLabel.label',
        '    script',
      ],
    });
    assert.equal(await page.textContent('#loaderLabel'), '0%');
    const colours = await page.evaluate(() => ({
      fill: getComputedStyle(document.getElementById('loaderFill')).backgroundColor,
      body: getComputedStyle(document.body).backgroundColor,
    }));
    assert.deepEqual(colours, { fill: 'rgb(212, 175, 55)', body: 'rgb(16, 16, 20)' });
    await page.close();
  });

  it('runs its whole sequence in an ordinary browser, without the host', async () => {
    const page = await openPage(browser, loaderUrl, { locale: 'en-US', host: false });
    const errors = await collectPageErrors(page);
    await advanceTo(page, 7000);
    assert.equal(await visibleScreen(page), 'loader');
    assert.equal(await page.textContent('#loaderLabel'), '100%');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('works without the logo: empty splash source, warning and message as usual', async () => {
    const html = fs.readFileSync(new URL(loaderUrl), 'utf8').replace(/<img src="data:[^"]*" alt="Tavrilo">/, '<img src="" alt="Tavrilo">');
    const file = path.join(pagesDir, 'loader-without-logo.html');
    fs.writeFileSync(file, html);
    const page = await openPage(browser, pathToFileURL(file).href, { locale: 'en-US' });
    assert.equal(await page.getAttribute('#splash img', 'src'), '');
    assert.equal(await page.textContent('#epilepsyTitle'), ENGLISH.title);
    await advanceTo(page, 6700);
    assert.deepEqual(await page.evaluate(() => window.__posted.map((p) => p.message)), ['startGame']);
    await page.close();
  });
});

describe('error page', () => {
  for (const [locale, texts] of LOCALES) {
    it(`shows the ${texts === POLISH ? 'Polish' : 'English'} texts for locale "${locale}"`, async () => {
      const page = await openPage(browser, errorUrl, { locale });
      assert.equal(await page.textContent('#errTitle'), texts.errTitle);
      assert.equal(await page.textContent('#errSubtitle'), texts.errSubtitle);
      assert.equal(await page.textContent('#retryBtn'), texts.retry);
      if (locale === 'pl' || locale === 'en-US') await screenshot(page, `error-${locale}`);
      await page.close();
    });
  }

  it('has the frame and markup the shell relies on, in document order', async () => {
    const page = await openPage(browser, errorUrl, { locale: 'en-US' });
    assert.deepEqual(await documentOutline(page), {
      doctype: 'html',
      htmlAttributes: [],
      charset: 'utf-8',
      styleSheets: 1,
      selectors: ['html, body', 'img', 'h1', 'p', 'button'],
      lines: [
        'html',
        '  head',
        '    meta',
        '    style',
        '  body',
        '    img[alt="Quarvelin"]',
        '    h1#errTitle',
        '    p#errSubtitle',
        '    button#retryBtn',
        '    script',
      ],
    });
    const colours = await page.evaluate(() => ({
      title: getComputedStyle(document.getElementById('errTitle')).color,
      button: getComputedStyle(document.getElementById('retryBtn')).backgroundColor,
      body: getComputedStyle(document.body).backgroundColor,
    }));
    assert.deepEqual(colours, { title: 'rgb(212, 175, 55)', button: 'rgb(212, 175, 55)', body: 'rgb(16, 16, 20)' });
    await page.close();
  });

  it('lets its button be clicked in an ordinary browser, without the host', async () => {
    const page = await openPage(browser, errorUrl, { locale: 'en-US', host: false });
    const errors = await collectPageErrors(page);
    await page.click('#retryBtn');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('posts one "retry" per click and nothing on its own', async () => {
    const page = await openPage(browser, errorUrl, { locale: 'en-US' });
    await advanceTo(page, 60000);
    assert.deepEqual(await page.evaluate(() => window.__posted), []);
    for (let clicks = 1; clicks <= 3; clicks++) {
      await page.click('#retryBtn');
      assert.deepEqual(await page.evaluate(() => window.__posted.map((p) => p.message)), Array(clicks).fill('retry'));
    }
    await page.close();
  });
});
