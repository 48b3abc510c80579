// A request's target as a URL. Node also passes on absolute-form targets
// ("GET http://host/path"), which need not parse; those become null, so the
// request is logged with its raw target and answered 400 instead of throwing
// out of the request handler.
export function requestUrl(req) {
  try {
    return new URL(req.url, 'https://request.invalid');
  } catch {
    return null;
  }
}
