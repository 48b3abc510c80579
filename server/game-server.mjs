#!/usr/bin/env node
// The local game server for Quarvelin Desktop: the game's origin over HTTPS on
// loopback, verifying every request's signing headers; a second HTTPS origin
// that must never receive them; and a plain-HTTP control endpoint that
// switches failure modes at run time. Prints one JSON ready line on stdout.
// See server/README.md.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { cdnSite } from './cdn-site.mjs';
import { CRASH_REPORTS_PATH } from './crash-reports.mjs';
import { controlSite } from './control.mjs';
import { gameSite } from './game-site.mjs';
import { MODES, wrongSecretFor } from './modes.mjs';
import { UPDATE_PATH_PREFIX } from './update-files.mjs';
import { switchableListener } from './switchable-listener.mjs';
import { verdictLog } from './verdict-log.mjs';
import { DEFAULT_WINDOW_SECONDS, loadSecret } from './verify-signature.mjs';

const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const LOOPBACK = '127.0.0.1';
const DEFAULTS = {
  gamePort: 8443,
  cdnPort: 8444,
  controlPort: 8445,
  certDir: path.join(SOURCE_DIR, 'build', 'game-server'),
  secret: path.join(SOURCE_DIR, 'config', 'dev-signing-secret.hex'),
  homeUrl: 'https://play.quarvelin.example',
  cdnHost: 'cdn.quarvelin.example',
};

const USAGE = `usage: node server/game-server.mjs [options]
  --game-host NAME      the game's host (default: from QUARVELIN_HOME_URL, else play.quarvelin.example)
  --game-port N         its HTTPS port on 127.0.0.1 (default ${DEFAULTS.gamePort}; 0 = any free port)
  --cdn-host NAME       the second origin's host (default: QUARVELIN_CDN_HOST, else ${DEFAULTS.cdnHost})
  --cdn-port N          its HTTPS port on 127.0.0.1 (default ${DEFAULTS.cdnPort}; 0 = any free port)
  --cdn-origin URL      the second origin as the game page names it (default https://<cdn-host>)
  --control-port N      the plain-HTTP control endpoint on 127.0.0.1 (default ${DEFAULTS.controlPort}; 0 = any)
  --cert FILE           certificate, PEM (default build/game-server/cert.pem, made by server/make-cert)
  --key FILE            its private key, PEM (default build/game-server/key.pem)
  --secret FILE         signing secret, 128 hex characters (default config/dev-signing-secret.hex)
  --log FILE            append the verdict log to FILE as JSON Lines (default: kept in memory only)
  --crash-dir DIR       where verified crash reports are stored (default build/game-server/crash-reports)
  --update-dir DIR      serve DIR's files under /desktop/ to signed and unsigned requests (default: none)
  --window SECONDS      accepted clock difference, both directions (default ${DEFAULT_WINDOW_SECONDS})
  --mode MODE           the mode at start: ${MODES.join(' | ')} (default normal)`;

class UsageError extends Error {}

// The game's host and origin as the client names them (HomeUrl may carry a port).
function homeOrigin(homeUrl) {
  const match = /^https:\/\/([A-Za-z0-9.-]+)(:\d+)?\/?$/.exec(homeUrl);
  if (!match) throw new UsageError(`QUARVELIN_HOME_URL '${homeUrl}' is not an https origin`);
  const host = match[1].toLowerCase();
  return { host, origin: `https://${host}${match[2] ?? ''}` };
}

function port(text, name) {
  const value = Number(text);
  if (!/^\d+$/.test(text) || value > 65535) throw new UsageError(`--${name} must be a port number (0-65535)`);
  return value;
}

function hostName(text, name) {
  if (!/^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$/i.test(text)) throw new UsageError(`--${name} '${text}' is not a host name`);
  return text.toLowerCase();
}

export function parseCommandLine(argv, env) {
  const { values } = parseArgs({
    args: argv,
    strict: true,
    options: {
      'game-host': { type: 'string' }, 'game-port': { type: 'string' },
      'cdn-host': { type: 'string' }, 'cdn-port': { type: 'string' }, 'cdn-origin': { type: 'string' },
      'control-port': { type: 'string' },
      cert: { type: 'string' }, key: { type: 'string' }, secret: { type: 'string' }, log: { type: 'string' },
      'crash-dir': { type: 'string' }, 'update-dir': { type: 'string' },
      window: { type: 'string' }, mode: { type: 'string' }, help: { type: 'boolean' },
    },
  });
  if (values.help) return { help: true };
  const home = values['game-host'] === undefined ? homeOrigin(env.QUARVELIN_HOME_URL || DEFAULTS.homeUrl) : null;
  const gameHost = hostName(values['game-host'] ?? home.host, 'game-host');
  const gameOrigin = home ? home.origin : `https://${gameHost}`;
  const cdnHost = hostName(values['cdn-host'] ?? (env.QUARVELIN_CDN_HOST || DEFAULTS.cdnHost), 'cdn-host');
  const cdnOrigin = values['cdn-origin'] ?? `https://${cdnHost}`;
  if (!/^https?:\/\/[A-Za-z0-9.-]+(:\d+)?$/.test(cdnOrigin)) {
    throw new UsageError(`--cdn-origin '${cdnOrigin}' is not an origin (scheme, host and port only)`);
  }
  const windowText = values.window ?? String(DEFAULT_WINDOW_SECONDS);
  if (!/^\d+$/.test(windowText) || !Number.isSafeInteger(Number(windowText))) {
    throw new UsageError('--window must be a whole number of seconds');
  }
  const mode = values.mode ?? 'normal';
  if (!MODES.includes(mode)) throw new UsageError(`--mode must be one of ${MODES.join(', ')}`);
  return {
    gameHost,
    gameOrigin,
    gamePort: port(values['game-port'] ?? String(DEFAULTS.gamePort), 'game-port'),
    cdnHost,
    cdnPort: port(values['cdn-port'] ?? String(DEFAULTS.cdnPort), 'cdn-port'),
    cdnOrigin,
    controlPort: port(values['control-port'] ?? String(DEFAULTS.controlPort), 'control-port'),
    cert: values.cert ?? path.join(DEFAULTS.certDir, 'cert.pem'),
    key: values.key ?? path.join(DEFAULTS.certDir, 'key.pem'),
    secret: values.secret ?? DEFAULTS.secret,
    log: values.log ?? null,
    crashDir: path.resolve(values['crash-dir'] ?? path.join(DEFAULTS.certDir, 'crash-reports')),
    updateDir: values['update-dir'] === undefined ? null : path.resolve(values['update-dir']),
    windowSeconds: Number(windowText),
    mode,
  };
}

