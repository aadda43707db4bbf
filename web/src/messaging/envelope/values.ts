// Small readers shared by the envelope's parsers and builders.

export type Json = Record<string, unknown>;

export function is_object(value: unknown): value is Json {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A trimmed, non-empty text cut to `max` characters, or undefined. */
export function clean_text(value: unknown, max = Infinity): string | undefined {
  if (typeof value !== 'string') return undefined;
  const trimmed = value.trim();
  if (!trimmed) return undefined;
  return Number.isFinite(max) ? trimmed.slice(0, max) : trimmed;
}

export function normalize_reply(value: unknown): string | null {
  return clean_text(value) ?? null;
}

/** Ids become path segments of authenticated requests, so the ones that walk the path are refused. */
export function is_safe_id(value: unknown): value is string {
  return typeof value === 'string' && value !== '' && value !== '.' && value !== '..';
}
export function is_number(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}
export function is_number_array(value: unknown): value is number[] {
  return Array.isArray(value) && value.every(is_number);
}
