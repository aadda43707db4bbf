// The console's requests: the platform's plain fetch to the API origin with the client-version
// header and the console's own Authorization, no retries, no time-out and none of the session
// handling of the other calls (a refused credential must not end the messenger's session).
import { api_url } from '../../shell';
import { with_client_headers } from '../../session';
import type { Json } from './adminState';

export type AdminAnswer = { ok: boolean; status: number; data: Json };

export type AdminRequest = {
  method?: 'GET' | 'POST';
  authorization: string | null;
  body?: Json;
};

/** An answer body that is not a JSON object reads as an empty object. */
async function read_body(res: Response): Promise<Json> {
  try {
    const value: unknown = JSON.parse(await res.text());
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Json) : {};
  } catch {
    return {};
  }
}

/** Network failures reject with the platform's error. */
export async function admin_request(path: string, request: AdminRequest): Promise<AdminAnswer> {
  const headers = with_client_headers();
  if (request.authorization) headers.set('Authorization', request.authorization);
  let body: string | undefined;
  if (request.body !== undefined) {
    headers.set('Content-Type', 'application/json');
    body = JSON.stringify(request.body);
  }
  const res = await fetch(api_url(path), { method: request.method ?? 'GET', headers, body });
  return { ok: res.ok, status: res.status, data: await read_body(res) };
}
