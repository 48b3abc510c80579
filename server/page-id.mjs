// A page load's id: made when the document is served and carried by its
// sub-resources' and fetch's URLs (?page=...), on both origins, so the page can
// be shown the verdicts of its own requests.
import crypto from 'node:crypto';

const PAGE_ID_FORMAT = /^[0-9a-f]{16}$/;

export const newPageId = () => crypto.randomBytes(8).toString('hex');

// The id a request's URL carries, or null.
export function pageIdOf(url) {
  const page = url.searchParams.get('page');
  return page !== null && PAGE_ID_FORMAT.test(page) ? page : null;
}
