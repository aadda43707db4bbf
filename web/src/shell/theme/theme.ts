// Themes: which variables a theme writes onto the root element, in which order, and the
// stored choices (theme id, tactility). The token values live in tokenTable.ts.
import { raise_app_event } from '../appEvents';
import { SHARED_TOKENS, THEMED_TOKENS } from './tokenTable';

export type ThemeId = 'basalt' | 'vessa';
export const THEME_IDS: readonly ThemeId[] = ['basalt', 'vessa'];
export const DEFAULT_THEME_ID: ThemeId = 'basalt';
export const THEME_STORAGE_KEY = 'zev.theme';

export type VisualMode = 'modern';

export type ThemePalette = Readonly<{ background: string; panel: string; accent: string; text: string }>;

export type ThemePreset = Readonly<{
  id: ThemeId;
  label: string;
  description: string;
  palette: ThemePalette;
  visualMode: VisualMode;
}>;

export type ThemePreference = {
  presetId: ThemeId;
  palette: { background: string; panel: string; accent: string; text: string };
  visualMode: VisualMode;
};

export const THEME_PRESETS: readonly ThemePreset[] = Object.freeze([
  Object.freeze({
    id: 'basalt',
    label: 'Basalt',
    description: 'Тёмный нейтральный ахроматический интерфейс',
    palette: Object.freeze({ background: '#161618', panel: '#1c1c1e', accent: '#a1a1a6', text: '#e5e5e7' }),
    visualMode: 'modern',
  }),
  Object.freeze({
    id: 'vessa',
    label: 'Весса',
    description: 'Светлый базальт с тёплым акцентом и шрифтом Jost',
    palette: Object.freeze({ background: '#fefbf0', panel: '#fefdf7', accent: '#f07d37', text: '#272b2e' }),
    visualMode: 'modern',
  }),
]);

export function preset_for(id: string): ThemePreset {
  return THEME_PRESETS.find((preset) => preset.id === id) ?? THEME_PRESETS[0];
}

export function preference_for(id: ThemeId): ThemePreference {
  const preset = preset_for(id);
  return { presetId: preset.id, palette: { ...preset.palette }, visualMode: preset.visualMode };
}

/** The theme's own tokens, name -> value. */
export function theme_tokens(id: ThemeId): Record<string, string> {
  const column = id === 'vessa' ? 2 : 1;
  const tokens: Record<string, string> = {};
  for (const row of THEMED_TOKENS) tokens[row[0]] = row[column];
  for (const [name, value] of SHARED_TOKENS) tokens[name] = value;
  return tokens;
}

type Rgb = [number, number, number];

/** "#abc" or "#aabbcc" (trimmed, any case) as channels; anything else is not a hex colour. */
export function parse_hex_colour(value: string): Rgb | null {
  const text = value.trim().toLowerCase();
  const short = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/.exec(text);
  if (short) return [short[1], short[2], short[3]].map((digit) => parseInt(digit + digit, 16)) as Rgb;
  const long = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/.exec(text);
  if (long) return [long[1], long[2], long[3]].map((pair) => parseInt(pair, 16)) as Rgb;
  return null;
}

function channels(value: string): string {
  const rgb = parse_hex_colour(value);
  return rgb ? rgb.join(', ') : '0, 0, 0';
}

/** The accent at an alpha; an accent that is not a hex colour is used as it is. */
export function with_alpha(colour: string, alpha: number): string {
  const rgb = parse_hex_colour(colour);
  return rgb ? `rgba(${rgb.join(', ')}, ${String(alpha)})` : colour;
}

const ACCENT_STEPS: readonly [string, number][] = [
  ['02', 0.02],
  ['03', 0.03],
  ['04', 0.04],
  ['05', 0.05],
  ['06', 0.06],
  ['08', 0.08],
  ['10', 0.1],
  ['12', 0.12],
  ['18', 0.18],
  ['25', 0.25],
  ['45', 0.45],
];

