// The update folder served under /desktop/: every file byte for byte to
// signed and unsigned requests alike, each verdict logged; files swapped
// while the server runs are served as they are now; nothing outside the
// folder is reachable however the path is spelled; a ".cut-at" file ends the
// answer early; without --update-dir nothing under /desktop/ is served.
//
// usage: node --test tests/server/update_files.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';

import { updateFileFor } from '../../server/update-files.mjs';
import { makeCert, signedHeaders, startServer, tempDir } from './server_harness.mjs';

const work = tempDir('quarvelin-update-files-');
const certDir = path.join(work, 'cert');
const updateDir = path.join(work, 'updates');
const installer = crypto.randomBytes(300000);
const manifest = Buffer.from('{"product":"Quarvelin","notes":{"fr":"Plus rapide à démarrer"}}', 'utf8');

let server;
let plainServer;

before(async () => {
  makeCert(certDir);
  fs.mkdirSync(updateDir);
  fs.writeFileSync(path.join(updateDir, 'update.json'), manifest);
  fs.writeFileSync(path.join(updateDir, 'update.json.sig'), 'c2lnbmF0dXJl\n');
  fs.writeFileSync(path.join(updateDir, 'QuarvelinSetup-1.2.3.4.exe'), installer);
  // Beside the folder, to be reached by a path that climbs out of it.
  fs.writeFileSync(path.join(work, 'secret.txt'), 'outside the update folder');
  server = await startServer({ certDir, args: ['--update-dir', updateDir] });
  plainServer = await startServer({ certDir });
});
after(async () => {
  await Promise.all([server?.stop(), plainServer?.stop()]);
  fs.rmSync(work, { recursive: true, force: true });
});

// The answer's bytes as they came; `complete` is false when the connection
// ended before the announced length arrived.
function fetchBytes(on, rawPath, { headers = {}, method = 'GET' } = {}) {
  const { host, port } = on.ready.game;
  return new Promise((resolve, reject) => {
    const req = https.request({
      host: '127.0.0.1', port, servername: host, ca: on.ca, path: rawPath, method, headers: { Host: host, ...headers },
    }, (res) => {
      const chunks = [];
      let settled = false;
      const finish = (complete) => {
        if (settled) return;
        settled = true;
        resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks), complete });
      };
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => finish(res.complete));
      res.on('aborted', () => finish(false));
      res.on('error', () => finish(false));
      res.on('close', () => finish(res.complete));
    });
    req.on('error', reject);
    req.end();
  });
}

async function logged(on, step) {
  const seq = await on.lastSeq();
  const result = await step();
  return { result, entries: await on.logSince(seq) };
}

