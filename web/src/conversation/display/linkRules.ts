// Which text becomes a link and where a link opens. Only absolute http(s) addresses are ever
// rendered or opened as links; every other scheme stays plain text.
import { find } from 'linkifyjs';
import { is_http_url, is_in_app_link, link_target_for } from '../core';

// Bidirectional controls inside an address would let it display as something else
// ("evil.com\u202Egnp.exe"); a link ends where one begins.
const BIDI_CONTROL = /[\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/;

export type FoundLink = { start: number; end: number; text: string; href: string };

export { is_http_url };

/** The http(s) addresses in a plain text, in order; e-mail addresses and other schemes are skipped. */
export function find_http_links(text: string): FoundLink[] {
  const links: FoundLink[] = [];
  for (const match of find(text, 'url')) {
    let value = match.value;
    const control = value.search(BIDI_CONTROL);
    if (control === 0) continue;
    if (control > 0) value = value.slice(0, control);
    const href = control > 0 ? find(value, 'url')[0]?.href : match.href;
    if (!href || !is_http_url(href)) continue;
    links.push({ start: match.start, end: match.start + value.length, text: value, href: new URL(href).href });
  }
  return links;
}

// The address scanner builds its tables on first use, a few tens of ms: build them while the app
// is idle instead of while the first chat is being drawn.
if (typeof requestIdleCallback === 'function') requestIdleCallback(() => void find('warm.up', 'url'));

const MARKDOWN_LINK = /\[[^\]]*\]\((https?:\/\/[^\s)]+)\)/i;

/** The address a message previews: the first http(s) address, else the first markdown-style link. */
export function first_preview_url(caption: string): string | null {
  const first = find_http_links(caption)[0];
  if (first) return first.href;
  const markdown = MARKDOWN_LINK.exec(caption);
  return markdown && is_http_url(markdown[1]) ? markdown[1] : null;
}

const DOWNLOAD_EXTENSIONS = new Set([
  'apk', 'bin', 'deb', 'dmg', 'exe', 'gz', 'ipa', 'iso', 'msi', 'pkg', 'rar', 'rpm', 'sig', 'tgz', 'xz', 'zip', '7z',
]);

/** Addresses of downloads are not previewed: fetching their page says nothing useful. */
export function is_download_url(href: string): boolean {
  let path: string;
  try {
    path = new URL(href).pathname.toLowerCase();
  } catch {
    return false;
  }
  if (path.endsWith('.tar.gz') || path.endsWith('.tar.bz2')) return true;
  const dot = path.lastIndexOf('.');
  return dot > path.lastIndexOf('/') && DOWNLOAD_EXTENSIONS.has(path.slice(dot + 1));
}

export { is_in_app_link, link_target_for };

/** The host of an address without a leading "www.", or the text itself when it does not parse. */
export function display_host(href: string): string {
  try {
    return new URL(href).hostname.replace(/^www\./i, '');
  } catch {
    return href;
  }
}
