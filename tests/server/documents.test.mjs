// The studio's documents, server/README.md and docs/signing.md, used as a
// studio engineer uses them: every code block is run as written (the one that
// would open a browser, with a stand-in browser that records what it was
// given) and checked against the real server, module and certificate; every
// link between the files leads to a heading that exists; and the time window
// they recommend is the module's. A block no check knows fails, so a new
// example cannot go untested.
//
// usage: node --test tests/server/documents.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import net from 'node:net';
import path from 'node:path';
import readline from 'node:readline';

import { parseCommandLine } from '../../server/game-server.mjs';
import {
  DEFAULT_WINDOW_SECONDS, REFUSAL_BODY, expectedSignature, loadSecret,
} from '../../server/verify-signature.mjs';
import {
  TEST_ENV, devSecret, devSecretFile, makeCert, nowSeconds, signedHeaders, sourceDir, tempDir,
} from './server_harness.mjs';

const DOCUMENTS = ['server/README.md', 'docs/signing.md'];
const read = (file) => fs.readFileSync(path.join(sourceDir, file), 'utf8');
const work = tempDir('quarvelin-documents-');
const certDir = path.join(work, 'cert');
const defaults = parseCommandLine([], TEST_ENV);

// Fenced code blocks, also those indented inside a list item.
function codeBlocks(file) {
  return [...read(file).matchAll(/^( *)```(\w*)\n([\s\S]*?)^\1```$/gm)].map((m) => {
    const code = m[3].split('\n').map((line) => line.slice(Math.min(m[1].length, line.search(/\S|$/)))).join('\n');
    return { file, language: m[2], code, firstLine: code.split('\n')[0], firstWord: code.trim().split(/\s+/)[0] };
  });
}

// A heading's anchor as Markdown renderers make it: lower case, punctuation
// dropped, spaces to hyphens.
const anchorOf = (heading) => heading.trim().toLowerCase().replace(/[^\p{L}\p{N} _-]/gu, '').replace(/ /g, '-');
const anchorsIn = (text) => [...text.matchAll(/^#{1,6} (.+)$/gm)].map((m) => anchorOf(m[1]));

const scratch = (name) => fs.mkdtempSync(path.join(work, `${name}-`));

// A shell block as written, in folder, with extra folders first on PATH.
function bash(code, { cwd, pathFirst = [], detached = false }) {
  return spawn('bash', ['-eu', '-c', code], {
    cwd, detached, stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...TEST_ENV, PATH: [...pathFirst, process.env.PATH].join(path.delimiter) },
  });
}

async function finished(child) {
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (chunk) => { stdout += chunk; });
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const [code] = await once(child, 'exit');
  return { code, stdout, stderr };
}

const resolverRules = (gamePort, cdnPort) =>
  `MAP ${defaults.gameHost} 127.0.0.1:${gamePort},MAP ${defaults.cdnHost} 127.0.0.1:${cdnPort}`;

// Every key path of a JSON value, in order, so that an example's shape can be
// compared with the real thing's.
const keyPaths = (value, prefix = '') => (value && typeof value === 'object'
  ? Object.entries(value).flatMap(([k, v]) => [`${prefix}${k}`, ...keyPaths(v, `${prefix}${k}.`)])
  : []);

// A request written byte for byte, so a header can be repeated; resolves the
// answer's status and body. HTTP/1.0, so the body comes as it is, not chunked.
async function rawGet(port, headerLines) {
  const socket = net.connect(port, '127.0.0.1');
  await once(socket, 'connect');
  const head = headerLines.map(([name, value]) => `${name}: ${value}\r\n`).join('');
  socket.end(`GET / HTTP/1.0\r\nHost: play.quarvelin.example\r\n${head}\r\n`);
  let text = '';
  socket.setEncoding('latin1');
  socket.on('data', (chunk) => { text += chunk; });
  await once(socket, 'close');
  return { status: Number(text.split(' ')[1]), body: text.slice(text.indexOf('\r\n\r\n') + 4) };
}

