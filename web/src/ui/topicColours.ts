// The colours a topic's icon may take: the variants the service stores, the picker's chips with
// their names, and the token each is drawn in.
export const TOPIC_COLOR_VARIANTS = ['accent', 'alt', 'soft', 'muted', 'rose', 'amber', 'lime', 'cyan', 'violet', 'crimson'] as const;
export type TopicColorVariant = (typeof TOPIC_COLOR_VARIANTS)[number];

/** The picker's colour row, in the order it is shown. */
export const TOPIC_COLOUR_CHIPS: ReadonlyArray<{ variant: TopicColorVariant; label: string }> = [
  { variant: 'rose', label: 'Розовый' },
  { variant: 'lime', label: 'Лайм' },
  { variant: 'amber', label: 'Янтарный' },
  { variant: 'crimson', label: 'Малиновый' },
  { variant: 'muted', label: 'Нейтральный' },
  { variant: 'soft', label: 'Мягкий' },
  { variant: 'accent', label: 'Акцент' },
  { variant: 'cyan', label: 'Циан' },
  { variant: 'violet', label: 'Фиолетовый' },
  { variant: 'alt', label: 'Альтернативный' },
];

const COLOUR_TOKENS: Record<TopicColorVariant, string> = {
  rose: 'var(--topic-rose)',
  lime: 'var(--topic-lime)',
  amber: 'var(--topic-amber)',
  crimson: 'var(--topic-crimson)',
  muted: 'var(--text-muted)',
  soft: 'var(--text-secondary)',
  accent: 'var(--accent)',
  cyan: 'var(--topic-cyan)',
  violet: 'var(--topic-violet)',
  alt: 'var(--accent-secondary)',
};

/** The colour a topic's icon is drawn in; no variant draws as "accent". */
export function topic_colour(variant: TopicColorVariant | null | undefined): string {
  return COLOUR_TOKENS[variant ?? 'accent'];
}
