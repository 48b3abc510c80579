// server/make-cert: a certificate for both hosts, the key hash a browser is
// told to trust, and remaking only when something changed.
//
// usage: node --test tests/server/make_cert.test.mjs
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { TEST_ENV, makeCert, makeCertScript, tempDir } from './server_harness.mjs';

const work = tempDir('quarvelin-make-cert-');
after(() => fs.rmSync(work, { recursive: true, force: true }));

const read = (folder, name) => fs.readFileSync(path.join(folder, name), 'utf8');
const snapshot = (folder) => Object.fromEntries(['cert.pem', 'key.pem', 'spki.txt', 'hosts.txt'].map((n) => [n, read(folder, n)]));
const keyHash = (certPem) => crypto.createHash('sha256')
  .update(new crypto.X509Certificate(certPem).publicKey.export({ type: 'spki', format: 'der' })).digest('base64');

describe('make-cert', () => {
  const folder = path.join(work, 'game-server');
  const env = { ...TEST_ENV, QUARVELIN_HOME_URL: 'https://Play.Studio.example:9443', QUARVELIN_CDN_HOST: 'assets.studio.example' };

  it('makes a self-signed server certificate for the game\'s host and the second host', () => {
    assert.match(makeCert(folder, env), /made in/);
    const cert = new crypto.X509Certificate(read(folder, 'cert.pem'));
    assert.equal(cert.subjectAltName, 'DNS:play.studio.example, DNS:assets.studio.example');
    assert.equal(cert.ca, false);
    assert.ok(cert.checkHost('play.studio.example') && cert.checkHost('assets.studio.example'));
    assert.ok(cert.verify(cert.publicKey), 'self-signed');
    assert.ok(cert.checkPrivateKey(crypto.createPrivateKey(read(folder, 'key.pem'))));
    assert.ok(Date.parse(cert.validTo) > Date.now() + 365 * 86400 * 1000);
  });

  it('writes the base64 SHA-256 of the public key, as Node computes it, to spki.txt', () => {
    assert.equal(read(folder, 'spki.txt'), `${keyHash(read(folder, 'cert.pem'))}\n`);
  });

  it('keeps the private key readable by its owner only', () => {
    assert.equal(fs.statSync(path.join(folder, 'key.pem')).mode & 0o077, 0);
  });

  it('leaves a complete set alone', () => {
    const before = snapshot(folder);
    assert.match(makeCert(folder, env), /present in/);
    assert.deepEqual(snapshot(folder), before);
  });

  it('makes a new certificate when the hosts change or a file is missing', () => {
    const before = snapshot(folder);
    makeCert(folder, { ...env, QUARVELIN_CDN_HOST: 'cdn.studio.example' });
    const changed = snapshot(folder);
    assert.notEqual(changed['key.pem'], before['key.pem']);
    assert.equal(new crypto.X509Certificate(changed['cert.pem']).subjectAltName, 'DNS:play.studio.example, DNS:cdn.studio.example');

    fs.rmSync(path.join(folder, 'spki.txt'));
    assert.match(makeCert(folder, { ...env, QUARVELIN_CDN_HOST: 'cdn.studio.example' }), /made in/);
    assert.notEqual(read(folder, 'key.pem'), changed['key.pem']);
    assert.equal(read(folder, 'spki.txt'), `${keyHash(read(folder, 'cert.pem'))}\n`);
  });

  it('defaults to play.quarvelin.example and cdn.quarvelin.example', () => {
    const other = path.join(work, 'defaults');
    const { QUARVELIN_HOME_URL, QUARVELIN_CDN_HOST, ...bare } = process.env;
    makeCert(other, bare);
    assert.equal(read(other, 'hosts.txt'), 'play.quarvelin.example cdn.quarvelin.example\n');
  });

  const refused = [
    ['an http origin', { QUARVELIN_HOME_URL: 'http://play.quarvelin.example' }, /not an https origin/],
    ['a host with a space', { QUARVELIN_CDN_HOST: 'cdn quarvelin' }, /is not a host name/],
  ];
  for (const [name, change, message] of refused) {
    it(`refuses ${name} and writes nothing`, () => {
      const other = path.join(work, name.replace(/\W+/g, '-'));
      const run = spawnSync(makeCertScript, [other], { env: { ...TEST_ENV, ...change }, encoding: 'utf8' });
      assert.equal(run.status, 2);
      assert.match(run.stderr, message);
      assert.equal(fs.existsSync(other), false);
    });
  }
});
