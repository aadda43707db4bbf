// The one rule for links taken from data (server answers, messages, shop orders): only absolute
// http(s) addresses are opened or rendered as links. A `javascript:` or `data:` address from an
// answer would otherwise run in the app's own origin in the browser build.

export function is_http_url(text: string): boolean {
  try {
    const url = new URL(text);
    return url.protocol === 'http:' || url.protocol === 'https:';
  } catch {
    return false;
  }
}

/** The address when it is an absolute http(s) URL, else null. */
export function http_url_or_null(value: unknown): string | null {
  return typeof value === 'string' && is_http_url(value.trim()) ? value.trim() : null;
}
