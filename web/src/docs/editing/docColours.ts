// The ten colours of text and backgrounds in pages; "default" removes the style. Their values are
// the style sheet's "--doc-hl-<colour>-text" and "-bg" properties.
export const DOC_COLOURS = ['default', 'gray', 'brown', 'red', 'orange', 'yellow', 'green', 'blue', 'purple', 'pink'] as const;

export type DocColour = (typeof DOC_COLOURS)[number];

export const DOC_COLOUR_NAMES: Record<DocColour, string> = {
  default: 'По умолчанию',
  gray: 'Серый',
  brown: 'Коричневый',
  red: 'Красный',
  orange: 'Оранжевый',
  yellow: 'Жёлтый',
  green: 'Зелёный',
  blue: 'Синий',
  purple: 'Фиолетовый',
  pink: 'Розовый',
};
