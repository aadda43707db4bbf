// Sticker packs and icon emoji that sticker and emoji envelopes point into, and the picker's memory.

export type StickerPackId = 'tavrick_default' | 'tavrick_Y2K';

interface StickerPack {
  id: StickerPackId;
  title: string;
  inPicker: boolean;
  /** Tinted with the theme's colour instead of drawn as they are. */
  tinted: boolean;
  stickers: ReadonlyArray<readonly [id: string, label: string]>;
  aliases: Readonly<Record<string, string>>;
}

const STICKER_PACKS: readonly StickerPack[] = [
  {
    id: 'tavrick_default',
    title: 'Default',
    inPicker: false,
    tinted: false,
    stickers: [
      ['wave', 'Привет'],
      ['thumbs', 'Класс'],
      ['heart', 'Сердце'],
      ['think', 'Думаю'],
      ['cool', 'Круто'],
      ['sleep', 'Сплю'],
    ],
    aliases: {},
  },
  {
    id: 'tavrick_Y2K',
    title: 'Y2K',
    inPicker: true,
    tinted: true,
    stickers: [
      ['100', '100'],
      ['circles', 'Круги'],
      ['cloud', 'Облако'],
      ['comet', 'Комета'],
      ['dot', 'Точка'],
      ['earth', 'Земля'],
      ['earthinchains', 'Земля в цепях'],
      ['earthwired', 'Earth wired'],
      ['flower', 'Цветок'],
      ['flower_2', 'Цветок 2'],
      ['heart_3', 'Сердце'],
      ['heart_4', 'Сердце 2'],
      ['hearth', 'Очаг'],
      ['hearth_2', 'Очаг 2'],
      ['star', 'Звезда'],
      ['star_hollow', 'Звезда контур'],
      ['star_inline', 'Звезда inline'],
      ['stars', 'Звёзды'],
      ['starsplash', 'Звёздный всплеск'],
      ['symbol_01', 'Символ'],
      ['thin_star', 'Тонкая звезда'],
    ],
    aliases: { star_filled: 'star', falling_star: 'comet' },
  },
];

export const STICKER_FALLBACK_LABEL = 'Стикер';

function find_pack(packId: string): StickerPack | undefined {
  return STICKER_PACKS.find((pack) => pack.id === packId);
}

function resolve_sticker(packId: string, stickerId: string): readonly [string, string] | undefined {
  const pack = find_pack(packId);
  if (!pack) return undefined;
  const id = Object.prototype.hasOwnProperty.call(pack.aliases, stickerId) ? pack.aliases[stickerId] : stickerId;
  return pack.stickers.find(([candidate]) => candidate === id);
}

export function is_valid_sticker(packId: string, stickerId: string): boolean {
  return resolve_sticker(packId, stickerId) !== undefined;
}

export function sticker_label(packId: string, stickerId: string): string {
  return resolve_sticker(packId, stickerId)?.[1] ?? STICKER_FALLBACK_LABEL;
}

/** Picture path of a sticker, or null for one the catalogue does not hold. */
export function sticker_picture_path(packId: string, stickerId: string): string | null {
  const sticker = resolve_sticker(packId, stickerId);
  return sticker ? `/stickers/${packId}/${sticker[0]}.svg` : null;
}

export function is_tinted_sticker_pack(packId: string): boolean {
  return find_pack(packId)?.tinted ?? false;
}

/** Packs offered in the picker, with their stickers in catalogue order. */
export function picker_sticker_packs(): Array<{ id: StickerPackId; title: string; tinted: boolean; stickers: Array<{ id: string; label: string }> }> {
  return STICKER_PACKS.filter((pack) => pack.inPicker).map((pack) => ({
    id: pack.id,
    title: pack.title,
    tinted: pack.tinted,
    stickers: pack.stickers.map(([id, label]) => ({ id, label })),
  }));
}

export const ICON_EMOJI_KEYS: readonly string[] = [
  'accessibility', 'alarm-clock', 'ambulance', 'anchor', 'angry', 'annoyed', 'apple', 'award',
  'badge-dollar-sign', 'badge-info', 'biceps-flexed', 'brain', 'bus', 'carrot', 'check', 'check-check',
  'chevron-down', 'chevron-up', 'cigarette', 'circle', 'circle-small', 'circle-star', 'circle-x', 'clock',
  'ellipsis-vertical', 'encrypted', 'expand', 'files', 'flame', 'forward', 'frown', 'gem', 'ghost',
  'hand-helping', 'handshake', 'heart', 'heart-crack', 'image', 'laugh', 'lock-keyhole', 'lock-keyhole-open',
  'log-out', 'mic', 'minus', 'paperclip', 'pause', 'phone', 'phone-call', 'pin', 'pin-off', 'play', 'plus',
  'refresh-cw', 'reply', 'search', 'send-horizontal', 'settings', 'shield-check', 'skull', 'smile',
  'square-kanban', 'thumbs-down', 'thumbs-up', 'trash-2', 'user-minus', 'user-plus', 'x',
];

