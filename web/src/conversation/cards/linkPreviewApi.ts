// The service's link previews. The service never runs page scripts; the answer is data only.
import { api_fetch, api_url, bearer_headers, effective_api_origin, resolve_media_url, same_api_origin } from '../core';

export type LinkPreviewAnswer = {
  ok: boolean;
  title: string | null;
  siteName: string | null;
  description: string | null;
  imageProxyUrl: string | null;
  fallback: boolean;
};

const text_or_null = (value: unknown, max: number) => (typeof value === 'string' && value.trim() ? value.slice(0, max) : null);

export function read_link_preview_answer(body: unknown): LinkPreviewAnswer {
  const record = body && typeof body === 'object' ? (body as Record<string, unknown>) : {};
  return {
    ok: record.ok === true,
    title: text_or_null(record.title, 500),
    siteName: text_or_null(record.siteName, 200),
    description: text_or_null(record.description, 1000),
    imageProxyUrl: text_or_null(record.imageProxyUrl, 2048),
    fallback: record.fallback === true,
  };
}

async function error_text(response: Response, label: string): Promise<string> {
  try {
    const body = (await response.json()) as { error?: unknown };
    if (typeof body?.error === 'string' && body.error) return body.error;
  } catch {
    // Not JSON: the short label says enough.
  }
  return `${label} (${response.status})`;
}

export async function fetch_link_preview(url: string, signal?: AbortSignal): Promise<LinkPreviewAnswer> {
  const query = new URLSearchParams({ url });
  const response = await api_fetch(api_url(`/api/link-preview?${query}`), { headers: bearer_headers(), signal });
  if (!response.ok) throw new Error(await error_text(response, 'превью'));
  return read_link_preview_answer(await response.json());
}

/**
 * The preview picture. The session token goes only to the service's own origin: an answer may
 * name any address, and a third party must never receive the token.
 */
export async function fetch_link_preview_image(proxyUrl: string, signal?: AbortSignal): Promise<{ bytes: Uint8Array; mime: string }> {
  const url = resolve_media_url(proxyUrl);
  let parsed: URL;
  try {
    parsed = new URL(url, globalThis.location?.href);
  } catch {
    throw new Error('превью-изображение (0)');
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') throw new Error('превью-изображение (0)');
  const isOwnOrigin = same_api_origin(parsed.origin, effective_api_origin());
  const response = isOwnOrigin
    ? await api_fetch(parsed.href, { headers: bearer_headers(), signal })
    : await fetch(parsed.href, { credentials: 'omit', signal });
  if (!response.ok) throw new Error(`превью-изображение (${response.status})`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  return { bytes, mime: response.headers.get('content-type')?.split(';')[0].trim() || 'image/jpeg' };
}
