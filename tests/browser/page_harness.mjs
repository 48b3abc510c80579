// Chromium with a controlled clock and a recording stand-in for the host's
// window.chrome.webview, for the embedded pages' tests.
import { chromium } from 'playwright-core';

// Fake time at which the page's script runs; every timeline offset is
// counted from here. The clock stays paused, so nothing moves until a test
// advances it.
export const ScriptStart = Date.UTC(2030, 0, 1, 0, 0, 0);

const CHROMIUM_FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export async function openBrowser(userDataDir) {
  return chromium.launchPersistentContext(userDataDir, {
    executablePath: process.env.QUARVELIN_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 1024, height: 720 },
  });
}

// Runs before any page script: the locale, an optional fixed Math.random,
// the message recorder and a log of the loading bar's states.
function pageInstruments({ locale, random, host }) {
  Object.defineProperty(Navigator.prototype, 'language', { get: () => locale, configurable: true });
  Object.defineProperty(Navigator.prototype, 'languages', { get: () => (locale ? [locale] : []), configurable: true });
  if (random !== null && random !== undefined) Math.random = () => random;
  window.__posted = [];
  if (host) {
    window.chrome = window.chrome || {};
    window.chrome.webview = {
      postMessage(message) { window.__posted.push({ message, at: Date.now() }); },
    };
  } else if (window.chrome) {
    delete window.chrome.webview;
  }
  window.__barSamples = [];
  new MutationObserver(() => {
    const fill = document.getElementById('loaderFill');
    const label = document.getElementById('loaderLabel');
    if (!fill || !label) return;
    // One callback per timer task: every tick rewrites the label.
    window.__barSamples.push({ at: Date.now(), width: fill.style.width, label: label.textContent });
  }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
}

// host: false opens the page as an ordinary browser would, without the
// shell's window.chrome.webview.
export async function openPage(context, url, { locale = 'en-US', random = null, host = true } = {}) {
  const page = await context.newPage();
  await page.addInitScript(pageInstruments, { locale, random, host });
  await page.clock.install({ time: ScriptStart - 1000 });
  await page.clock.pauseAt(ScriptStart);
  await page.goto(url);
  return page;
}

export async function visibleScreen(page) {
  return page.evaluate(() => [...document.querySelectorAll('.screen.visible')].map((e) => e.id).join(','));
}

// Moves the paused clock to the given offset from the script's start,
// firing every timer on the way.
export async function advanceTo(page, offsetMs) {
  const now = await page.evaluate(() => Date.now());
  const target = ScriptStart + offsetMs;
  if (target > now) await page.clock.runFor(target - now);
}