const ICON_KEY_SET: ReadonlySet<string> = new Set(ICON_EMOJI_KEYS);

/** The icons a topic or a vault may take: the vault glyph stands for vaults only, as their default. */
export const PICKER_ICON_KEYS: readonly string[] = ICON_EMOJI_KEYS.filter((key) => key !== 'vault');

const ICON_LABELS: Readonly<Record<string, string>> = {
  angry: 'Злость',
  annoyed: 'Раздражение',
  'biceps-flexed': 'Сила',
  cigarette: 'Сигарета',
  'circle-small': 'Маленький круг',
  'circle-star': 'Круг со звездой',
  'circle-x': 'Круг с крестом',
  flame: 'Огонь',
  frown: 'Грусть',
  'hand-helping': 'Поддержка',
  handshake: 'Рукопожатие',
  heart: 'Сердце',
  'heart-crack': 'Разбитое сердце',
  laugh: 'Смех',
  skull: 'Череп',
  smile: 'Улыбка',
  'thumbs-down': 'Не нравится',
  'thumbs-up': 'Нравится',
};

export function is_icon_emoji_key(key: string): boolean {
  return ICON_KEY_SET.has(key);
}

export function icon_emoji_label(key: string): string {
  if (Object.prototype.hasOwnProperty.call(ICON_LABELS, key)) return ICON_LABELS[key];
  return key
    .split('-')
    .map((part) => (part ? part[0].toUpperCase() + part.slice(1) : part))
    .join(' ');
}

export function icon_emoji_picture_path(key: string): string {
  return `/emoji/${key}.svg`;
}

/** The icon keys with the recent ones first (in recent order) and the rest in catalogue order. */
export function ordered_icon_keys(recent: readonly string[] = read_recent_icon_keys()): string[] {
  const front = recent.filter((key, index) => ICON_KEY_SET.has(key) && recent.indexOf(key) === index);
  const seen = new Set(front);
  return [...front, ...ICON_EMOJI_KEYS.filter((key) => !seen.has(key))];
}

export type MediaPickerTab = 'emoji' | 'sticker';

export const MEDIA_PICKER_TAB_KEY = 'quen_chat_media_picker_tab_v1';
export const RECENT_EMOJI_KEY = 'quen_chat_recent_emoji_v1';
const RECENT_EMOJI_LIMIT = 24;

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    // Storage access can throw in locked-down browser profiles.
    return null;
  }
}

export function read_picker_tab(): MediaPickerTab {
  try {
    return storage()?.getItem(MEDIA_PICKER_TAB_KEY) === 'sticker' ? 'sticker' : 'emoji';
  } catch {
    return 'emoji';
  }
}

export function write_picker_tab(tab: MediaPickerTab): void {
  try {
    storage()?.setItem(MEDIA_PICKER_TAB_KEY, tab);
  } catch {
    // A full or blocked storage only loses the picker's memory.
  }
}

export function read_recent_icon_keys(): string[] {
  let raw: string | null;
  try {
    raw = storage()?.getItem(RECENT_EMOJI_KEY) ?? null;
  } catch {
    return [];
  }
  if (!raw) return [];
  try {
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed)) return [];
    const keys: string[] = [];
    for (const key of parsed) {
      if (typeof key === 'string' && ICON_KEY_SET.has(key) && !keys.includes(key)) keys.push(key);
    }
    return keys.slice(0, RECENT_EMOJI_LIMIT);
  } catch {
    return [];
  }
}

/** Moves a key to the front of the recent list; an unknown key changes nothing. */
export function push_recent_icon_key(key: string): string[] {
  const current = read_recent_icon_keys();
  if (!ICON_KEY_SET.has(key)) return current;
  const next = [key, ...current.filter((k) => k !== key)].slice(0, RECENT_EMOJI_LIMIT);
  try {
    storage()?.setItem(RECENT_EMOJI_KEY, JSON.stringify(next));
  } catch {
    // Keep working with the in-memory list when storage refuses the write.
  }
  return next;
}
