// Crash reports the desktop app uploads: a POST of one minidump to
// /crash-reports on the game's origin, signed like every request there. A
// verified upload is stored in the crash folder under a name of the server's
// choosing; the app deletes its copy on the 201 and keeps it on anything else.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

export const CRASH_REPORTS_PATH = '/crash-reports';
// The app sends nothing larger; anything larger is refused unread.
export const MAX_CRASH_REPORT_BYTES = 32 * 1024 * 1024;
const MINIDUMP_MAGIC = Buffer.from('MDMP', 'ascii');

// Reads the body up to maxBytes: resolves the bytes, or null once it is over.
function readCapped(req, maxBytes) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    let over = false;
    req.on('data', (chunk) => {
      if (over) return;
      size += chunk.length;
      if (size > maxBytes) {
        over = true;
        chunks.length = 0;
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => resolve(over ? null : Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

// Decides on one upload whose signature verdict is known: { status, stored }
// (stored: the file's name, for a 201).
export async function receiveCrashReport(req, verdict, { dir, maxBytes = MAX_CRASH_REPORT_BYTES }) {
  if (!verdict.ok) {
    req.resume();
    return { status: 401 };
  }
  if (Number(req.headers['content-length']) > maxBytes) {
    req.resume();
    return { status: 413 };
  }
  const body = await readCapped(req, maxBytes);
  if (body === null) return { status: 413 };
  if (body.length < MINIDUMP_MAGIC.length || !body.subarray(0, MINIDUMP_MAGIC.length).equals(MINIDUMP_MAGIC)) {
    return { status: 400 };
  }
  fs.mkdirSync(dir, { recursive: true });
  const stored = `${new Date().toISOString().replace(/[:.]/g, '-')}-${crypto.randomBytes(4).toString('hex')}.dmp`;
  fs.writeFileSync(path.join(dir, stored), body);
  return { status: 201, stored };
}