const lines = (headers) => Object.entries(headers);

// The README's command for starting the server, run as written from a
// scratch folder holding a copy of the server and its development secret
// (the server finds its defaults beside its own code). The free ports and the throwaway
// certificate a test needs go after it on the command line (a later option
// wins), so it cannot collide with a server already running here.
const readme = { ready: null, logLine: null, folder: null, child: null };

async function startReadmeServer(code) {
  readme.folder = scratch('readme-server');
  for (const part of ['server', path.join('config', 'dev-signing-secret.hex')]) {
    fs.cpSync(path.join(sourceDir, part), path.join(readme.folder, part), { recursive: true });
  }
  const nodeShim = scratch('node');
  fs.writeFileSync(path.join(nodeShim, 'node'), `#!/bin/sh\nexec '${process.execPath}' "$@" --game-port 0 --cdn-port 0 ` +
    `--control-port 0 --cert '${certDir}/cert.pem' --key '${certDir}/key.pem'\n`, { mode: 0o755 });
  readme.child = bash(code, { cwd: readme.folder, pathFirst: [nodeShim], detached: true });
  let stderr = '';
  readme.child.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = once(readme.child, 'exit').then(([status]) => {
    throw new Error(`the README's command exited (${status}) before its ready line: ${stderr}`);
  });
  const [line] = await Promise.race([once(readline.createInterface({ input: readme.child.stdout }), 'line'), exited]);
  exited.catch(() => {});
  readme.ready = JSON.parse(line);

  // One signed request, for a line of the verdict log to compare with.
  await new Promise((resolve, reject) => {
    const { host, port } = readme.ready.game;
    https.request({
      host: '127.0.0.1', port, servername: host, path: '/game.js', ca: fs.readFileSync(path.join(certDir, 'cert.pem')),
      headers: { Host: host, ...signedHeaders() },
    }, (res) => { res.resume(); res.on('end', resolve); }).on('error', reject).end();
  });
  readme.logLine = JSON.parse(fs.readFileSync(readme.ready.log, 'utf8').trim().split('\n').at(-1));
}

