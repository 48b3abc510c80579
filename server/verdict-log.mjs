// The record of every request's verdict: JSON Lines appended to a file (when
// given) and kept in memory for the control endpoint and the game page's own
// summary. Lines are written synchronously so that none is lost when the
// server is stopped right after a request.
import fs from 'node:fs';
import path from 'node:path';

// Enough for hours of page loads; older entries leave memory, never the file.
const KEPT_IN_MEMORY = 10000;

export function verdictLog({ file = null, clock = () => new Date() } = {}) {
  const entries = [];
  let seq = 0;
  if (file) fs.mkdirSync(path.dirname(path.resolve(file)), { recursive: true });

  function record(fields) {
    const entry = { seq: ++seq, time: clock().toISOString(), ...fields };
    entries.push(entry);
    if (entries.length > KEPT_IN_MEMORY) entries.splice(0, entries.length - KEPT_IN_MEMORY);
    if (file) fs.appendFileSync(file, `${JSON.stringify(entry)}\n`);
    return entry;
  }

  return {
    record,
    // Entries after the given sequence number, oldest first.
    since: (after = 0) => entries.filter((e) => e.seq > after),
    forPage: (page) => entries.filter((e) => e.page === page),
    get lastSeq() { return seq; },
  };
}
