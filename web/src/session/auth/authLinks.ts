// Links that arrive from outside (invite links, verification mails, "?auth=register") carry their
// token in the address. These helpers read them and say what the address becomes afterwards, so
// a reload never replays a used token.

function decode_segment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

function first_segment_after(pathname: string, prefix: string): string {
  if (!pathname.startsWith(prefix)) return '';
  return decode_segment(pathname.slice(prefix.length).split('/')[0] ?? '').trim();
}

function is_path_under(pathname: string, base: string): boolean {
  return pathname === base || pathname.startsWith(`${base}/`);
}

/** The address as path + query + fragment, as history.replaceState wants it. */
export function relative_address(url: URL): string {
  return `${url.pathname}${url.search}${url.hash}`;
}

export function invite_token_from(url: URL): string {
  const fromPath = first_segment_after(url.pathname, '/signup/');
  if (fromPath) return fromPath;
  return (url.searchParams.get('invite') ?? '').trim();
}

/** After the invite check: a "/signup" path becomes "/", elsewhere only `invite` goes. */
export function address_without_invite(url: URL): string {
  const next = new URL(url.href);
  if (is_path_under(next.pathname, '/signup')) {
    next.pathname = '/';
    next.searchParams.delete('invite');
  } else {
    next.searchParams.delete('invite');
  }
  return relative_address(next);
}

export function verify_email_token_from(url: URL): string {
  const path = url.pathname;
  if (path === '/' || path === '') {
    const token = (url.searchParams.get('token') ?? '').trim();
    if (token) return token;
  }
  if (is_path_under(path, '/verify-email')) {
    const fromPath = first_segment_after(path, '/verify-email/');
    if (fromPath) return fromPath;
    const token = (url.searchParams.get('token') ?? '').trim();
    if (token) return token;
  }
  return (url.searchParams.get('verify_email_token') ?? '').trim();
}

/** After confirming: a "/verify-email" path becomes "/", elsewhere the token queries go. */
export function address_without_verify_token(url: URL): string {
  const next = new URL(url.href);
  if (is_path_under(next.pathname, '/verify-email')) next.pathname = '/';
  next.searchParams.delete('verify_email_token');
  next.searchParams.delete('token');
  return relative_address(next);
}

export type AuthTab = 'login' | 'register';

/** The "auth" query that picks the sign-in tab, and the address without it; null when absent or unknown. */
export function auth_tab_from_query(url: URL): { tab: AuthTab; address: string } | null {
  const raw = url.searchParams.get('auth');
  if (raw === null) return null;
  const value = raw.trim().toLowerCase();
  let tab: AuthTab;
  if (value === 'register' || value === 'signup') tab = 'register';
  else if (value === 'login' || value === 'signin') tab = 'login';
  else return null;
  const next = new URL(url.href);
  next.searchParams.delete('auth');
  return { tab, address: relative_address(next) };
}
