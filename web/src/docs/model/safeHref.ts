// The one check every link in pages goes through (link marks, file links, the link sheet and the
// public viewer): pages are written by other people, and a link that runs script would run it in
// the app's origin, in the desktop host next to the bridge. Allowed: http, https, mailto and tel,
// and relative paths that stay on the page's own origin. Anything else is no link at all.
const ALLOWED_PROTOCOLS = new Set(['http:', 'https:', 'mailto:', 'tel:']);

/** A text with an explicit scheme; the URL parser ignores tabs and line breaks inside one. */
function has_scheme(text: string): boolean {
  return /^[a-z][a-z0-9+.-]*:/i.test(text.replace(/[\t\n\r]/g, ''));
}

function current_base(): string {
  return typeof location !== 'undefined' ? location.href : 'http://localhost/';
}

/** The address to link to, or null when the text must be shown as text. */
export function safe_href(raw: unknown, base: string = current_base()): string | null {
  if (typeof raw !== 'string') return null;
  const text = raw.trim();
  if (text === '') return null;
  let url: URL;
  let page: URL;
  try {
    page = new URL(base);
    url = new URL(text, page);
  } catch {
    return null;
  }
  if (has_scheme(text)) return ALLOWED_PROTOCOLS.has(url.protocol) ? url.href : null;
  // A relative address, "//host" and "/\host" included, must land on this very page's origin.
  // Protocol and host are compared, not `origin`, which is "null" for the desktop host's scheme
  // and for javascript: alike.
  return url.protocol === page.protocol && url.host === page.host ? url.href : null;
}
