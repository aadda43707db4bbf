// Avatar URL sets of user, contact and workspace records.
import { api_origin, is_http_url } from '../shell';

export type AvatarUrls = {
  original_url: string | null;
  original_list_url: string | null;
  terminal_url: string | null;
  terminal_list_url: string | null;
};

export type AvatarKind = 'list' | 'full';
export type AvatarPick = { primary: string | null; fallback: string | null };

const FIELDS = ['original_url', 'original_list_url', 'terminal_url', 'terminal_list_url'] as const;

/** The AI bots that carry fixed pictures from the public directory. */
const BOT_AVATARS: Record<string, string> = {
  '00000000-0000-4000-8000-000000000002': '/avatars/virt.jpg',
  '00000000-0000-4000-8000-000000000003': '/avatars/virt_sigma.jpg',
};

/** A picture address from data: service paths on the API origin, absolute http(s) as they are, else null. */
export function resolve_avatar_url(url: unknown): string | null {
  if (typeof url !== 'string') return null;
  const text = url.trim();
  if (!text) return null;
  if (text.startsWith('/')) return `${api_origin()}${text}`;
  if (is_http_url(text)) return text;
  return null;
}

export function normalize_avatar_urls(avatar: unknown, avatar_url: unknown): AvatarUrls | null {
  if (avatar && typeof avatar === 'object') {
    const record = avatar as Record<string, unknown>;
    if (FIELDS.some((field) => typeof record[field] === 'string' && (record[field] as string).trim())) {
      return {
        original_url: resolve_avatar_url(record.original_url),
        original_list_url: resolve_avatar_url(record.original_list_url),
        terminal_url: resolve_avatar_url(record.terminal_url),
        terminal_list_url: resolve_avatar_url(record.terminal_list_url),
      };
    }
  }
  if (typeof avatar_url === 'string' && avatar_url.trim()) {
    const one = resolve_avatar_url(avatar_url);
    return { original_url: one, original_list_url: one, terminal_url: one, terminal_list_url: one };
  }
  return null;
}

export function pick_avatar_url(urls: AvatarUrls | null | undefined, kind: AvatarKind): AvatarPick {
  if (!urls) return { primary: null, fallback: null };
  const original =
    kind === 'list' ? urls.original_list_url ?? urls.original_url : urls.original_url ?? urls.original_list_url;
  const terminal =
    kind === 'list' ? urls.terminal_list_url ?? urls.terminal_url : urls.terminal_url ?? urls.terminal_list_url;
  const primary = original ?? terminal ?? null;
  const fallback = original && terminal && original !== terminal ? terminal : null;
  return { primary, fallback };
}

export function avatar_urls_for(
  record: { user_id?: unknown; id?: unknown; from_id?: unknown; avatar?: unknown; avatar_url?: unknown },
  kind: AvatarKind,
): AvatarPick {
  const id = [record.user_id, record.id, record.from_id].find((value) => typeof value === 'string' && value);
  const fixed = typeof id === 'string' ? BOT_AVATARS[id] : undefined;
  if (fixed) return { primary: fixed, fallback: null };
  return pick_avatar_url(normalize_avatar_urls(record.avatar, record.avatar_url), kind);
}
