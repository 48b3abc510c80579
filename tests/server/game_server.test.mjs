// The game server over real HTTPS on loopback: verdicts and answers for good,
// bad and missing signing headers, the verdict log (file and control
// endpoint), a page load's summary, the second origin's record of header
// presence, the failure modes, and the command line.
//
// usage: node --test tests/server/game_server.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import https from 'node:https';
import net from 'node:net';
import path from 'node:path';
import tls from 'node:tls';
import { setTimeout as delay } from 'node:timers/promises';

import { parseCommandLine } from '../../server/game-server.mjs';
import { DEFAULT_WINDOW_SECONDS, REFUSAL_BODY } from '../../server/verify-signature.mjs';
import {
  TEST_ENV, makeCert, nowSeconds, serverScript, signedHeaders, startServer, tempDir,
} from './server_harness.mjs';

const work = tempDir('quarvelin-game-server-');
const certDir = path.join(work, 'cert');
const logFile = path.join(work, 'logs', 'verdicts.jsonl');
const ALL = { client: true, timestamp: true, signature: true };
const NONE = { client: false, timestamp: false, signature: false };
const anotherSecret = Buffer.alloc(64, 7);

let server;

before(async () => {
  makeCert(certDir);
  server = await startServer({ certDir, args: ['--log', logFile] });
});
after(async () => {
  if (server) await server.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

// The log entries a step adds.
async function logged(step) {
  const seq = await server.lastSeq();
  const result = await step();
  return { result, entries: await server.logSince(seq) };
}

describe('ready line', () => {
  it('names the ports, the hosts, the certificate\'s key hash and the resolver rules', () => {
    const { ready } = server;
    assert.equal(ready.ready, true);
    for (const origin of ['game', 'cdn', 'control']) assert.ok(ready[origin].port > 0, origin);
    assert.equal(ready.game.host, 'play.quarvelin.example');
    assert.equal(ready.cdn.host, 'cdn.quarvelin.example');
    assert.equal(ready.spki, fs.readFileSync(path.join(certDir, 'spki.txt'), 'ascii').trim());
    assert.equal(ready.hostResolverRules,
      `MAP play.quarvelin.example 127.0.0.1:${ready.game.port},MAP cdn.quarvelin.example 127.0.0.1:${ready.cdn.port}`);
    assert.equal(ready.log, logFile);
    assert.equal(ready.mode, 'normal');
  });
});

describe('the game origin', () => {
  const stale = nowSeconds() - DEFAULT_WINDOW_SECONDS - 1;
  const cases = [
    ['signed', () => signedHeaders(), 200, 'verified', 'verified', ALL],
    ['no signing headers', () => ({}), 401, 'unsigned', 'unsigned', NONE],
    ['signature missing', () => { const h = signedHeaders(); delete h['X-Quarvelin-Signature']; return h; },
      401, 'rejected', 'incomplete headers', { client: true, timestamp: true, signature: false }],
    ['client only', () => ({ 'X-Quarvelin-Client': 'desktop-app' }),
      401, 'rejected', 'incomplete headers', { client: true, timestamp: false, signature: false }],
    ['signed under another secret', () => signedHeaders(nowSeconds(), anotherSecret), 401, 'rejected', 'bad signature', ALL],
    ['signed too long ago', () => signedHeaders(stale), 401, 'rejected', 'timestamp too old', ALL],
    ['signature in upper case', () => {
      const h = signedHeaders();
      h['X-Quarvelin-Signature'] = h['X-Quarvelin-Signature'].toUpperCase();
      return h;
    }, 401, 'rejected', 'malformed signature', ALL],
    ['wrong client', () => ({ ...signedHeaders(), 'X-Quarvelin-Client': 'browser' }), 401, 'rejected', 'wrong client', ALL],
  ];
  for (const [name, headers, status, verdict, reason, present] of cases) {
    it(`${name}: ${status} and a "${reason}" log line`, async () => {
      const { result, entries } = await logged(() => server.request('game', '/game.js', { headers: headers() }));
      assert.equal(result.status, status);
      if (status === 200) assert.match(result.body, /quarvelinGame/);
      else assert.equal(result.body, REFUSAL_BODY);
      assert.equal(entries.length, 1);
      assert.deepEqual(
        (({ origin, method, path: p, kind, verdict: v, reason: r, status: s, headers: h, mode }) => (
          { origin, method, path: p, kind, verdict: v, reason: r, status: s, headers: h, mode }))(entries[0]),
        { origin: 'game', method: 'GET', path: '/game.js', kind: 'script', verdict, reason, status, headers: present, mode: 'normal' });
      assert.ok(Math.abs(Date.parse(entries[0].time) - Date.now()) < 60000, 'the line carries the time');
    });
  }

  // A prober who could tell the refusals apart could find the server's clock
  // and window from "too old" against "too new" in a dozen requests.
  it('answers every refusal alike, whatever failed', async () => {
    const now = nowSeconds();
    const refusals = [
      ['unsigned', {}],
      ['too old', signedHeaders(now - 100000)],
      ['too new', signedHeaders(now + 100000)],
      ['bad signature', signedHeaders(now, anotherSecret)],
      ['malformed timestamp', { ...signedHeaders(now), 'X-Quarvelin-Timestamp': `0${now}` }],
      ['incomplete', { 'X-Quarvelin-Client': 'desktop-app' }],
      ['repeated', { ...signedHeaders(now), 'X-Quarvelin-Client': ['desktop-app', 'desktop-app'] }],
    ];
    const answers = [];
    const { entries } = await logged(async () => {
      for (const [name, headers] of refusals) {
        const { status, headers: { date, ...answerHeaders }, body } = await server.request('game', '/', { headers });
        answers.push([name, { status, answerHeaders, body }]);
      }
    });
    for (const [name, answer] of answers) assert.deepEqual(answer, answers[0][1], `${name} is answered like ${answers[0][0]}`);
    assert.equal(answers[0][1].status, 401);
    assert.deepEqual(entries.map((e) => e.reason), ['unsigned', 'timestamp too old', 'timestamp too new', 'bad signature',
      'malformed timestamp', 'incomplete headers', 'repeated header']);
  });

  it('answers 404 for a path it does not serve, but only after the signature check', async () => {
    assert.equal((await server.request('game', '/missing.css', { headers: signedHeaders() })).status, 404);
    assert.equal((await server.request('game', '/missing.css')).status, 401);
  });

  it('logs and refuses a request target that is not a URL, and keeps serving', async () => {
    const { result, entries } = await logged(() => server.request('game', 'http://[', { headers: signedHeaders() }));
    assert.equal(result.status, 400);
    assert.deepEqual([entries[0].path, entries[0].verdict, entries[0].status], ['http://[', 'verified', 400]);
    assert.equal((await server.request('game', 'http://[')).status, 401);
    assert.equal((await server.request('cdn', 'http://[')).status, 400);
    assert.equal((await server.request('game', '/', { headers: signedHeaders() })).status, 200);
  });

  it('serves a page load whose summary counts its own requests on both origins', async () => {
    const document = await server.request('game', '/', { headers: signedHeaders() });
    assert.equal(document.status, 200);
    assert.match(document.headers['content-type'], /^text\/html/);
    assert.match(document.body, /<title>Quarvelin<\/title>/);
    assert.equal(document.headers['cache-control'], 'no-store');
    const page = /\/game\.js\?page=([0-9a-f]{16})/.exec(document.body)[1];
    assert.ok(document.body.includes(`src="https://cdn.quarvelin.example/star.svg?page=${page}"`));
    assert.ok(document.body.includes(`src="/gem.svg?page=${page}"`));

    const gem = await server.request('game', `/gem.svg?page=${page}`, { headers: signedHeaders() });
    assert.equal(gem.status, 200);
    assert.equal(gem.headers['content-type'], 'image/svg+xml');
    assert.equal((await server.request('game', `/game.js?page=${page}`, { headers: signedHeaders() })).status, 200);
    assert.equal((await server.request('cdn', `/star.svg?page=${page}`)).status, 200);
    const answer = await server.request('game', `/api/verdicts?page=${page}`, { headers: signedHeaders() });
    assert.equal(answer.status, 200);
    const summary = JSON.parse(answer.body);
    assert.equal(summary.page, page);
    assert.deepEqual(summary.game, { total: 4, verified: 4 });
    assert.deepEqual(summary.cdn, { total: 1, withSigningHeaders: 0 });
    assert.deepEqual(summary.requests.map((r) => `${r.origin} ${r.path} ${r.kind} ${r.verdict}`), [
      'game / document verified',
      'game /gem.svg image verified',
      'game /game.js script verified',
      'cdn /star.svg image clean',
      'game /api/verdicts fetch verified',
    ]);
  });

  it('counts a refused sub-resource in its page\'s summary', async () => {
    const document = await server.request('game', '/', { headers: signedHeaders() });
    const page = /\?page=([0-9a-f]{16})/.exec(document.body)[1];
    await server.request('game', `/game.js?page=${page}`);
    const summary = JSON.parse((await server.request('game', `/api/verdicts?page=${page}`, { headers: signedHeaders() })).body);
    assert.deepEqual(summary.game, { total: 3, verified: 2 });
  });

  it('takes the kind from Sec-Fetch-Dest before the path', async () => {
    const { entries } = await logged(() => server.request('game', '/api/verdicts', {
      headers: { ...signedHeaders(), 'Sec-Fetch-Dest': 'image' },
    }));
    assert.equal(entries[0].kind, 'image');
  });
});

describe('the second origin', () => {
  it('logs which signing headers arrived there and serves its resource either way', async () => {
    const clean = await logged(() => server.request('cdn', '/star.svg'));
    assert.equal(clean.result.status, 200);
    assert.match(clean.result.body, /<svg/);
    assert.deepEqual([clean.entries[0].origin, clean.entries[0].verdict, clean.entries[0].headers], ['cdn', 'clean', NONE]);

    const leaked = await logged(() => server.request('cdn', '/star.svg', { headers: { 'X-Quarvelin-Timestamp': '1' } }));
    assert.equal(leaked.result.status, 200);
    assert.deepEqual([leaked.entries[0].verdict, leaked.entries[0].reason, leaked.entries[0].headers],
      ['leaked', 'signing headers on another origin', { client: false, timestamp: true, signature: false }]);
  });
});

describe('the verdict log', () => {
  it('writes the same JSON lines to its file as the control endpoint returns', async () => {
    await server.request('game', '/', { headers: signedHeaders() });
    const fromFile = fs.readFileSync(logFile, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
    const fromControl = await server.logSince(0);
    assert.ok(fromFile.length > 5);
    assert.deepEqual(fromFile, fromControl);
    assert.deepEqual(fromFile.map((e) => e.seq), fromFile.map((_, i) => i + 1));
  });

  it('returns only the entries after ?since', async () => {
    const seq = await server.lastSeq();
    assert.deepEqual(await server.logSince(seq), []);
    assert.equal((await server.control('GET', '/log?since=-1')).status, 400);
  });
});

// A server that keeps a connection open or never comes back would otherwise
// hang the run until CTest's own limit.
describe('modes', { timeout: 30000 }, () => {
  after(async () => server.setMode('normal'));

  it('error500 answers 500 for the document only, after the signature check', async () => {
    await server.setMode('error500');
    const { result, entries } = await logged(() => server.request('game', '/', { headers: signedHeaders() }));
    assert.equal(result.status, 500);
    assert.deepEqual([entries[0].verdict, entries[0].status, entries[0].mode], ['verified', 500, 'error500']);
    assert.equal((await server.request('game', '/game.js', { headers: signedHeaders() })).status, 200);
    assert.equal((await server.request('game', '/')).status, 401);
    await server.setMode('normal');
    assert.equal((await server.request('game', '/', { headers: signedHeaders() })).status, 200);
  });

  it('wrong-secret refuses every signed request as a bad signature', async () => {
    await server.setMode('wrong-secret');
    const { result, entries } = await logged(() => server.request('game', '/', { headers: signedHeaders() }));
    assert.equal(result.status, 401);
    assert.deepEqual([entries[0].reason, entries[0].mode], ['bad signature', 'wrong-secret']);
    await server.setMode('normal');
    assert.equal((await server.request('game', '/', { headers: signedHeaders() })).status, 200);
  });

  it('outage refuses connections and drops open ones, then comes back on the same port', async () => {
    // Open connections the server cannot call idle: one still in its TLS
    // handshake, one halfway through sending a request.
    const { port, host } = server.ready.game;
    const silent = net.connect(port, '127.0.0.1');
    const halfway = tls.connect({ port, host: '127.0.0.1', servername: host, ca: server.ca });
    for (const socket of [silent, halfway]) socket.on('error', () => {}); // a reset is as good as a close
    await Promise.all([once(silent, 'connect'), once(halfway, 'secureConnect')]);
    halfway.write(`GET / HTTP/1.1\r\nHost: ${host}\r\n`);
    const dropped = Promise.all([once(silent, 'close'), once(halfway, 'close')]);

    await server.setMode('outage');
    await dropped;
    await assert.rejects(server.request('game', '/', { headers: signedHeaders() }), { code: 'ECONNREFUSED' });
    const health = JSON.parse((await server.control('GET', '/health')).body);
    assert.deepEqual([health.mode, health.game.listening, health.cdn.listening], ['outage', false, true]);
    assert.equal((await server.request('cdn', '/star.svg')).status, 200);

    await server.setMode('normal');
    assert.equal((await server.request('game', '/', { headers: signedHeaders() })).status, 200);
  });

  for (const [mode, held] of [['never-answer', '/'], ['script-never-arrives', '/game.js']]) {
    it(`${mode} takes and verifies ${held} but never answers it, and answers the rest`, async () => {
      await server.setMode(mode);
      const agent = new https.Agent();
      const seq = await server.lastSeq();
      const pending = server.request('game', held, { headers: signedHeaders(), agent });
      const answered = await Promise.race([pending.then(() => true, () => true), delay(1500).then(() => false)]);
      assert.equal(answered, false, `${held} is never answered`);
      const entries = await server.logSince(seq);
      assert.deepEqual(entries.map((e) => [e.path, e.verdict, e.mode]), [[held, 'verified', mode]]);
      const other = held === '/' ? '/game.js' : '/';
      assert.equal((await server.request('game', other, { headers: signedHeaders() })).status, 200);
      agent.destroy();
      await pending.catch(() => {});
      await server.setMode('normal');
      assert.equal((await server.request('game', held, { headers: signedHeaders() })).status, 200);
    });
  }

  it('refuses a mode it does not know and keeps the current one', async () => {
    const answer = await server.control('POST', '/mode', 'offline');
    assert.equal(answer.status, 400);
    assert.match(JSON.parse(answer.body).error, /unknown mode 'offline'/);
    assert.deepEqual(JSON.parse((await server.control('GET', '/mode')).body), { mode: 'normal' });
  });
});

describe('command line', { timeout: 60000 }, () => {
  for (const signal of ['SIGTERM', 'SIGINT']) {
    it(`exits cleanly on ${signal}`, async () => {
      const other = await startServer({ certDir });
      assert.deepEqual(await other.stop(signal), { code: 0, signal: null });
    });
  }

  it('starts in the mode it is given, with its port already fixed', async () => {
    const other = await startServer({ certDir, args: ['--mode', 'outage'] });
    try {
      await assert.rejects(other.request('game', '/', { headers: signedHeaders() }), { code: 'ECONNREFUSED' });
      await other.setMode('normal');
      assert.equal((await other.request('game', '/', { headers: signedHeaders() })).status, 200);
    } finally {
      await other.stop();
    }
  });

  it('verifies with the secret file and window it is given', async () => {
    const secretFile = path.join(work, 'other-secret.hex');
    fs.writeFileSync(secretFile, `${anotherSecret.toString('hex')}\n`);
    const other = await startServer({ certDir, args: ['--secret', secretFile, '--window', '10'] });
    try {
      assert.equal((await other.request('game', '/', { headers: signedHeaders(nowSeconds(), anotherSecret) })).status, 200);
      await other.request('game', '/', { headers: signedHeaders() });
      await other.request('game', '/', { headers: signedHeaders(nowSeconds() - 60, anotherSecret) });
      assert.deepEqual((await other.logSince(0)).map((e) => [e.status, e.reason]),
        [[200, 'verified'], [401, 'bad signature'], [401, 'timestamp too old']]);
    } finally {
      await other.stop();
    }
  });

  it('names the hosts from QUARVELIN_HOME_URL and QUARVELIN_CDN_HOST unless told otherwise', () => {
    const names = (argv, env) => {
      const o = parseCommandLine(argv, env);
      return [o.gameHost, o.gameOrigin, o.cdnHost, o.cdnOrigin];
    };
    assert.deepEqual(names([], {}),
      ['play.quarvelin.example', 'https://play.quarvelin.example', 'cdn.quarvelin.example', 'https://cdn.quarvelin.example']);
    assert.deepEqual(names([], { QUARVELIN_HOME_URL: 'https://Play.Studio.example:9443', QUARVELIN_CDN_HOST: 'assets.studio.example' }),
      ['play.studio.example', 'https://play.studio.example:9443', 'assets.studio.example', 'https://assets.studio.example']);
    assert.deepEqual(names(['--game-host', 'game.example', '--cdn-host', 'cdn.example', '--cdn-origin', 'https://cdn.example:8444'],
      { QUARVELIN_HOME_URL: 'https://play.studio.example' }),
    ['game.example', 'https://game.example', 'cdn.example', 'https://cdn.example:8444']);
  });

  it('puts the second origin it is given into the game page', async () => {
    const other = await startServer({ certDir, args: ['--cdn-origin', 'https://cdn.quarvelin.example:8444'] });
    try {
      const page = await other.request('game', '/', { headers: signedHeaders() });
      assert.match(page.body, /src="https:\/\/cdn\.quarvelin\.example:8444\/star\.svg\?page=[0-9a-f]{16}"/);
    } finally {
      await other.stop();
    }
  });

  const refused = [
    ['a secret file that is not 128 hex characters', ['--secret', path.join(certDir, 'spki.txt')], 1, /spki\.txt: .*128/],
    ['a missing certificate', ['--cert', path.join(work, 'absent.pem')], 1, /absent\.pem: cannot read it .*make-cert/],
    ['an unknown option', ['--colour', 'gold'], 2, /usage:/],
    ['a port out of range', ['--game-port', '70000'], 2, /--game-port must be a port number/],
    ['an unknown mode', ['--mode', 'offline'], 2, /--mode must be one of/],
    ['a second origin with a path', ['--cdn-origin', 'https://cdn.quarvelin.example/assets'], 2, /--cdn-origin .* is not an origin/],
  ];
  for (const [name, args, code, message] of refused) {
    it(`refuses ${name}`, () => {
      const run = spawnSync(process.execPath, [serverScript, '--game-port', '0', '--cdn-port', '0', '--control-port', '0',
        '--cert', path.join(certDir, 'cert.pem'), '--key', path.join(certDir, 'key.pem'), ...args],
      { env: TEST_ENV, encoding: 'utf8', timeout: 20000 });
      assert.equal(run.status, code);
      assert.equal(run.stdout, '');
      assert.match(run.stderr, message);
    });
  }
});

process.on('exit', () => {
  if (server && server.child.exitCode === null) server.child.kill();
});