function derived_variables(t: Record<string, string>): [string, string][] {
  const accent = t['accent'];
  return [
    ['--bg', t['surface-base']],
    ['--bg-deep', t['surface-sunken']],
    ['--panel', t['surface-raised']],
    ['--panel-strong', t['surface-raised-strong']],
    ['--panel-soft', t['surface-raised-soft']],
    ['--bg-rgb', channels(t['surface-base'])],
    ['--panel-rgb', channels(t['surface-raised'])],
    ['--accent-rgb', channels(accent)],
    ['--surface-soft', with_alpha(accent, 0.035)],
    ['--surface-mid', with_alpha(accent, 0.065)],
    ['--surface-strong', with_alpha(accent, 0.12)],
    ['--surface-border', with_alpha(accent, 0.18)],
    ['--surface', t['input-bg']],
    ['--header-chrome', t['surface-header-chrome']],
    ['--accent', accent],
    ...ACCENT_STEPS.map(([suffix, alpha]): [string, string] => [`--accent-${suffix}`, with_alpha(accent, alpha)]),
    ['--text', t['text-secondary']],
    ['--text-mid', t['text-secondary']],
    ['--text-dim', t['text-muted']],
    ['--fg-muted', t['text-muted']],
    ['--text-main', t['text-primary']],
    ['--text-strong', t['text-primary']],
    ['--text-hi', t['text-primary']],
    ['--text-bright', accent],
    ['--border-dim', t['border-subtle']],
    ['--border-mid', t['border-default']],
    ['--err', t['status-danger-fg']],
    ['--danger', t['status-danger-fg']],
    ['--link', t['link']],
    ['--avatar-bg', t['avatar-bg']],
    ['--font-ui', t['font-ui']],
    ['--font-mono', t['font-mono']],
    ['--msg-own-bg', t['bubble-own-bg']],
    ['--msg-own-bg-opaque', t['bubble-own-bg']],
    ['--msg-other-bg', t['bubble-other-bg']],
    ['--msg-other-bg-opaque', t['bubble-other-bg']],
    ['--font-accent', t['font-mono']],
    ['--radius-sm', t['radius-sm']],
    ['--radius-md', t['radius-md']],
    ['--radius-lg', t['radius-lg']],
    ['--radius-full', t['radius-pill']],
    ['--shadow-elevated', t['shadow-md']],
  ];
}

// Older style rules still read these names; they come last so that they win.
const ALIASES: readonly [string, string][] = [
  ['--bg', 'surface-base'],
  ['--bg-deep', 'surface-sunken'],
  ['--panel', 'surface-raised'],
  ['--panel-soft', 'surface-raised-soft'],
  ['--panel-strong', 'surface-raised-strong'],
  ['--surface', 'input-bg'],
  ['--header-chrome', 'surface-header-chrome'],
  ['--text', 'text-primary'],
  ['--text-main', 'text-primary'],
  ['--text-strong', 'text-primary'],
  ['--text-hi', 'text-primary'],
  ['--text-bright', 'text-primary'],
  ['--text-mid', 'text-secondary'],
  ['--text-dim', 'text-muted'],
  ['--fg-muted', 'text-muted'],
  ['--border-dim', 'border-subtle'],
  ['--border-mid', 'border-default'],
  ['--err', 'status-danger-fg'],
  ['--danger', 'status-danger-fg'],
  ['--msg-own-bg', 'bubble-own-bg'],
  ['--msg-other-bg', 'bubble-other-bg'],
  ['--radius-full', 'radius-pill'],
  ['--shadow-elevated', 'shadow-md'],
  ['--font-accent', 'font-mono'],
];

/** Every write of a theme in order: tokens, derived variables, aliases (a later write wins). */
export function theme_writes(id: ThemeId): [string, string][] {
  const tokens = theme_tokens(id);
  return [
    ...Object.entries(tokens).map(([name, value]): [string, string] => [`--${name}`, value]),
    ...derived_variables(tokens),
    ...ALIASES.map(([name, token]): [string, string] => [name, tokens[token]]),
  ];
}

/** What the root element ends up with: the writes folded, first-write order kept. */
export function theme_variables(id: ThemeId): Map<string, string> {
  const result = new Map<string, string>();
  for (const [name, value] of theme_writes(id)) result.set(name, value);
  return result;
}