function readPem(file, what) {
  try {
    return fs.readFileSync(file);
  } catch (error) {
    throw new Error(`${what} ${file}: cannot read it (${error.code || error.message}); make one with server/make-cert <folder>`);
  }
}

// The base64 SHA-256 of the certificate's public key, as a browser's
// certificate pinning list takes it.
export function spkiHash(certPem) {
  const spki = new crypto.X509Certificate(certPem).publicKey.export({ type: 'spki', format: 'der' });
  return crypto.createHash('sha256').update(spki).digest('base64');
}

async function main() {
  const options = parseCommandLine(process.argv.slice(2), process.env);
  if (options.help) {
    console.log(USAGE);
    return;
  }
  const secret = loadSecret(options.secret);
  const cert = readPem(options.cert, 'certificate');
  const key = readPem(options.key, 'private key');
  const log = verdictLog({ file: options.log });
  let mode = options.mode;
  const now = () => Math.floor(Date.now() / 1000);

  const tls = { cert, key };
  const gameServer = https.createServer(tls, gameSite({
    secret, wrongSecret: wrongSecretFor(secret), windowSeconds: options.windowSeconds,
    cdnOrigin: options.cdnOrigin, log, mode: () => mode, now, crashDir: options.crashDir,
    updateDir: options.updateDir,
  }));
  const cdnServer = https.createServer(tls, cdnSite({ log, mode: () => mode }));
  const game = switchableListener(gameServer, { host: LOOPBACK, port: options.gamePort });
  const cdn = switchableListener(cdnServer, { host: LOOPBACK, port: options.cdnPort });

  // One change at a time, so an outage and its end cannot interleave.
  let changing = Promise.resolve();
  const setMode = (next) => {
    changing = changing.then(async () => {
      if (next === 'outage') {
        mode = next;
        await game.stop();
      } else {
        await game.start();
        mode = next;
      }
    });
    return changing;
  };

  const status = () => ({
    mode,
    game: { host: options.gameHost, port: game.port, listening: game.listening },
    cdn: { host: options.cdnHost, port: cdn.port, listening: cdn.listening },
    logEntries: log.lastSeq,
  });
  const controlServer = http.createServer(controlSite({ log, mode: () => mode, setMode, status }));
  const control = switchableListener(controlServer, { host: LOOPBACK, port: options.controlPort });

  if (mode !== 'outage') await game.start();
  else {
    // Bind once so the port is fixed and reported, then go down.
    await game.start();
    await game.stop();
  }
  await cdn.start();
  await control.start();

  let stopping = false;
  const shutdown = async () => {
    if (stopping) return;
    stopping = true;
    await Promise.all([game.stop(), cdn.stop(), control.stop()]);
    process.exit(0);
  };
  process.on('SIGTERM', shutdown);
  process.on('SIGINT', shutdown);

  const ready = {
    ready: true,
    pid: process.pid,
    mode,
    game: { host: options.gameHost, port: game.port, origin: options.gameOrigin },
    cdn: { host: options.cdnHost, port: cdn.port, origin: options.cdnOrigin },
    control: { port: control.port, url: `http://${LOOPBACK}:${control.port}` },
    spki: spkiHash(cert),
    hostResolverRules: `MAP ${options.gameHost} ${LOOPBACK}:${game.port},MAP ${options.cdnHost} ${LOOPBACK}:${cdn.port}`,
    log: options.log ? path.resolve(options.log) : null,
    crashReports: { path: CRASH_REPORTS_PATH, dir: options.crashDir },
    updates: options.updateDir ? { path: UPDATE_PATH_PREFIX, dir: options.updateDir } : null,
  };
  process.stdout.write(`${JSON.stringify(ready)}\n`);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main().catch((error) => {
    console.error(`game-server: ${error.message}`);
    if (error instanceof UsageError || error.code?.startsWith('ERR_PARSE_ARGS')) console.error(USAGE);
    process.exit(error instanceof UsageError || error.code?.startsWith('ERR_PARSE_ARGS') ? 2 : 1);
  });
}
