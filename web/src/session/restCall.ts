// The pattern every typed call of a feature follows: the bearer token ("нет токена" before any
// request), JSON in and out, and a failed answer turned into one short text.
import { api_url } from '../shell';
import { api_fetch, bearer_headers } from './apiFetch';

/**
 * Ids reach REST paths from answers, frames and deep links. Each is one encoded segment; "." and
 * ".." would still be read as a step up the path by the URL parser (encoded or not), so they and
 * the empty id never name anything and are refused before a request is made.
 */
export function path_segment(id: string): string | null {
  if (typeof id !== 'string' || id === '' || id === '.' || id === '..') return null;
  return encodeURIComponent(id);
}

export class UnsafePathSegmentError extends Error {
  constructor() {
    super('недопустимый идентификатор');
    this.name = 'UnsafePathSegmentError';
  }
}

/** A path whose every interpolated value becomes one encoded segment: api_path`/api/x/${id}`. */
export function api_path(parts: TemplateStringsArray, ...ids: string[]): string {
  let path = parts[0];
  ids.forEach((id, index) => {
    const segment = path_segment(id);
    if (segment === null) throw new UnsafePathSegmentError();
    path += segment + parts[index + 1];
  });
  return path;
}

export type RestFailure = { status: number; code: string | null; message: string | null };

export type RestCallInit = {
  method?: string;
  /** Sent as JSON with Content-Type application/json. */
  json?: unknown;
  /** A raw body (uploads) with its own type. */
  body?: BodyInit;
  contentType?: string;
  query?: Record<string, string | number | undefined | null>;
  signal?: AbortSignal;
  /** Names the call in a failure without a code: "<label> (<status>)". */
  label: string;
  /** The text of a failed answer; by default its `error` code, else the label and status. */
  errorText?: (failure: RestFailure, label: string) => string;
  /** An unparsable answer: an empty object (the default) or the parser's error. */
  strictJson?: boolean;
};

export type RestAnswer = { status: number; body: Record<string, unknown> };

export function default_error_text(failure: RestFailure, label: string): string {
  return failure.code ?? `${label} (${failure.status})`;
}

function text_field(body: Record<string, unknown>, key: string): string | null {
  const value = body[key];
  return typeof value === 'string' && value.trim() ? value : null;
}

function query_string(query: RestCallInit['query']): string {
  if (!query) return '';
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) {
    if (value !== undefined && value !== null) params.set(key, String(value));
  }
  const text = params.toString();
  return text ? `?${text}` : '';
}

async function read_body(res: Response, strict: boolean): Promise<Record<string, unknown>> {
  if (res.status === 204) return {};
  let parsed: unknown;
  if (strict) {
    parsed = await res.json();
  } else {
    try {
      parsed = await res.json();
    } catch {
      parsed = {};
    }
  }
  return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
}

/** One typed call through `api_fetch`; resolves with the parsed answer of a 2xx status. */
export async function rest_call(path: string, init: RestCallInit): Promise<RestAnswer> {
  const headers: Record<string, string> = { ...bearer_headers() };
  let body: BodyInit | undefined = init.body;
  if (init.json !== undefined) {
    headers['Content-Type'] = 'application/json';
    body = JSON.stringify(init.json);
  } else if (body !== undefined && !(typeof FormData !== 'undefined' && body instanceof FormData)) {
    // A form's type carries the boundary the browser picks, so the browser sets it.
    headers['Content-Type'] = init.contentType || 'application/octet-stream';
  }
  const res = await api_fetch(api_url(path + query_string(init.query)), {
    method: init.method ?? 'GET',
    headers,
    body,
    signal: init.signal,
  });
  if (!res.ok) {
    const answer = await read_body(res, false);
    const failure = { status: res.status, code: text_field(answer, 'error'), message: text_field(answer, 'message') };
    throw new Error((init.errorText ?? default_error_text)(failure, init.label));
  }
  return { status: res.status, body: await read_body(res, init.strictJson === true) };
}
