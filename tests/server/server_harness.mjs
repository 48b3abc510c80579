// Starts server/game-server.mjs on free ports with a throwaway certificate and
// talks to it as a client would: real HTTPS with the certificate trusted only
// for these requests, and the control endpoint over plain HTTP.
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

export const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const serverScript = path.join(sourceDir, 'server', 'game-server.mjs');
export const makeCertScript = path.join(sourceDir, 'server', 'make-cert');
export const devSecretFile = path.join(sourceDir, 'config', 'dev-signing-secret.hex');
export const devSecret = Buffer.from(fs.readFileSync(devSecretFile, 'ascii').trim(), 'hex');

// The environment every test runs the scripts with: fixed host names, so a
// build configured for another HomeUrl tests the same way.
export const TEST_ENV = {
  ...process.env,
  QUARVELIN_HOME_URL: 'https://play.quarvelin.example',
  QUARVELIN_CDN_HOST: 'cdn.quarvelin.example',
};

export const tempDir = (prefix) => fs.mkdtempSync(path.join(os.tmpdir(), prefix));

export function makeCert(folder, env = TEST_ENV) {
  return execFileSync(makeCertScript, [folder], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

export const nowSeconds = () => Math.floor(Date.now() / 1000);

// The three headers the client sends, computed here with Node's HMAC.
export function signedHeaders(timestamp = nowSeconds(), secret = devSecret) {
  return {
    'X-Quarvelin-Client': 'desktop-app',
    'X-Quarvelin-Timestamp': String(timestamp),
    'X-Quarvelin-Signature': crypto.createHmac('sha256', secret).update(`desktop-app:${timestamp}`).digest('hex'),
  };
}

// Resolves with the ready line's object, or rejects with what the server
// wrote to stderr when it exits first.
function waitForReady(child) {
  return new Promise((resolve, reject) => {
    let stderr = '';
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    const lines = readline.createInterface({ input: child.stdout });
    const exited = (code) => reject(new Error(`game server exited (${code}) before its ready line: ${stderr}`));
    child.once('exit', exited);
    lines.once('line', (line) => {
      child.off('exit', exited);
      resolve(JSON.parse(line));
    });
  });
}

export function exitOf(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve({ code: child.exitCode, signal: child.signalCode });
  return new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
}

export async function startServer({ certDir, args = [], env = TEST_ENV }) {
  const child = spawn(process.execPath, [serverScript,
    '--game-port', '0', '--cdn-port', '0', '--control-port', '0',
    '--cert', path.join(certDir, 'cert.pem'), '--key', path.join(certDir, 'key.pem'), ...args],
  { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const ready = await waitForReady(child);
  const ca = fs.readFileSync(path.join(certDir, 'cert.pem'));

  // origin: 'game' or 'cdn'. Resolves { status, headers, body } or rejects
  // with the connection's error (ECONNREFUSED during an outage).
  function request(origin, urlPath, { headers = {}, method = 'GET', agent } = {}) {
    const { host, port } = ready[origin];
    return new Promise((resolve, reject) => {
      const req = https.request({
        host: '127.0.0.1', port, servername: host, ca, path: urlPath, method, agent,
        headers: { Host: host, ...headers },
      }, (res) => {
        const chunks = [];
        res.on('data', (chunk) => chunks.push(chunk));
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('utf8') }));
        res.on('error', reject);
      });
      req.on('error', reject);
      req.end();
    });
  }

  function control(method, urlPath, body) {
    return new Promise((resolve, reject) => {
      const req = http.request({ host: '127.0.0.1', port: ready.control.port, path: urlPath, method }, (res) => {
        const chunks = [];
        res.on('data', (chunk) => chunks.push(chunk));
        res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
      });
      req.on('error', reject);
      req.end(body);
    });
  }

  async function logSince(seq = 0) {
    const { body } = await control('GET', `/log?since=${seq}`);
    return body.split('\n').filter(Boolean).map((line) => JSON.parse(line));
  }

  async function lastSeq() {
    return JSON.parse((await control('GET', '/health')).body).logEntries;
  }

  async function setMode(mode) {
    const answer = await control('POST', '/mode', mode);
    if (answer.status !== 200) throw new Error(`mode ${mode}: ${answer.status} ${answer.body}`);
  }

  async function stop(signal = 'SIGTERM') {
    if (child.exitCode === null && child.signalCode === null) child.kill(signal);
    return exitOf(child);
  }

  return { child, ready, ca, request, control, logSince, lastSeq, setMode, stop };
}