export function normalize_theme_id(value: unknown): ThemeId {
  return value === 'vessa' || value === 'basalt' ? value : DEFAULT_THEME_ID;
}

export function read_saved_theme_id(): ThemeId {
  try {
    return normalize_theme_id(window.localStorage.getItem(THEME_STORAGE_KEY));
  } catch {
    return DEFAULT_THEME_ID;
  }
}

/** Stores the id; a failing write reaches the caller (the settings panel shows it). */
export function store_theme_id(id: ThemeId): void {
  window.localStorage.setItem(THEME_STORAGE_KEY, id);
}

export function apply_theme(id: ThemeId, element: HTMLElement = document.documentElement): void {
  const themeId = normalize_theme_id(id);
  for (const [name, value] of theme_writes(themeId)) element.style.setProperty(name, value);
  element.setAttribute('data-theme', themeId);
  if (element === document.documentElement) {
    raise_app_event('quen-theme-change', { themeId });
  }
}

/** Run by the entry module before the first render, so nothing is drawn in the wrong colours. */
export function apply_saved_theme(): ThemeId {
  const id = read_saved_theme_id();
  apply_theme(id);
  return id;
}

const BASALT = THEME_PRESETS[0].palette;

function mix_towards(from: Rgb, to: Rgb, amount: number): Rgb {
  return from.map((channel, index) => {
    const value = Math.round(channel + (to[index] - channel) * amount);
    return Math.min(255, Math.max(0, value));
  }) as Rgb;
}

/** Four colours of the current theme for ordered dithering, darkest surface first. */
export function theme_palette_ramp(): [Rgb, Rgb, Rgb, Rgb] {
  let base: string = '';
  let accentText: string = '';
  try {
    const style = getComputedStyle(document.documentElement);
    base = style.getPropertyValue('--surface-base');
    accentText = style.getPropertyValue('--accent');
  } catch {
    // Unreadable styles fall back to the basalt palette below.
  }
  const background = parse_hex_colour(base) ?? (parse_hex_colour(BASALT.background) as Rgb);
  const accent = parse_hex_colour(accentText) ?? (parse_hex_colour(BASALT.accent) as Rgb);
  return [background, mix_towards(accent, background, 0.72), mix_towards(accent, background, 0.38), accent];
}

export type Tactility = 'off' | 'low' | 'medium' | 'high';
export const TACTILITY_LEVELS: readonly Tactility[] = ['off', 'low', 'medium', 'high'];
export const TACTILITY_STORAGE_KEY = 'quen.tactility';
const TACTILITY_LABELS: Record<Tactility, string> = {
  off: 'Выкл',
  low: 'Слабая',
  medium: 'Средняя',
  high: 'Сильная',
};

export function tactility_label(level: Tactility): string {
  return TACTILITY_LABELS[level];
}

export function read_tactility(): Tactility {
  try {
    const stored = window.localStorage.getItem(TACTILITY_STORAGE_KEY);
    return (TACTILITY_LEVELS as readonly string[]).includes(stored ?? '') ? (stored as Tactility) : 'low';
  } catch {
    return 'low';
  }
}

export function store_tactility(level: Tactility): void {
  try {
    window.localStorage.setItem(TACTILITY_STORAGE_KEY, level);
  } catch {
    // The level still applies to this page; it is just not remembered.
  }
}

export function apply_tactility(level: Tactility, element: HTMLElement = document.documentElement): void {
  element.setAttribute('data-tactility', level);
}

/** The static defaults of the style sheet: basalt on the root, vessa under its attribute. */
export function tokens_css(): string {
  const block = (selector: string, id: ThemeId) =>
    `${selector} {\n${[...theme_variables(id)].map(([name, value]) => `  ${name}: ${value};`).join('\n')}\n}\n`;
  return [
    '/* Written from theme/tokenTable.ts by theme.test.ts (vitest -u); do not edit by hand. */\n',
    block(':root', 'basalt'),
    block(":root[data-theme='vessa']", 'vessa'),
  ].join('\n');
}
