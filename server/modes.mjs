// The server's modes, switched at run time through the control endpoint so a
// test can show the client each way the game's origin can fail, and each kind
// of page a real site has that a browser must still get right.
//   normal        every request verified; the game served
//   outage        the game's origin refuses connections; open ones are dropped
//   error500      the game's document answers 500 (after its verdict)
//   wrong-secret  verification uses a different secret: every signed request
//                 gets 401 (its reason, "bad signature", in the log)
//   still-page    the game's document is a still page (one colour, a line of
//                 text) whose only script is served 2 s late
//   leaving-page  the game's document leaves by itself: a script, a redirect,
//                 a meta refresh, a form and a link, the last to a host that
//                 cannot be reached
//   dialog-page   the game's document calls alert() before its load ends and
//                 confirm() after it, and shows the player's answer
//   never-answer  the game's document request is taken (and verified) but
//                 never answered: the load never ends
//   script-never-arrives
//                 the game's document is served, but game.js, which its load
//                 waits for, is taken and never answered
export const MODES = Object.freeze([
  'normal', 'outage', 'error500', 'wrong-secret', 'still-page', 'leaving-page', 'dialog-page',
  'never-answer', 'script-never-arrives']);

// The path each of the never-answering modes holds forever.
export const HELD_PATHS = Object.freeze({ 'never-answer': '/', 'script-never-arrives': '/game.js' });

// Differs from the real secret in every byte, so no signature can match both.
export function wrongSecretFor(secret) {
  return Buffer.from(secret.map((byte) => byte ^ 0xff));
}
