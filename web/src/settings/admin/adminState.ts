// The administrator console's rules that do not need React: who it speaks as, how figures are
// written, and the texts of each action's answer. The server authorises every call; these
// states only decide what the console shows.

export type AdminAccess = 'checking' | 'admin' | 'not_admin' | 'no_jwt';

export type Json = Record<string, unknown>;

export type BlobCount = { count: number; bytes: number };
export type UploadCounts = {
  attachment_blobs: BlobCount;
  dm_blobs: BlobCount;
  workspace_blobs: BlobCount;
  vault_blobs: BlobCount;
};

export type AdminOverview = {
  human_users: number;
  bot_users: number;
  registrations_last_7d: number;
  registration_invites_pending: number;
  realtime: { online_users: number; websocket_connections: number };
  messages: { dm: number; workspace: number; vault: number; ai: number };
  uploads: UploadCounts;
  ai_dm_ledger?: {
    credits_spent_24h: number;
    credits_spent_7d: number;
    image_gen_http_events_7d: number;
    image_generations_via_bot_7d: number;
    image_upscale_7d: { x2: number; x3: number; x4: number };
  };
  ai_router?: { decisions_7d?: { total: number; chat: number; escalate: number; error: number } };
};

export type AdminUserRow = {
  id: string;
  username: string;
  email: string;
  is_bot: boolean;
  messages: { dm: number; workspace: number; vault: number; ai_user: number };
  uploads: UploadCounts;
  last_seen: string | null;
};

export type AdminUsersPage = { users: AdminUserRow[]; total: number; limit: number; offset: number };
export type AdminRow = { id: string; username: string; email: string };

export const USERS_PAGE_LIMIT = 50;
export const MAX_CREDITS = 1_000_000;

/** The console may load and act: an administrator's session, or a typed emergency credential. */
export function is_authorized(access: AdminAccess, credential: string): boolean {
  return access === 'admin' || credential.trim() !== '';
}

/** The session in the state "admin", else the typed credential, else nothing. */
export function authorization_header(access: AdminAccess, sessionToken: string | null, credential: string): string | null {
  if (access === 'admin' && sessionToken) return `Bearer ${sessionToken}`;
  const typed = credential.trim();
  return typed ? `Bearer ${typed}` : null;
}

const BYTE_UNITS = ['KB', 'MB', 'GB', 'TB'] as const;

export function format_bytes(value: number): string {
  if (!Number.isFinite(value) || value < 0) return '0 B';
  if (value < 1024) return `${value} B`;
  let scaled = value / 1024;
  let unit = 0;
  while (scaled >= 1024 && unit < BYTE_UNITS.length - 1) {
    scaled /= 1024;
    unit += 1;
  }
  const shown = scaled < 10 ? scaled.toFixed(1) : String(Math.round(scaled));
  return `${shown} ${BYTE_UNITS[unit]}`;
}

/** The amount as a decimal integer ("12abc" reads 12); null when it is no number or below 1. */
export function read_credits(text: string): number | null {
  const amount = Number.parseInt(text, 10);
  return Number.isNaN(amount) || amount < 1 ? null : amount;
}

export function normalize_name(text: string): string {
  return text.trim().toLowerCase();
}

export function blob_line(blob: BlobCount | undefined): string {
  return `${blob?.count ?? 0} · ${format_bytes(blob?.bytes ?? 0)}`;
}

export function uploads_total(uploads: UploadCounts | undefined): string {
  const blobs = uploads ? [uploads.attachment_blobs, uploads.dm_blobs, uploads.workspace_blobs, uploads.vault_blobs] : [];
  const bytes = blobs.reduce((sum, blob) => sum + (blob?.bytes ?? 0), 0);
  const files = blobs.reduce((sum, blob) => sum + (blob?.count ?? 0), 0);
  return `Σ ${format_bytes(bytes)} (${files} files)`;
}

export function last_seen_text(lastSeen: string | null | undefined): string {
  return lastSeen ? lastSeen.slice(0, 19).replace('T', ' ') : '—';
}

export type Paging = { line: string; previousOffset: number; nextOffset: number; isFirst: boolean; isLast: boolean };

export function users_paging(page: Pick<AdminUsersPage, 'total' | 'limit' | 'offset'>): Paging {
  const limit = page.limit > 0 ? page.limit : USERS_PAGE_LIMIT;
  const current = Math.floor(page.offset / limit) + 1;
  const pages = Math.max(1, Math.ceil(page.total / limit));
  return {
    line: `${page.total} всего · стр. ${current}/${pages}`,
    previousOffset: Math.max(0, page.offset - limit),
    nextOffset: page.offset + limit,
    isFirst: page.offset <= 0,
    isLast: page.offset + limit >= page.total,
  };
}

function text_of(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

/** `error` of the answer, else the call's name and the status. */
export function error_text(data: Json, fallback: string, status: number): string {
  return text_of(data.error) ?? `${fallback} ${status}`;
}

/** With a `message`: "error: message"; else as error_text. */
export function detailed_error_text(data: Json, fallback: string, status: number): string {
  if (data.message !== undefined && data.message !== null && data.message !== '') {
    return `${text_of(data.error) ?? 'error'}: ${String(data.message)}`;
  }
  return error_text(data, fallback, status);
}

export function news_result_text(data: Json, typedName: string): string {
  if (data.test) return `Тест отправлен @${text_of(data.to_username) ?? typedName}`;
  const sent = typeof data.sent === 'number' ? data.sent : 0;
  const errors = typeof data.errors === 'number' && data.errors > 0 ? `, ошибок: ${data.errors}` : '';
  return `Разослано: ${sent} пользователей${errors}`;
}

export function ai_dm_result_text(data: Json, typedName: string): string {
  const id = text_of(data.message_id);
  return id === null ? 'Отправлено' : `Отправлено @${text_of(data.to_username) ?? typedName}: id ${id}`;
}

export function credits_result_text(data: Json, typedName: string, amount: number): string {
  const added = data.credits_added ?? amount;
  const balance = typeof data.premium_credits_balance === 'number' ? `, баланс ${data.premium_credits_balance}` : '';
  return `@${text_of(data.to_username) ?? typedName}: +${String(added)} премиум-кредитов${balance}`;
}

export function invite_result_text(data: Json): string {
  const url = text_of(data.signup_url);
  if (url !== null) return url;
  return `${text_of(data.signup_path) ?? ''} (token: ${text_of(data.token) ?? ''})`;
}