// Each kind of block and how to check it.
const CHECKS = [
  {
    name: 'the command that starts the server',
    matches: (b) => b.language === 'sh' && b.firstWord === 'node',
    async run() {
      // It ran (startReadmeServer), and its own options took effect.
      assert.equal(readme.ready.log, path.join(readme.folder, 'build', 'game-server', 'verdicts.jsonl'));
      assert.equal(readme.ready.mode, 'normal');
    },
  },
  {
    name: 'the ready line',
    matches: (b) => b.language === 'json' && b.code.includes('"ready"'),
    async run(block) {
      const shown = JSON.parse(block.code);
      assert.deepEqual(keyPaths(shown), keyPaths(readme.ready));
      const fixed = ({ ready, mode, game, cdn }) => ({ ready, mode, game: [game.host, game.origin], cdn: [cdn.host, cdn.origin] });
      assert.deepEqual(fixed(shown), fixed(readme.ready));
      // The ports are the defaults; the real line has the free ones.
      assert.deepEqual([shown.game.port, shown.cdn.port, shown.control.port], [defaults.gamePort, defaults.cdnPort, defaults.controlPort]);
      assert.equal(readme.ready.hostResolverRules, resolverRules(readme.ready.game.port, readme.ready.cdn.port));
      assert.equal(shown.hostResolverRules, resolverRules(defaults.gamePort, defaults.cdnPort));
      assert.equal(shown.control.url, `http://127.0.0.1:${defaults.controlPort}`);
    },
  },
  {
    name: 'the browser command',
    matches: (b) => b.language === 'sh' && b.firstWord === 'chromium',
    async run(block) {
      const folder = scratch('browser');
      fs.mkdirSync(path.join(folder, 'build', 'game-server'), { recursive: true });
      fs.copyFileSync(path.join(certDir, 'spki.txt'), path.join(folder, 'build', 'game-server', 'spki.txt'));
      const record = path.join(folder, 'arguments.txt');
      const browser = scratch('chromium');
      fs.writeFileSync(path.join(browser, 'chromium'), `#!/bin/sh\nprintf '%s\\n' "$@" > '${record}'\n`, { mode: 0o755 });
      const run = await finished(bash(block.code, { cwd: folder, pathFirst: [browser] }));
      assert.equal(run.code, 0, run.stderr);
      const args = fs.readFileSync(record, 'utf8').trimEnd().split('\n');
      assert.ok(args.some((a) => /^--user-data-dir=./.test(a)), args.join(' '));
      assert.ok(args.includes(`--host-resolver-rules=${resolverRules(defaults.gamePort, defaults.cdnPort)}`), args.join(' '));
      assert.ok(args.includes(`--ignore-certificate-errors-spki-list=${readme.ready.spki}`), args.join(' '));
      assert.equal(args.at(-1), `${readme.ready.game.origin}/`);
    },
  },
  {
    name: 'a line of the verdict log',
    matches: (b) => b.language === 'json' && b.code.includes('"seq"'),
    async run(block) {
      const shown = JSON.parse(block.code);
      assert.deepEqual(keyPaths(shown), keyPaths(readme.logLine));
      const { seq, time, page, ...rest } = shown;
      const { seq: s, time: t, page: p, ...real } = readme.logLine;
      assert.deepEqual(rest, real);
      assert.ok(Number.isSafeInteger(seq) && !Number.isNaN(Date.parse(time)) && /^[0-9a-f]{16}$/.test(page));
    },
  },
  {
    name: 'the module in a studio\'s server',
    matches: (b) => b.language === 'js' && b.code.includes('./verify-signature.mjs'),
    async run(block) {
      // Where a studio puts it: beside its own copy of the module.
      const folder = scratch('studio');
      fs.copyFileSync(path.join(sourceDir, 'server', 'verify-signature.mjs'), path.join(folder, 'verify-signature.mjs'));
      fs.writeFileSync(path.join(folder, 'studio.mjs'), block.code);
      const nextSecret = Buffer.alloc(64, 0x5c);
      const nextFile = path.join(folder, 'next.hex');
      fs.writeFileSync(nextFile, `${nextSecret.toString('hex')}\n`);
      process.env.QUARVELIN_SIGNING_SECRETS = `${nextFile}, ${devSecretFile}`;
      const studio = await import(path.join(folder, 'studio.mjs'));

      const logged = [];
      const warn = console.warn;
      console.warn = (text) => logged.push(text);
      const server = http.createServer((req, res) => {
        if (studio.admitDesktopClient(req, res)) res.end('the game');
      });
      server.listen(0, '127.0.0.1');
      await once(server, 'listening');
      try {
        const { port } = server.address();
        const cases = [
          ['signed with the new secret', lines(signedHeaders(nowSeconds(), nextSecret)), 200, null],
          ['signed with the previous secret', lines(signedHeaders()), 200, null],
          ['unsigned', [], 401, 'unsigned'],
          ['the client twice', [...lines(signedHeaders()), ['X-Quarvelin-Client', 'desktop-app']], 401, 'repeated header'],
          ['too old', lines(signedHeaders(nowSeconds() - DEFAULT_WINDOW_SECONDS - 5)), 401, 'timestamp too old'],
          ['signed with neither', lines(signedHeaders(nowSeconds(), Buffer.alloc(64, 1))), 401, 'bad signature'],
        ];
        for (const [name, headerLines, status, reason] of cases) {
          logged.length = 0;
          const answer = await rawGet(port, headerLines);
          assert.deepEqual(answer, { status, body: status === 200 ? 'the game' : REFUSAL_BODY }, name);
          assert.deepEqual(logged, reason ? [`refused GET /: ${reason}`] : [], name);
        }
      } finally {
        console.warn = warn;
        server.close();
      }
    },
  },
  {
    name: 'the signature in Python',
    matches: (b) => b.language === 'python',
    async run(block) {
      const run = spawnSync('python3', ['-'], { input: block.code, cwd: sourceDir, encoding: 'utf8' });
      assert.ifError(run.error);
      assert.equal(run.status, 0, run.stderr);
      assert.equal(run.stdout, `${expectedSignature(devSecret, '1700000000')}\n`);
    },
  },
  {
    name: 'making a new secret',
    matches: (b) => b.language === 'sh' && b.firstWord === 'python3',
    async run(block) {
      const file = /> (\S+)\s*$/.exec(block.code)?.[1];
      assert.ok(file, 'the block writes the secret to a file');
      const made = [];
      for (const attempt of [1, 2]) {
        const folder = scratch(`secret-${attempt}`);
        const run = await finished(bash(block.code, { cwd: folder }));
        assert.equal(run.code, 0, run.stderr);
        made.push(loadSecret(path.join(folder, file)));
      }
      assert.equal(made[0].length, 64);
      assert.notDeepEqual(made[0], made[1], 'each run makes another secret');
    },
  },
];

