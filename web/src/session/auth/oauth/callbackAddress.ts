// The OAuth parameters a provider (or the desktop hand-off link) leaves in the page address, and
// the address without them.

export const OAUTH_ADDRESS_PARAMS = [
  'code',
  'state',
  'error',
  'error_description',
  'iss',
  'scope',
  'authuser',
  'prompt',
  'desktopOAuth',
  'desktopHandoff',
] as const;

export function has_oauth_params(url: URL): boolean {
  return OAUTH_ADDRESS_PARAMS.some((name) => url.searchParams.has(name));
}

/** Path, the other parameters and the fragment, as a same-page address for `replaceState`. */
export function address_without_oauth(url: URL): string {
  const params = new URLSearchParams(url.search);
  for (const name of OAUTH_ADDRESS_PARAMS) params.delete(name);
  const query = params.toString();
  return `${url.pathname}${query ? `?${query}` : ''}${url.hash}`;
}

export type ProviderCallback = { code: string; state: string; error: string; errorDescription: string };

export function read_provider_callback(url: URL): ProviderCallback {
  const read = (name: string) => url.searchParams.get(name) ?? '';
  return { code: read('code'), state: read('state'), error: read('error'), errorDescription: read('error_description') };
}

export function provider_error_text(error: string, description: string): string {
  return `Провайдер вернул ошибку: ${error}${description ? ` — ${description}` : ''}`;
}
