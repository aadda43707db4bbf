// Tells the service which platform this client runs on, so that its broadcasts (a new Android
// package, say) reach the right people. A convenience: nothing waits for it and nothing fails
// because of it.
import { api_url, type Platform } from '../shell';
import { api_fetch } from './apiFetch';
import { get_session_token } from './tokenStore';

export const CLIENT_PLATFORM_PATH = '/api/client/platform';

/** Without a stored token nothing is sent; every failure is swallowed and the answer is never read. */
export async function report_client_platform(platform: Platform): Promise<void> {
  try {
    const token = get_session_token();
    if (!token) return;
    const res = await api_fetch(api_url(CLIENT_PLATFORM_PATH), {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ platform }),
    });
    res.body?.cancel().catch(() => undefined);
  } catch {
    // The next authentication reports again.
  }
}