describe('the code blocks, run as written', { timeout: 120000 }, () => {
  const blocks = DOCUMENTS.flatMap(codeBlocks);

  before(async () => {
    makeCert(certDir);
    const command = blocks.find((b) => CHECKS[0].matches(b));
    assert.ok(command, 'server/README.md shows how to start the server');
    await startReadmeServer(command.code);
  });
  after(async () => {
    if (readme.child && readme.child.exitCode === null) {
      process.kill(-readme.child.pid, 'SIGTERM');
      await once(readme.child, 'exit');
    }
    fs.rmSync(work, { recursive: true, force: true });
  });

  for (const block of blocks) {
    const check = CHECKS.find((c) => c.matches(block));
    it(`${block.file}, ${block.language} "${block.firstLine.slice(0, 50)}": ${check ? check.name : 'no check'}`, async () => {
      assert.ok(check, 'no check knows this block; add one to CHECKS');
      await check.run(block);
    });
  }
});

describe('the links between the documents', () => {
  for (const file of DOCUMENTS) {
    const links = [...read(file).matchAll(/\]\(([^)\s]+)\)/g)].map((m) => m[1]).filter((t) => !/^[a-z]+:/.test(t));
    it(`${file}: every link leads to a file and heading that exist`, () => {
      assert.ok(links.length > 0);
      for (const link of links) {
        const [target, anchor] = link.split('#');
        const targetFile = target ? path.join(path.dirname(file), target) : file;
        assert.ok(fs.existsSync(path.join(sourceDir, targetFile)), `${link}: no file ${targetFile}`);
        if (anchor) assert.ok(anchorsIn(read(targetFile)).includes(anchor), `${link}: no heading "${anchor}" in ${targetFile}`);
      }
    });
  }

  it('the module names a heading of server/README.md that exists', () => {
    const named = /server\/README\.md shows it in use \("([^"]+)"\)/.exec(read('server/verify-signature.mjs'));
    assert.ok(named, 'the module says where its use is shown');
    assert.ok(anchorsIn(read('server/README.md')).includes(anchorOf(named[1])), named[1]);
  });
});

describe('the time window', () => {
  it('is the same figure in both documents, the module and the server', () => {
    const figures = [
      ...[...read('docs/signing.md').matchAll(/(\d+) seconds either\s+way/g)].map((m) => ['docs/signing.md', m[1]]),
      ...[...read('server/README.md').matchAll(/window \(default (\d+) s|`--window SECONDS` \| `(\d+)`/g)]
        .map((m) => ['server/README.md', m[1] ?? m[2]]),
    ];
    assert.deepEqual([...new Set(figures.map(([file]) => file))], DOCUMENTS.slice().reverse());
    for (const [file, figure] of figures) assert.equal(Number(figure), DEFAULT_WINDOW_SECONDS, file);
    assert.equal(defaults.windowSeconds, DEFAULT_WINDOW_SECONDS);
  });
});