describe('the update folder', () => {
  const files = [
    ['update.json', manifest, 'application/json'],
    ['update.json.sig', Buffer.from('c2lnbmF0dXJl\n'), 'text/plain; charset=us-ascii'],
    ['QuarvelinSetup-1.2.3.4.exe', installer, 'application/vnd.microsoft.portable-executable'],
  ];
  const callers = [
    ['signed', () => signedHeaders(), 'verified', 'verified'],
    ['unsigned', () => ({}), 'unsigned', 'unsigned'],
    ['badly signed', () => ({ ...signedHeaders(), 'X-Quarvelin-Client': 'browser' }), 'rejected', 'wrong client'],
  ];
  for (const [name, bytes, type] of files) {
    for (const [who, headers, verdict, reason] of callers) {
      it(`${name} to a ${who} request: the file's bytes, its type, and a "${verdict}" log line`, async () => {
        const { result, entries } = await logged(server, () => fetchBytes(server, `/desktop/${name}`, { headers: headers() }));
        assert.equal(result.status, 200);
        assert.ok(result.complete);
        assert.ok(result.body.equals(bytes), 'the served bytes are the file\'s');
        assert.equal(result.headers['content-type'], type);
        assert.equal(Number(result.headers['content-length']), bytes.length);
        assert.equal(result.headers['cache-control'], 'no-store');
        assert.equal(entries.length, 1);
        const { origin, path: p, kind, verdict: v, reason: r, status } = entries[0];
        assert.deepEqual({ origin, path: p, kind, verdict: v, reason: r, status },
          { origin: 'game', path: `/desktop/${name}`, kind: 'update', verdict, reason, status: 200 });
      });
    }
  }

  it('HEAD gives the length without the body; other methods 405', async () => {
    const head = await fetchBytes(server, '/desktop/QuarvelinSetup-1.2.3.4.exe', { method: 'HEAD' });
    assert.equal(head.status, 200);
    assert.equal(Number(head.headers['content-length']), installer.length);
    assert.equal(head.body.length, 0);
    const post = await fetchBytes(server, '/desktop/update.json', { method: 'POST' });
    assert.equal(post.status, 405);
    assert.equal(post.headers.allow, 'GET, HEAD');
  });

  it('reads the folder on each request: a swapped file is served as it is now, a removed one is 404', async () => {
    const file = path.join(updateDir, 'swapped.json');
    fs.writeFileSync(file, 'first');
    assert.equal((await fetchBytes(server, '/desktop/swapped.json')).body.toString(), 'first');
    fs.writeFileSync(file, 'second, longer');
    assert.equal((await fetchBytes(server, '/desktop/swapped.json')).body.toString(), 'second, longer');
    fs.rmSync(file);
    assert.equal((await fetchBytes(server, '/desktop/swapped.json')).status, 404);
  });

  // Every spelling of a way out of the folder, or into a folder inside it.
  // A path that climbs out before decoding is normalised by the URL parser
  // to one outside /desktop/, which the game's origin then refuses unsigned.
  const outside = [
    ['missing file', '/desktop/QuarvelinSetup-9.9.9.9.exe'],
    ['the folder itself', '/desktop/'],
    ['dot-dot', '/desktop/../secret.txt'],
    ['encoded dot-dot', '/desktop/%2e%2e/secret.txt'],
    ['encoded slash', '/desktop/..%2fsecret.txt'],
    ['encoded backslash', '/desktop/..%5csecret.txt'],
    ['double-encoded', '/desktop/%252e%252e%252fsecret.txt'],
    ['absolute path', `/desktop/${encodeURIComponent(path.join(work, 'secret.txt'))}`],
    ['hidden name', '/desktop/.update.json'],
    ['sub-folder', '/desktop/sub/update.json'],
    ['bad encoding', '/desktop/%E0%A4%A'],
    ['the cut control file', '/desktop/update.json.cut-at'],
  ];
  for (const [what, rawPath] of outside) {
    it(`${what} (${rawPath}): refused, nothing of any file`, async () => {
      const answer = await fetchBytes(server, rawPath);
      assert.ok([401, 404].includes(answer.status), `status ${answer.status}`);
      assert.ok(['not found\n', 'unauthorized\n', 'unauthorized'].includes(answer.body.toString()), answer.body.toString());
    });
  }

  it('names only plain files right in the folder', () => {
    assert.equal(updateFileFor('/u', '/desktop/update.json'), path.join('/u', 'update.json'));
    for (const bad of ['/desktop/..', '/desktop/a/../b', '/desktop/%2e%2e', '/other/update.json', '/desktop/a..b']) {
      assert.equal(updateFileFor('/u', bad), null, bad);
    }
  });

  it('a ".cut-at" file beside one announces the whole file and ends the connection after that many bytes', async () => {
    const cut = path.join(updateDir, 'QuarvelinSetup-1.2.3.4.exe.cut-at');
    fs.writeFileSync(cut, '1000\n');
    try {
      const answer = await fetchBytes(server, '/desktop/QuarvelinSetup-1.2.3.4.exe');
      assert.equal(answer.status, 200);
      assert.equal(Number(answer.headers['content-length']), installer.length);
      assert.equal(answer.complete, false);
      assert.ok(answer.body.length <= 1000, `${answer.body.length} bytes arrived`);
      assert.ok(answer.body.equals(installer.subarray(0, answer.body.length)));
    } finally {
      fs.rmSync(cut);
    }
    const whole = await fetchBytes(server, '/desktop/QuarvelinSetup-1.2.3.4.exe');
    assert.ok(whole.complete && whole.body.equals(installer));
  });

  it('the ready line names the folder', () => {
    assert.deepEqual(server.ready.updates, { path: '/desktop/', dir: updateDir });
    assert.equal(plainServer.ready.updates, null);
  });

  it('without --update-dir, /desktop/ is the game origin\'s as any other path: 401 unsigned, 404 signed', async () => {
    assert.equal((await fetchBytes(plainServer, '/desktop/update.json')).status, 401);
    assert.equal((await fetchBytes(plainServer, '/desktop/update.json', { headers: signedHeaders() })).status, 404);
  });
});
